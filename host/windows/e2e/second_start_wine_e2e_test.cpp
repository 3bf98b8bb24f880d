// lirra.exe started a second time while the first runs (a double click twice), under Wine: the
// second says why on standard error, brings the first window to the front and ends with 0 by
// itself, and leaves the first one's files as they were; the first goes on.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/linux/e2e/lirra_session.h"
#include "host/linux/e2e/screen.h"
#include "host/windows/e2e/wine_user.h"

namespace lirra::e2e {
namespace {

bool showsList(const Image& image) { return showsBar(image) && rowIconCentres(image).size() >= 5; }

TEST(SecondStartUnderWine, BringsTheFirstWindowForwardSaysWhyAndEndsWith0) {
  std::string whyNot;
  const auto display = XDisplay::open(whyNot);
  ASSERT_NE(display, nullptr) << whyNot;
  const auto user = WineUser::make(*display, whyNot);
  // No skipping: this program runs only where ./dev has built the installation it tests.
  ASSERT_NE(user, nullptr) << whyNot;
  const std::size_t shipped = shippedSentences(LIRRA_ASSETS_DIR, "pub").size();

  auto first = user->startLirra();
  ASSERT_FALSE(first->waitUntilShown(showsList).pixels.empty()) << first->process().output();
  ASSERT_TRUE(waitFor([&] { return user->boxes().exists("listBox") && user->boxes().sentences("listBox").size() == shipped; }));
  const auto filesWhileOpen = user->boxes().identities();

  auto second = user->startLirra();
  // Nobody closes it: it ends by itself once the first window is in front.
  EXPECT_EQ(second->exitCode(), 0) << second->process().output();
  // Standard error is in text mode, where a line ends with CR LF.
  EXPECT_NE(second->process().output().find("Lirra is already open.\r\n"), std::string::npos) << second->process().output();
  EXPECT_EQ(user->boxes().identities(), filesWhileOpen) << "the first instance's files must stay as they are";

  ASSERT_FALSE(first->waitUntilShown(showsList).pixels.empty()) << first->process().output();
  first->close();
  EXPECT_EQ(first->exitCode(), 0) << first->process().output();
  EXPECT_EQ(user->documentFiles(), (std::vector<std::string>{"listbox.tessel", "listbox1.tessel", "optionbox.tessel"}));
}

}  // namespace
}  // namespace lirra::e2e
