/*
 * Finds the documents folder and makes sure it exists. userDocumentsDirectory reads the
 * environment and passes plain paths to documentsDirectory, which reads the user-dirs file, has
 * documentsFromUserDirs parse it, and falls back to a default under the home folder when that
 * yields an empty path. The parser itself touches no files.
 */
#include "plume/linux/documents_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace plume {

namespace fs = std::filesystem;

fs::path documentsFromUserDirs(std::string_view userDirs, const fs::path& home) {
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
  fs::path found;
  while (!userDirs.empty()) {
    const auto end = userDirs.find('\n');
    std::string_view line = userDirs.substr(0, end);
    userDirs = end == std::string_view::npos ? std::string_view() : userDirs.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // Comment lines and other keys drop out here. A skipped line leaves an earlier valid result in
    // place.
    if (!line.starts_with(kKey)) continue;
    std::string_view value = line.substr(kKey.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.remove_suffix(1);
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    if (value.starts_with("$HOME")) {
      const std::string_view rest = value.substr(5);
      // Only "$HOME" itself or "$HOME/..." refers to the home folder; "$HOMEWORK" is a different
      // variable, so its line is ignored.
      if (!rest.empty() && rest.front() != '/') continue;
      // The leading slash is dropped because joining an absolute path would replace home:
      // "$HOME/Docs" with /home/ana gives /home/ana/Docs.
      found = rest.empty() ? home : home / fs::path(rest.substr(1));
    } else if (value.starts_with('/')) {
      found = fs::path(value);
    }
    // The last valid line wins, as with the shell's assignments the file is written as.
  }
  return found;
}

fs::path documentsDirectory(const fs::path& home, const fs::path& configHome) {
  const fs::path config = configHome.empty() ? home / ".config" : configHome;
  fs::path documents;
  // A missing or unreadable file is no error: documents stays empty and the default below applies.
  if (std::ifstream in(config / "user-dirs.dirs"); in) {
    std::ostringstream text;
    text << in.rdbuf();
    documents = documentsFromUserDirs(text.str(), home);
  }
  if (documents.empty()) documents = home / "Documents";
  // The message reaches the learner: the folder and the system's reason, in that order.
  std::error_code error;
  // Creates missing parents too, and reports no error when the folder already exists.
  fs::create_directories(documents, error);
  if (error) throw std::system_error(error, "cannot make the folder " + documents.string());
  return documents;
}

fs::path userDocumentsDirectory() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') throw std::runtime_error("HOME is not set: no documents folder");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is invalid by the XDG rules and ignored.
  const fs::path configHome = config != nullptr && config[0] == '/' ? fs::path(config) : fs::path();
  return documentsDirectory(home, configHome);
}

}  // namespace plume
