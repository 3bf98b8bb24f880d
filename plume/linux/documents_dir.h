#pragma once
// The user's documents folder on Linux: XDG_DOCUMENTS_DIR from the user-dirs file
// ($XDG_CONFIG_HOME/user-dirs.dirs, by default ~/.config/user-dirs.dirs), else ~/Documents.

#include <filesystem>
#include <string_view>

namespace plume {

// The folder named by a user-dirs file's text for a home folder, or an empty path when the text
// names none. Values are quoted and may start with "$HOME/" or be absolute; other entries are
// ignored, as the XDG tools do.
std::filesystem::path documentsFromUserDirs(std::string_view userDirs, const std::filesystem::path& home);

// Resolves the folder for a home folder and a config folder (empty: home/.config) and creates it
// when missing. Throws std::system_error ("cannot make the folder F: <reason>") when it cannot
// be created.
std::filesystem::path documentsDirectory(const std::filesystem::path& home, const std::filesystem::path& configHome);

// The same with $HOME and $XDG_CONFIG_HOME.
std::filesystem::path userDocumentsDirectory();

}  // namespace plume
