#include "metaball/builder/MetaballSurfaceSweep.h"

#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballCpu.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SG_CASES_AVX2 1
#endif

namespace sg {

namespace {

#if defined(SG_CASES_AVX2)
// Corner words c to c + 3 in one register, set from the words rather than loaded (they were
// just stored one by one).
__attribute__((target("avx2"))) __m256i CornerWords(const std::uint64_t (&corner)[8], int c) {
  return _mm256_setr_epi64x(static_cast<long long>(corner[c]), static_cast<long long>(corner[c + 1]),
                            static_cast<long long>(corner[c + 2]), static_cast<long long>(corner[c + 3]));
}

// Shifting each corner word left so that bit b lands in its sign bit lets one mask
// instruction read four corners at once.
__attribute__((target("avx2"))) unsigned CaseNumberAvx2(__m256i low, __m256i high, int b) {
  const __m128i shift = _mm_cvtsi32_si128(63 - b);
  const int a = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_sll_epi64(low, shift)));
  const int c = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_sll_epi64(high, shift)));
  return static_cast<unsigned>(a | (c << 4));
}

__attribute__((target("avx2"))) void CaseNumbersAvx2(const std::uint64_t (&corner)[8], std::uint64_t mixed,
                                                     std::uint8_t* out) {
  const __m256i low = CornerWords(corner, 0), high = CornerWords(corner, 4);
  for (; mixed; mixed &= mixed - 1)
    *out++ = static_cast<std::uint8_t>(CaseNumberAvx2(low, high, std::countr_zero(mixed)));
}
#endif

unsigned CaseNumberScalar(const std::uint64_t (&corner)[8], int b) {
  unsigned caseNumber = 0;
  for (int c = 0; c < 8; ++c) caseNumber |= static_cast<unsigned>((corner[c] >> b) & 1) << c;
  return caseNumber;
}

// The triangle pass over vertex starts (see MetaballStitchLayer): Cubes::Corners gives the
// case numbers of a word's cubes, Cubes::Entries the triangle list entries of one cube.
template <class Cubes>
inline size_t StitchStarts(const MetaballLayerStarts& layer, std::vector<std::uint32_t>& triangles, size_t count) {
  const std::array<MetaballCaseTriangles, 256>& cases = MetaballCompactCases();
  const size_t words = static_cast<size_t>(layer.words);
  const size_t nx = static_cast<size_t>(layer.nx);
  for (int y = layer.rowFirst; y + 1 < layer.rowEnd; ++y) {
    const size_t at = static_cast<size_t>(y) * words;
    const std::uint64_t* const rows[4] = {layer.lower + at, layer.lower + at + words, layer.upper + at,
                                          layer.upper + at + words};
    for (int w = 0; w < layer.words; ++w) {
      std::uint64_t corner[8];
      std::uint64_t mixed =
          MetaballMixedCubes(rows, w, layer.words, layer.nx, layer.columnFirst, layer.columnEnd, corner);
      if (!mixed) continue;
      // Room for 16 entries per mixed cube (cubes write past their count).
      const size_t need = count + static_cast<size_t>(std::popcount(mixed)) * 16;
      if (triangles.size() < need) triangles.resize(std::max(need, 2 * triangles.size()));
      std::uint32_t* out = triangles.data() + count;
      const typename Cubes::Corners corners(corner);
      const size_t first = static_cast<size_t>(y) * nx + static_cast<size_t>(w) * 64;
      const std::uint32_t* lower = layer.lowerStarts + first;
      const std::uint32_t* upper = layer.upperStarts + first;
      for (; mixed; mixed &= mixed - 1) {
        const int b = std::countr_zero(mixed);
        out = Cubes::Entries(cases[corners.CaseNumber(b)], lower + b, upper + b, nx, out);
      }
      count = static_cast<size_t>(out - triangles.data());
    }
  }
  return count;
}

