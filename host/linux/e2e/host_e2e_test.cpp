// The host's promises at its edges: the version and the help on request (neither opens the
// store), and the exit code and message when no window can be had.

#include <gtest/gtest.h>

#include "host/linux/e2e/e2e_fixture.h"

namespace lirra::e2e {
namespace {

struct HostCase {
  const char* name;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;
  int exitCode;
  std::string printed;
};

void PrintTo(const HostCase& c, std::ostream* out) { *out << c.name; }

class HostCommandLine : public LirraEndToEnd, public ::testing::WithParamInterface<HostCase> {};

TEST_P(HostCommandLine, EndsWithItsExitCodeAndMessage) {
  std::map<std::string, std::string> environment = session().environment();
  for (const auto& [name, value] : GetParam().environment) environment[name] = value;
  ChildProcess lirra(LIRRA_EXECUTABLE, GetParam().arguments, environment, session().scratch() / "output.txt");
  EXPECT_EQ(lirra.wait(kPatience), GetParam().exitCode) << lirra.output();
  EXPECT_NE(lirra.output().find(GetParam().printed), std::string::npos) << lirra.output();
  // Neither opened the store.
  EXPECT_FALSE(std::filesystem::exists(session().documents()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostCommandLine,
    ::testing::Values(HostCase{"Version", {"--version"}, {}, 0, "1.0.1+2\n"},
                      // What it is, where the boxes live, then the application's key table.
                      HostCase{"Help", {"--help"}, {}, 0, "optionbox.tessel) in your documents\nfolder"},
                      HostCase{"HelpKeys", {"--help"}, {}, 0, "\nKeys:\nOn the sentence list:\n"},
                      // The window system asked for is not there: the window cannot open.
                      HostCase{"NoDisplay", {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"}}, 1,
                               "Failed to create view controller.\n"},
                      // No window system at all: a window nobody sees must not hold the boxes.
                      HostCase{"NoWindowSystem", {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}, 1,
                               "Failed to create view controller.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lirra::e2e
