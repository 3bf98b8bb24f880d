#pragma once
// Test helper: byte strings written as hex pairs ("0D 00 00 00"), as byte layouts are written
// down, and back.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "store/value.h"

namespace tessel::testing_hex {

inline Bytes bytes(std::string_view hex) {
  Bytes out;
  int high = -1;
  for (char c : hex) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else continue;
    if (high < 0) {
      high = digit;
    } else {
      out.push_back(static_cast<std::uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  return out;
}

inline std::string hex(std::span<const std::uint8_t> data) {
  std::string out;
  char pair[4];
  for (std::uint8_t b : data) {
    std::snprintf(pair, sizeof pair, out.empty() ? "%02X" : " %02X", b);
    out += pair;
  }
  return out;
}

}  // namespace tessel::testing_hex
