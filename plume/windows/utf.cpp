/*
 * Decodes UTF-8 one code point at a time and builds UTF-16 with offset maps in both directions.
 * toUtf16 steps through the text by the lengths decodeUtf8 returns, which are at least 1 even for
 * malformed bytes, so the walk ends. wideOf leaves the conversion to the system and keeps no
 * offsets.
 */
#include "plume/windows/utf.h"

#include <windows.h>

namespace plume::windows {

// `at` must be below text.size(), as the lead byte is read unchecked.
std::pair<char32_t, std::size_t> decodeUtf8(std::string_view text, std::size_t at) {
  constexpr std::pair<char32_t, std::size_t> kInvalid{0xFFFD, 1};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t c = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) length = 2, c = lead & 0x1F, least = 0x80;
  else if ((lead & 0xF0) == 0xE0) length = 3, c = lead & 0x0F, least = 0x800;
  else if ((lead & 0xF8) == 0xF0) length = 4, c = lead & 0x07, least = 0x10000;
  else return kInvalid;
  if (at + length > text.size()) return kInvalid;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return kInvalid;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  // Refuses overlong forms, such as C0 80, which gives 0 where two bytes need at least 0x80, and
  // surrogates.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kInvalid;
  return {c, length};
}

Utf16Text toUtf16(std::string_view text) {
  Utf16Text out;
  out.text.reserve(text.size());
  out.utf16Of.assign(text.size() + 1, 0);
  out.utf8Of.reserve(text.size() + 1);
  std::size_t i = 0;
  while (i < text.size()) {
    const auto [c, length] = decodeUtf8(text, i);
    for (std::size_t k = 0; k < length; ++k) out.utf16Of[i + k] = out.text.size();
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      out.text += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      out.text += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      out.utf8Of.push_back(i);
      out.utf8Of.push_back(i);
    } else {
      out.text += static_cast<wchar_t>(c);
      out.utf8Of.push_back(i);
    }
    i += length;
  }
  out.utf16Of[text.size()] = out.text.size();
  out.utf8Of.push_back(text.size());
  return out;
}

std::wstring wideOf(std::string_view text) {
  if (text.empty()) return {};
  // The first call only asks for the size; with an explicit length no terminator is counted.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

}  // namespace plume::windows
