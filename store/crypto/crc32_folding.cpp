#include "store/crypto/crc32_folding.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TESSEL_CRC32_FOLDING 1
#endif

namespace tessel::crc32_folding {

#if defined(TESSEL_CRC32_FOLDING)

bool available() noexcept {
  static const bool hasFolding = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return hasFolding;
}

#define TESSEL_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

namespace {

TESSEL_FOLDING_TARGET inline __m128i load(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One step: the block `x` moved 128 bits on (512 with k1k2), into `next`.
TESSEL_FOLDING_TARGET inline __m128i step(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}

}  // namespace

// The folding of Intel's "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ
// Instruction", in the bit-reflected domain of this CRC: its constants are x^(4*128+32),
// x^(4*128-32), x^(128+32), x^(128-32) and x^64 modulo the polynomial, then the polynomial and
// its Barrett constant, all reflected.
TESSEL_FOLDING_TARGET std::uint32_t fold(const std::uint8_t* p, std::size_t length, std::uint32_t crc) noexcept {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5k0 = _mm_set_epi64x(0x0000000000, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);

  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(p + 16);
  __m128i x3 = load(p + 32);
  __m128i x4 = load(p + 48);
  p += 64;
  length -= 64;
  for (; length >= 64; p += 64, length -= 64) {
    x1 = step(x1, k1k2, load(p));
    x2 = step(x2, k1k2, load(p + 16));
    x3 = step(x3, k1k2, load(p + 32));
    x4 = step(x4, k1k2, load(p + 48));
  }
  x1 = step(x1, k3k4, x2);
  x1 = step(x1, k3k4, x3);
  x1 = step(x1, k3k4, x4);
  for (; length >= 16; p += 16, length -= 16) x1 = step(x1, k3k4, load(p));

  // 128 bits to 64, then to 32, and the Barrett reduction to the register.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, low32), k5k0, 0x00));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

#else

bool available() noexcept { return false; }

std::uint32_t fold(const std::uint8_t*, std::size_t, std::uint32_t crc) noexcept { return crc; }

#endif

}  // namespace tessel::crc32_folding
