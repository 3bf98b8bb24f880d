#pragma once
// Win32 error codes as text, for the reasons the engine reports.

#include <windows.h>

#include <string>

namespace plume::windows {

// The system's message for `code` (GetLastError's by default), with the code: "Access is
// denied. (error 5)".
std::string errorText(DWORD code = GetLastError());

}  // namespace plume::windows
