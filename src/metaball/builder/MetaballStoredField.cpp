#include "metaball/builder/MetaballStoredField.h"

namespace sg {

void MetaballStoredField::Begin(int nx, int ny, int nz, const Vector3* positions, float* power, float threshold) {
  _nx = nx;
  _words = (nx + 63) / 64;
  _slice = static_cast<size_t>(nx) * static_cast<size_t>(ny);
  _bitsStride = static_cast<size_t>(_words) * static_cast<size_t>(ny);
  _positions = positions;
  _power = power;
  _bits.assign(_bitsStride * static_cast<size_t>(nz), 0);

  const float raised = threshold + 0.001f;
  const size_t rows = static_cast<size_t>(ny) * static_cast<size_t>(nz);
  for (size_t r = 0; r < rows; ++r) {
    float* row = power + r * static_cast<size_t>(nx);
    std::uint64_t* words = _bits.data() + r * static_cast<size_t>(_words);
    for (int x = 0; x < nx; ++x) {
      const float d = row[x] - threshold;
      if (!(d >= 0.0f)) continue;
      if (d < 0.001f) row[x] = raised;
      words[x >> 6] |= std::uint64_t{1} << (x & 63);
    }
  }
}

}  // namespace sg
