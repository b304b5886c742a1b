#include "metaball/builder/MetaballSurfaceSweep.h"

#include "metaball/builder/MetaballBuilder.h"

#if defined(SG_STITCH_AVX2)
#include <immintrin.h>
#endif

namespace sg {

const std::array<MetaballCaseTriangles, 256>& MetaballCompactCases() {
  static const std::array<MetaballCaseTriangles, 256> table = [] {
    std::array<MetaballCaseTriangles, 256> t{};
    for (size_t c = 0; c < 256; ++c) {
      const MetaballBuilder::MB3DCubePattern& p = MetaballBuilder::__cubePatterns[c];
      const size_t count = p.MatchingInfo.GetTargetPrimitiveIndexBuffer().size();
      t[c].count = static_cast<std::uint8_t>(count);
      for (size_t l = 0; l < count; ++l) {
        const int segment = p.IndexBuf[l];
        t[c].segment[l] = static_cast<std::uint8_t>(segment);
        t[c].lanes[l] = static_cast<std::int32_t>((segment & 7) | (segment >= 8 ? 0x80000000u : 0u));
      }
    }
    return t;
  }();
  return table;
}

#if defined(SG_STITCH_AVX2)
bool MetaballCpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Writes the case's list of vertex indices (16 lanes, of which count are meaningful).
__attribute__((target("avx2"))) void MetaballEmitCaseAvx2(const MetaballCaseTriangles& ct, const std::int32_t* vertex,
                                                          std::uint32_t* out) {
  const __m256 low = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(vertex)));
  const __m256 high = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(vertex + 8)));
  for (int half = 0; half < 2; ++half) {
    const __m256i lanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(ct.lanes + 8 * half));
    const __m256 picked = _mm256_blendv_ps(_mm256_permutevar8x32_ps(low, lanes), _mm256_permutevar8x32_ps(high, lanes),
                                           _mm256_castsi256_ps(lanes));
    _mm256_storeu_ps(reinterpret_cast<float*>(out + 8 * half), picked);
  }
}
#endif

}  // namespace sg