// A cube's vertices from the starts at its corners: the cube's twelve edges in segment order
// are the x edges of its rows (y, z), (y + 1, z), (y, z + 1), (y + 1, z + 1), the y edges at
// (x, z), (x, z + 1), (x + 1, z), (x + 1, z + 1) and the z edges at (x, y), (x + 1, y),
// (x, y + 1), (x + 1, y + 1).
struct ScalarCubes {
  struct Corners {
    const std::uint64_t (&corner)[8];
    explicit Corners(const std::uint64_t (&c)[8]) : corner(c) {}
    unsigned CaseNumber(int b) const { return CaseNumberScalar(corner, b); }
  };
  static std::uint32_t* Entries(const MetaballCaseTriangles& ct, const std::uint32_t* lower, const std::uint32_t* upper,
                                size_t nx, std::uint32_t* out) {
    const std::uint32_t vertex[12] = {
        MetaballStartVertex(lower[0], 0),  MetaballStartVertex(lower[nx], 0), MetaballStartVertex(upper[0], 0),
        MetaballStartVertex(upper[nx], 0), MetaballStartVertex(lower[0], 1),  MetaballStartVertex(upper[0], 1),
        MetaballStartVertex(lower[1], 1),  MetaballStartVertex(upper[1], 1),  MetaballStartVertex(lower[0], 2),
        MetaballStartVertex(lower[1], 2),  MetaballStartVertex(lower[nx], 2), MetaballStartVertex(lower[nx + 1], 2)};
    // Fixed copies rather than a loop of varying length: six entries (most surface cubes
    // have one or two triangles), then the other nine when the case has more. Entries past
    // the count name segment 0.
    for (int l = 0; l < 6; ++l) out[l] = vertex[ct.segment[l]];
    if (ct.count > 6)
      for (int l = 6; l < 15; ++l) out[l] = vertex[ct.segment[l]];
    return out + ct.count;
  }
};

#if defined(SG_CASES_AVX2)
// The same vertices in two registers (segments 0 to 7, 8 to 11), and the case's entries picked
// from them eight at a time; all 16 entries are written.
struct VectorCubes {
  struct Corners {
    __m256i low, high;
    __attribute__((target("avx2"))) explicit Corners(const std::uint64_t (&corner)[8])
        : low(CornerWords(corner, 0)), high(CornerWords(corner, 4)) {}
    __attribute__((target("avx2"))) unsigned CaseNumber(int b) const { return CaseNumberAvx2(low, high, b); }
  };
  __attribute__((target("avx2"))) static std::uint32_t* Entries(const MetaballCaseTriangles& ct,
                                                                const std::uint32_t* lower, const std::uint32_t* upper,
                                                                size_t nx, std::uint32_t* out) {
    // Starts at (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1) of the lower slice, then the
    // same of the upper one (the last unused).
    const __m128i lowerStarts = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower)),
                                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + nx)));
    const __m128i upperStarts = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)),
                                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + nx)));
    const __m256i starts = _mm256_inserti128_si256(_mm256_castsi128_si256(lowerStarts), upperStarts, 1);
    // Segments 0 to 7: x edges (axis 0) at corners 0, 2, 4, 6, y edges (axis 1) at 0, 4, 1, 5.
    const __m256i head = _mm256_permutevar8x32_epi32(starts, _mm256_setr_epi32(0, 2, 4, 6, 0, 4, 1, 5));
    const __m256i low =
        _mm256_add_epi32(_mm256_srli_epi32(head, 3), _mm256_and_si256(head, _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1)));
    // Segments 8 to 11: z edges (axis 2) at corners 0 to 3.
    const __m256i high = _mm256_add_epi32(_mm256_srli_epi32(starts, 3),
                                          _mm256_and_si256(_mm256_srli_epi32(starts, 1), _mm256_set1_epi32(3)));
    // The case's 15 segment numbers follow its count byte.
    const __m128i segments = _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&ct)), 1);
    const __m256i seven = _mm256_set1_epi32(7);
    for (int half = 0; half < 2; ++half) {
      const __m256i index = _mm256_cvtepu8_epi32(half == 0 ? segments : _mm_srli_si128(segments, 8));
      const __m256i entries =
          _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, index), _mm256_permutevar8x32_epi32(high, index),
                             _mm256_cmpgt_epi32(index, seven));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * half), entries);
    }
    return out + ct.count;
  }
};

__attribute__((target("avx2,popcnt"), flatten)) size_t StitchStartsAvx2(const MetaballLayerStarts& layer,
                                                                        std::vector<std::uint32_t>& triangles,
                                                                        size_t count) {
  return StitchStarts<VectorCubes>(layer, triangles, count);
}
#endif

}  // namespace

size_t MetaballStitchLayer(const MetaballLayerStarts& layer, std::vector<std::uint32_t>& triangles, size_t count) {
#if defined(SG_CASES_AVX2)
  if (MetaballCpu::VectorKernels()) return StitchStartsAvx2(layer, triangles, count);
#endif
  return StitchStarts<ScalarCubes>(layer, triangles, count);
}

void MetaballCaseNumbers(const std::uint64_t (&corner)[8], std::uint64_t mixed, std::uint8_t* out) {
#if defined(SG_CASES_AVX2)
  if (MetaballCpu::VectorKernels()) {
    CaseNumbersAvx2(corner, mixed, out);
    return;
  }
#endif
  for (; mixed; mixed &= mixed - 1)
    *out++ = static_cast<std::uint8_t>(CaseNumberScalar(corner, std::countr_zero(mixed)));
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
