#pragma once
// The host's small process utilities: a console for a debugger, the command line as UTF-8, the
// UTF-16 to UTF-8 conversion they rest on, and the system's version.

#include <string>
#include <vector>

// Opens a new console and points standard output and standard error at it (and the engine's
// own output with them). Does nothing when no console can be made.
void OpenDebugConsole();

// The process's command-line arguments without the program's name, each converted to UTF-8. An
// argument that cannot be converted is an empty string at its position; a command line that
// cannot be split gives no arguments.
std::vector<std::string> CommandLineArgumentsUtf8();

// The same for a given command line, split by the system's rules (quotes group, backslashes
// before a quote escape it).
std::vector<std::string> CommandLineArgumentsUtf8(const wchar_t* command_line);

// `text` (zero-terminated UTF-16, or null) as UTF-8. Null, an empty text and text that is not
// well-formed UTF-16 (an unpaired surrogate) give the empty string: the conversion refuses
// invalid characters rather than replace them.
std::string WideToUtf8(const wchar_t* text);

// `text` (UTF-8) as UTF-16; an invalid sequence becomes U+FFFD.
std::wstring Utf8ToWide(const std::string& text);

// Whether the system is Windows 10 or later, by its real version number: GetVersionEx reports
// what the program's manifest declares it was made for.
bool RunsOnWindows10OrLater();
