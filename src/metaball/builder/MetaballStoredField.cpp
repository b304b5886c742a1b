/*
 * Keeps one bit per sample telling whether the caller's power there reaches the threshold. Begin
 * only points at the caller's arrays and sizes the bits, so those arrays must stay alive while the
 * field is used. MarkBox then rewrites the bits of a box row by row, eight samples at a time where
 * the CPU allows and one at a time for the rest, and lifts powers barely over the threshold in
 * place.
 */
#include "metaball/builder/MetaballStoredField.h"

#include "metaball/builder/MetaballBitRows.h"

#include "metaball/builder/MetaballCpu.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SG_STORED_AVX2 1
#endif

namespace sg {

namespace {

#if defined(SG_STORED_AVX2)
// Samples x0 to x1 of a row eight at a time, as the one-lane loop below marks and nudges them,
// while eight remain; returns the first sample left. The row's bits from x0 on are clear.
__attribute__((target("avx2"))) int MarkRowAvx2(float* row, std::uint64_t* words, int x0, int x1, float threshold,
                                                float raised) {
  const __m256 t = _mm256_set1_ps(threshold), up = _mm256_set1_ps(raised), step = _mm256_set1_ps(0.001f);
  const __m256 zero = _mm256_setzero_ps();
  int x = x0;
  for (; x + 7 <= x1; x += 8) {
    const __m256 pw = _mm256_loadu_ps(row + x);
    const __m256 d = _mm256_sub_ps(pw, t);
    // Ordered comparison: a NaN power counts as outside, as in the one-lane loop.
    const __m256 inside = _mm256_cmp_ps(d, zero, _CMP_GE_OQ);
    const __m256 low = _mm256_and_ps(inside, _mm256_cmp_ps(d, step, _CMP_LT_OQ));
    _mm256_storeu_ps(row + x, _mm256_blendv_ps(pw, up, low));
    // The eight bits may straddle two words (the second only when it gets a marked sample).
    const std::uint64_t m = static_cast<std::uint64_t>(_mm256_movemask_ps(inside));
    const int bit = x & 63;
    words[x >> 6] |= m << bit;
    // With x = 60, the low four bits of m land in bits 60 to 63 and m >> 4 goes to the next word.
    if (bit > 56 && (m >> (64 - bit)) != 0) words[(x >> 6) + 1] |= m >> (64 - bit);
  }
  return x;
}
#endif

}  // namespace

void MetaballStoredField::Begin(int nx, int ny, int nz, const Vector3* positions, float* power,
                                const float* const* axes) {
  for (int a = 0; a < 3; ++a) _axes[a] = axes ? axes[a] : nullptr;
  _nx = nx;
  _ny = ny;
  // Rounded up, so each row starts on a word of its own: nx = 65 takes two.
  _words = (nx + 63) / 64;
  _slice = static_cast<size_t>(nx) * static_cast<size_t>(ny);
  _bitsStride = static_cast<size_t>(_words) * static_cast<size_t>(ny);
  _positions = positions;
  _power = power;
  _bits.resize(_bitsStride * static_cast<size_t>(nz));
}

void MetaballStoredField::MarkBox(const int lo[3], const int hi[3], float threshold) {
  const int x0 = lo[0], x1 = hi[0];
  if (x0 > x1) return;
  const float raised = threshold + 0.001f;
  const int w0 = x0 >> 6, w1 = x1 >> 6;
  [[maybe_unused]] const bool vector = MetaballCpu::VectorKernels();
  for (int z = lo[2]; z <= hi[2]; ++z)
    for (int y = lo[1]; y <= hi[1]; ++y) {
      const size_t r = static_cast<size_t>(z) * static_cast<size_t>(_ny) + static_cast<size_t>(y);
      float* row = _power + r * static_cast<size_t>(_nx);
      std::uint64_t* words = _bits.data() + r * static_cast<size_t>(_words);
      // Marking only sets bits, so old ones go first; columns 60 to 70 clear bits 60 to 63, then 0
      // to 6.
      for (int w = w0; w <= w1; ++w) words[w] &= ~BitRows::Span(w == w0 ? x0 & 63 : 0, w == w1 ? x1 & 63 : 63);
      int x = x0;
#if defined(SG_STORED_AVX2)
      if (vector) x = MarkRowAvx2(row, words, x0, x1, threshold, raised);
#endif
      for (; x <= x1; ++x) {
        const float d = row[x] - threshold;
        if (!(d >= 0.0f)) continue;
        if (d < 0.001f) row[x] = raised;
        words[x >> 6] |= std::uint64_t{1} << (x & 63);
      }
    }
}

}  // namespace sg
