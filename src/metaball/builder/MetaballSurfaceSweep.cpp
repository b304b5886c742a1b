#include "metaball/builder/MetaballSurfaceSweep.h"

#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballCpu.h"

#include <bit>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SG_CASES_AVX2 1
#endif

namespace sg {

namespace {

#if defined(SG_CASES_AVX2)
// Shifting each corner word left so that bit b lands in its sign bit lets one mask
// instruction read four corners at once.
__attribute__((target("avx2"))) void CaseNumbersAvx2(const std::uint64_t (&corner)[8], std::uint64_t mixed,
                                                     std::uint8_t* out) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(corner));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(corner + 4));
  while (mixed) {
    const int b = std::countr_zero(mixed);
    mixed &= mixed - 1;
    const __m128i shift = _mm_cvtsi32_si128(63 - b);
    const int a = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_sll_epi64(low, shift)));
    const int c = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_sll_epi64(high, shift)));
    *out++ = static_cast<std::uint8_t>(a | (c << 4));
  }
}
#endif

}  // namespace

void MetaballCaseNumbers(const std::uint64_t (&corner)[8], std::uint64_t mixed, std::uint8_t* out) {
#if defined(SG_CASES_AVX2)
  if (MetaballCpu::VectorKernels()) {
    CaseNumbersAvx2(corner, mixed, out);
    return;
  }
#endif
  while (mixed) {
    const int b = std::countr_zero(mixed);
    mixed &= mixed - 1;
    unsigned caseNumber = 0;
    for (int c = 0; c < 8; ++c) caseNumber |= static_cast<unsigned>((corner[c] >> b) & 1) << c;
    *out++ = static_cast<std::uint8_t>(caseNumber);
  }
}

const std::array<MetaballCaseTriangles, 256>& MetaballCompactCases() {
  static const std::array<MetaballCaseTriangles, 256> table = [] {
    std::array<MetaballCaseTriangles, 256> t{};
    for (size_t c = 0; c < 256; ++c) {
      const MetaballBuilder::MB3DCubePattern& p = MetaballBuilder::__cubePatterns[c];
      const size_t count = p.MatchingInfo.GetTargetPrimitiveIndexBuffer().size();
      t[c].count = static_cast<std::uint8_t>(count);
      for (size_t l = 0; l < count; ++l) t[c].segment[l] = static_cast<std::uint8_t>(p.IndexBuf[l]);
    }
    return t;
  }();
  return table;
}

}  // namespace sg
