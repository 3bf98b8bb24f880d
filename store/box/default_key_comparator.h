#pragma once
// The order of keys in a box: every integer key before every string key, integers in numeric
// order, strings by their UTF-16 code units (a proper prefix first).
//
// Keys hold UTF-8. UTF-8 byte order equals code point order, and that differs from UTF-16 code
// unit order only where a supplementary character (a surrogate pair in UTF-16) meets a character
// from U+E000 to U+FFFF: the comparison reorders that one case and otherwise compares bytes,
// without converting.

#include "store/key.h"

namespace tessel {

// Negative, zero or positive as `a` sorts before, with or after `b`.
int defaultKeyComparator(const Key& a, const Key& b) noexcept;

// The comparator type a keystore is made with.
using KeyComparator = int (*)(const Key&, const Key&);

}  // namespace tessel
