#pragma once
// The summed field of a metaball build, produced one z-slice at a time into a small ring of
// slices, so that a build keeps a few slices of scratch instead of whole-grid arrays. Every
// sample still sums its points in array order, exactly as a whole-grid pass would.
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballSampleGrid.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sg {

/// Field slices of one build: nudged powers, inside bits, colour sums and sample bone weights.
class MetaballFieldSlices {
 public:
  /// Slices of power and inside bits kept at once: z - 1 to z + 2 around a vertex sweep of z.
  static constexpr int kPowerSlots = 4;
  /// Slices of colour sums and bone weights kept at once: z to z + 2.
  static constexpr int kAttributeSlots = 3;
  /// Colour sums and bone weights are kept (see the shared sweep).
  static constexpr bool kAttributes = true;

  /// Samples of one row that hold data, [lo, hi]; empty when lo > hi.
  struct RowRange {
    int lo = 1;
    int hi = 0;
    bool empty() const { return lo > hi; }
    bool Contains(int x) const { return x >= lo && x <= hi; }
  };

  /// Sum rows with the vector kernels where the CPU has them; the scalar loops give the same bits.
  bool useVectorKernel = true;

  /// Prepares the slices of a build; keeps the memory of earlier builds.
  void Begin(const MetaballSampleGrid& grid, std::span<const MetaballBuilder::MetaballPointInfo> points,
             float powerThreshold, bool withColor, bool withSkin);
  /// Sums every point into slice z, then marks and nudges its inside samples. Slices are
  /// produced in increasing z; slice z overwrites slice z - kPowerSlots.
  void Produce(int z);

  int nx() const { return _nx; }
  int ny() const { return _ny; }
  /// Sample coordinates along axis a.
  const float* Coordinates(int a) const { return _coord[a].data(); }
  /// Position of sample (x, y, z).
  Vector3 SamplePosition(int x, int y, int z) const {
    return Vector3(_coord[0][static_cast<size_t>(x)], _coord[1][static_cast<size_t>(y)], _coord[2][static_cast<size_t>(z)]);
  }
  /// 64-bit words of inside bits per row.
  int wordsPerRow() const { return _words; }
  /// Nudged powers of slice z, nx per row, row y at y * nx; every sample is valid.
  const float* Power(int z) const { return _power.data() + Slot(z, kPowerSlots) * _sliceStride; }
  /// Inside bits of slice z: bit x of word x / 64 of row y; bits past nx are 0.
  const std::uint64_t* Bits(int z) const { return _bits.data() + Slot(z, kPowerSlots) * _bitsStride; }
  /// Samples of row y of slice z that hold colour sums and bone weights; all others are 0.
  const RowRange* AttributeRows(int z) const { return _attributeRows.data() + Slot(z, kAttributeSlots) * Rows(); }
  /// Colour sum channel c (0 red, 1 green, 2 blue, 3 summed power) of slice z, valid on AttributeRows.
  const float* ColorSum(int z, int c) const {
    return _color.data() + (Slot(z, kAttributeSlots) * 4 + static_cast<size_t>(c)) * _sliceStride;
  }
  /// Weight k (0 or 1) of the two strongest points of slice z, valid on AttributeRows.
  const float* Weight(int z, int k) const {
    return _weight.data() + (Slot(z, kAttributeSlots) * 2 + static_cast<size_t>(k)) * _sliceStride;
  }
  /// Point (bone) index k (0 or 1) belonging to Weight(z, k), valid on AttributeRows.
  const std::int32_t* Bone(int z, int k) const {
    return _bone.data() + (Slot(z, kAttributeSlots) * 2 + static_cast<size_t>(k)) * _sliceStride;
  }

  /// Bytes of scratch held.
  std::size_t ByteCount() const;

  /// A point's box of influence and what its rows need.
  struct PointSpan {
    int lo[3] = {0, 0, 0};  ///< lowest sample of the box per axis
    int hi[3] = {0, 0, 0};  ///< highest sample of the box per axis
    float c[3] = {0, 0, 0};
    float radius = 0.0f;
    float density = 0.0f;
    float rgb[3] = {0, 0, 0};
    std::int32_t index = 0;  ///< the point's position in the build's list
    bool trim = false;       ///< rows may be cut to the sphere (finite, moderate, positive radius)
    float trimRadius2 = 0;   ///< squared radius, widened beyond single-precision rounding
    float gridX = 0;         ///< centre x in sample units from sample 0
  };

 private:
  static size_t Slot(int z, int slots) { return static_cast<size_t>(z % slots); }
  size_t Rows() const { return static_cast<size_t>(_ny); }
  void NudgeAndMark(float* power, std::uint64_t* bits, RowRange* rows, const RowRange* stale) const;

  MetaballSampleGrid _grid;
  int _nx = 0, _ny = 0, _nz = 0, _words = 0;
  size_t _sliceStride = 0;  ///< floats per slice, padded
  size_t _bitsStride = 0;   ///< words per slice
  float _threshold = 0.0f;
  bool _withColor = false, _withSkin = false;
  bool _vector = false;
  std::vector<float> _coord[3];  ///< sample coordinates per axis, padded
  std::vector<PointSpan> _spans;
  std::vector<float> _power;
  std::vector<std::uint64_t> _bits;
  std::vector<float> _color;
  std::vector<float> _weight;
  std::vector<std::int32_t> _bone;
  std::vector<RowRange> _powerRows;      ///< valid power samples, per power slot and row
  std::vector<RowRange> _staleRows;      ///< the slot's previous ranges while a slice is summed
  std::vector<RowRange> _attributeRows;  ///< valid attribute samples, per attribute slot and row
};

}  // namespace sg
