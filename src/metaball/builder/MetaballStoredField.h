#pragma once
// A field kept by its caller: one power per sample of a whole grid, read in place by the
// shared vertex and triangle passes. Preparing it nudges the caller's powers and packs the
// inside bits of the whole grid (one bit per sample) in a single pass.
#include "engine/math/Vector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sg {

/// Whole-grid powers and positions of the caller, with packed inside bits.
class MetaballStoredField {
 public:
  static constexpr bool kAttributes = false;

  /// Takes the caller's grid: sample (x, y, z) is entry x + nx * (y + ny * z) of positions and
  /// power. Keeps the bit memory of earlier calls, and the bits themselves for a grid of the
  /// same size: Mark must then cover every slice whose powers are new. axes, when given, are
  /// the positions' grid (sample (x, y, z) holds (axes[0][x], axes[1][y], axes[2][z])): the
  /// positions are read from them.
  void Begin(int nx, int ny, int nz, const Vector3* positions, float* power, const float* const* axes = nullptr);
  /// Marks every sample of slices z0 to z1 - 1 at or above threshold inside (the rest outside)
  /// and raises an
  /// inside power less than 0.001 above it to threshold + 0.001, in power itself. Calls for
  /// separate slices may run at the same time.
  void Mark(int z0, int z1, float threshold) {
    const int lo[3] = {0, 0, z0}, hi[3] = {_nx - 1, _ny - 1, z1 - 1};
    MarkBox(lo, hi, threshold);
  }
  /// Mark for the samples from lo to hi (inclusive, x, y, z) alone.
  void MarkBox(const int lo[3], const int hi[3], float threshold);
  /// Slices are ready from Begin on.
  void ComputeSlice(int /*z*/) {}

  int wordsPerRow() const { return _words; }
  /// Powers of slice z, nx per row.
  const float* Power(int z) const { return _power + static_cast<size_t>(z) * _slice; }
  /// Inside bits of slice z: bit x of word x / 64 of row y; bits past nx are 0.
  const std::uint64_t* Bits(int z) const { return _bits.data() + static_cast<size_t>(z) * _bitsStride; }
  /// Position of sample (x, y, z).
  Vector3 SamplePosition(int x, int y, int z) const {
    if (_axes[0])
      return Vector3(_axes[0][static_cast<size_t>(x)], _axes[1][static_cast<size_t>(y)],
                     _axes[2][static_cast<size_t>(z)]);
    return _positions[static_cast<size_t>(x) + static_cast<size_t>(_nx) * static_cast<size_t>(y) +
                      _slice * static_cast<size_t>(z)];
  }

  /// Bytes of scratch held.
  std::size_t ByteCount() const { return _bits.capacity() * sizeof(std::uint64_t); }

 private:
  int _nx = 0, _ny = 0, _words = 0;
  size_t _slice = 0;       ///< samples per slice
  size_t _bitsStride = 0;  ///< words per slice
  const Vector3* _positions = nullptr;
  const float* _axes[3] = {nullptr, nullptr, nullptr};
  float* _power = nullptr;
  std::vector<std::uint64_t> _bits;
};

}  // namespace sg
