#include "metaball/builder/MetaballStoredField.h"

#include "metaball/builder/MetaballBitRows.h"

#include <algorithm>

namespace sg {

void MetaballStoredField::Begin(int nx, int ny, int nz, const Vector3* positions, float* power,
                                const float* const* axes) {
  for (int a = 0; a < 3; ++a) _axes[a] = axes ? axes[a] : nullptr;
  _nx = nx;
  _ny = ny;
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
  for (int z = lo[2]; z <= hi[2]; ++z)
    for (int y = lo[1]; y <= hi[1]; ++y) {
      const size_t r = static_cast<size_t>(z) * static_cast<size_t>(_ny) + static_cast<size_t>(y);
      float* row = _power + r * static_cast<size_t>(_nx);
      std::uint64_t* words = _bits.data() + r * static_cast<size_t>(_words);
      for (int w = w0; w <= w1; ++w) words[w] &= ~BitRows::Span(w == w0 ? x0 & 63 : 0, w == w1 ? x1 & 63 : 63);
      for (int x = x0; x <= x1; ++x) {
        const float d = row[x] - threshold;
        if (!(d >= 0.0f)) continue;
        if (d < 0.001f) row[x] = raised;
        words[x >> 6] |= std::uint64_t{1} << (x & 63);
      }
    }
}

}  // namespace sg
