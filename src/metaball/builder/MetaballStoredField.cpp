#include "metaball/builder/MetaballStoredField.h"

#include <algorithm>

namespace sg {

void MetaballStoredField::Begin(int nx, int ny, int nz, const Vector3* positions, float* power) {
  _nx = nx;
  _ny = ny;
  _words = (nx + 63) / 64;
  _slice = static_cast<size_t>(nx) * static_cast<size_t>(ny);
  _bitsStride = static_cast<size_t>(_words) * static_cast<size_t>(ny);
  _positions = positions;
  _power = power;
  _bits.resize(_bitsStride * static_cast<size_t>(nz));
}

void MetaballStoredField::Mark(int z0, int z1, float threshold) {
  const float raised = threshold + 0.001f;
  const size_t rows = static_cast<size_t>(_ny);
  std::fill(_bits.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(z0) * _bitsStride),
            _bits.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(z1) * _bitsStride), 0);
  for (size_t r = static_cast<size_t>(z0) * rows; r < static_cast<size_t>(z1) * rows; ++r) {
    float* row = _power + r * static_cast<size_t>(_nx);
    std::uint64_t* words = _bits.data() + r * static_cast<size_t>(_words);
    for (int x = 0; x < _nx; ++x) {
      const float d = row[x] - threshold;
      if (!(d >= 0.0f)) continue;
      if (d < 0.001f) row[x] = raised;
      words[x >> 6] |= std::uint64_t{1} << (x & 63);
    }
  }
}

}  // namespace sg
