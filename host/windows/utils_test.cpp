/*
 * Checks the UTF-8 conversion and the command-line split with tables of cases, each a label, an
 * input and the exact result. Expected non-ASCII bytes are spelled in hex, so they do not depend
 * on the source file's encoding.
 */
#include "host/windows/utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WideCase {
  const char* what;
  const wchar_t* text;
  std::string utf8;
};

TEST(WideToUtf8, ConvertsWellFormedTextAndRefusesTheRest) {
  // Some literals are split to end a hex escape: unbroken, \xbc would take the b and e of "ber" as
  // further digits. The pair D83D DE00 is U+1F600, hence F0 9F 98 80.
  const WideCase cases[] = {
      {"null", nullptr, ""},
      {"empty", L"", ""},
      {"ascii", L"lirra", "lirra"},
      {"two- and three-byte characters", L"\u00fcber \u4f8b\u6587", "\xc3\xbc" "ber \xe4\xbe\x8b\xe6\x96\x87"},
      {"a surrogate pair is one four-byte character", L"a\xd83d\xde00z", "a\xf0\x9f\x98\x80z"},
      // A replacement character would pass a damaged name on as if it were someone's text.
      {"an unpaired high surrogate", L"ab\xd83d", ""},
      {"an unpaired low surrogate", L"\xde00x", ""},
      {"a reversed pair", L"\xde00\xd83d", ""},
  };
  // A failing case prints its label and the others still run.
  for (const WideCase& c : cases) EXPECT_EQ(WideToUtf8(c.text), c.utf8) << c.what;
}

struct CommandLineCase {
  const char* what;
  const wchar_t* command_line;
  std::vector<std::string> arguments;
};

TEST(CommandLineArgumentsUtf8, KeepsEveryArgumentInItsPosition) {
  const CommandLineCase cases[] = {
      {"no arguments", L"lirra.exe", {}},
      {"the program's quoted path is not an argument", L"\"C:\\Program Files\\Lirra\\lirra.exe\" --x", {"--x"}},
      {"quoted spaces", L"lirra.exe \"two words\" three", {"two words", "three"}},
      {"non-ASCII", L"lirra.exe \u00fcber \"\u4f8b \u6587\" \xd83d\xde00", {"\xc3\xbc" "ber", "\xe4\xbe\x8b \xe6\x96\x87", "\xf0\x9f\x98\x80"}},
      {"an empty quoted argument keeps its place", L"lirra.exe a \"\" b", {"a", "", "b"}},
      {"an escaped quote", L"lirra.exe say\\\"hi\\\"", {"say\"hi\""}},
      {"an unconvertible argument is empty at its position", L"lirra.exe a \xd83d b", {"a", "", "b"}},
  };
  // Comparing whole lists catches a dropped or shifted argument: in the last case the lone
  // surrogate gives an empty string and b stays at index 2.
  for (const CommandLineCase& c : cases) EXPECT_EQ(CommandLineArgumentsUtf8(c.command_line), c.arguments) << c.what;
}

}  // namespace
