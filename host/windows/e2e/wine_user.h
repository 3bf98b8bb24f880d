#pragma once
// A user of lirra.exe under Wine, for one test program: a fresh Wine prefix of its own (made
// once, on the test display, reporting Windows 10), whose Documents folder is a folder of the test's, and the real
// lirra.exe of an installation started in it as often as the test needs. The installation is the
// windows preset's (cmake --install), named by LIRRA_WINDOWS_INSTALL.
//
// ALSA's default device, which Wine plays to, is a file behind ALSA's null output: what lirra.exe
// plays lands in `recording()` sample for sample.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/linux/e2e/box_files.h"
#include "host/linux/e2e/lirra_session.h"

namespace lirra::e2e {

class WineUser {
 public:
  // The installation LIRRA_WINDOWS_INSTALL names, or nothing when it names none (plain ctest,
  // without ./dev test's staging): `whyNot` says so.
  static std::optional<std::filesystem::path> installation(std::string& whyNot);
  // Makes the prefix for `install` (tens of seconds); `whyNot` says what failed when the result
  // is null.
  static std::unique_ptr<WineUser> make(XDisplay& display, const std::filesystem::path& install, std::string& whyNot);
  // Stops the prefix's server and removes everything, unless a test failed: then it stays for
  // a look.
  ~WineUser();

  const std::filesystem::path& install() const { return install_; }
  const std::filesystem::path& documents() const { return documents_; }
  const std::filesystem::path& recording() const { return recording_; }
  const BoxFiles& boxes() const { return boxes_; }
  // The files in the Documents folder.
  std::vector<std::string> documentFiles() const;
  // Empties the Documents folder and the recording, as a new user would start.
  void forget();

  // The environment of every Wine process of this user.
  std::map<std::string, std::string> environment() const;
  // A Windows path for a file of the Linux file system (Wine's Z: drive).
  static std::string windowsPath(const std::filesystem::path& path);
  // Starts `program` (a Windows program's Linux path) under Wine with `arguments`, in the
  // user's environment changed by `changes`.
  std::unique_ptr<LirraRun> start(const std::filesystem::path& program, const std::vector<std::string>& arguments = {},
                                  const std::map<std::string, std::string>& changes = {});
  // Makes the prefix report `version` ("win7", "win10") to the programs started from now on;
  // false when Wine's registry tool failed.
  bool setWindowsVersion(const std::string& version);
  // Starts the installation's lirra.exe.
  std::unique_ptr<LirraRun> startLirra() { return start(install_ / "lirra.exe"); }
  // A copy of the installation in the scratch folder (hard links where the file system allows),
  // without these files of its asset bundle ("assets/pub/0.mp3"); the copy's lirra.exe. Each
  // call makes a copy of its own. Throws when the installation has no such file.
  std::filesystem::path installationWithout(const std::set<std::string>& assets);

 private:
  WineUser(XDisplay& display, std::filesystem::path install, std::filesystem::path scratch);

  XDisplay& display_;
  std::filesystem::path install_;
  std::filesystem::path scratch_;
  std::filesystem::path home_;
  std::filesystem::path prefix_;
  std::filesystem::path documents_;
  std::filesystem::path recording_;
  BoxFiles boxes_;
  int starts_ = 0;
  int copies_ = 0;
};

}  // namespace lirra::e2e
