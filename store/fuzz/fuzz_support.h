#pragma once
// Shared by the fuzz targets: the registry of the store's own adapters, the errors that
// undecodable input may raise, and the normalisation check. A target that fuzzes an application
// record's adapter registers it beside the built-in ones.
//
// Decoding is allowed to fail only with the store's own errors. Whatever decodes must encode,
// and one re-encoding is a fixed point: decode(encode(v)) encodes to the very same bytes. That
// catches values that the writer and the reader understand differently.

#include <cstdlib>
#include <cstdio>
#include <functional>
#include <span>
#include <vector>

#include "store/adapters/builtin_adapters.h"
#include "store/errors.h"
#include "store/registry/type_registry_impl.h"

namespace tessel::fuzz {

// Records of a type the registry has no adapter for fail to decode with the store's own error,
// which is what a box file from a program with more record types gives this one.
inline TypeRegistryImpl& registry() {
  static TypeRegistryImpl* instance = [] {
    auto* r = new TypeRegistryImpl();
    registerBuiltinAdapters(*r);
    return r;
  }();
  return *instance;
}

// Runs `decode`; true when it succeeded, false when it raised one of the store's decoding errors.
// Anything else escapes and is reported by the fuzzer as a crash.
inline bool decodes(const std::function<void()>& decode) {
  try {
    decode();
    return true;
  } catch (const TesselError&) {
  } catch (const RangeError&) {
  } catch (const FormatError&) {
  } catch (const TypeError&) {
  }
  return false;
}

inline void requireSame(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second, const char* what) {
  if (first.size() == second.size() && std::equal(first.begin(), first.end(), second.begin())) return;
  std::fprintf(stderr, "%s: re-encoding is not stable (%zu bytes, then %zu)\n", what, first.size(), second.size());
  std::abort();
}

}  // namespace tessel::fuzz
