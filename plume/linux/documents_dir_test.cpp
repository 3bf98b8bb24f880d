#include "plume/linux/documents_dir.h"

#include <gtest/gtest.h>

#include <random>

#include <fstream>

namespace plume {
namespace {

namespace fs = std::filesystem;

TEST(DocumentsDirTest, UserDirsEntriesResolveAgainstHome) {
  const fs::path home = "/home/ana";
  const struct {
    const char* text;
    fs::path expected;
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/ana/Dokumente"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n",
       "/home/ana/Docs"},
      {"XDG_DOCUMENTS_DIR=\"/srv/papers\"\n", "/srv/papers"},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/ana"},
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK\"\n", ""},
      {"XDG_DOCUMENTS_DIR=relative\n", ""},
      {"XDG_DOCUMENTS_DIR=\"docs\"\n", ""},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(documentsFromUserDirs(c.text, home), c.expected) << c.text;
}

TEST(DocumentsDirTest, FolderIsCreatedWithOrWithoutUserDirs) {
  const fs::path home = fs::temp_directory_path() / ("plume_documents_" + std::to_string(std::random_device{}()));
  fs::remove_all(home);
  fs::create_directories(home);

  // Without a user-dirs file: ~/Documents, made on the way.
  EXPECT_EQ(documentsDirectory(home, {}), home / "Documents");
  EXPECT_TRUE(fs::is_directory(home / "Documents"));

  // The file in XDG_CONFIG_HOME names a nested folder that does not exist yet.
  fs::create_directories(home / "config");
  std::ofstream(home / "config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papiere/Lernen\"\n";
  EXPECT_EQ(documentsDirectory(home, home / "config"), home / "Papiere/Lernen");
  EXPECT_TRUE(fs::is_directory(home / "Papiere/Lernen"));
  // The default config folder is ~/.config, which has no such file here.
  EXPECT_EQ(documentsDirectory(home, {}), home / "Documents");

  // A home that is a file: the folder and the system's reason, in plain words.
  std::ofstream(home / "file") << "x";
  try {
    documentsDirectory(home / "file", {});
    ADD_FAILURE() << "made a folder inside a file";
  } catch (const std::system_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot make the folder " + (home / "file/Documents").string() + ": Not a directory");
  }

  fs::remove_all(home);
}

}  // namespace
}  // namespace plume
