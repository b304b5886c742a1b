#pragma once
// The summed field of a metaball build, produced one z-slice at a time into a small ring of
// slices, so that a build keeps a few slices of scratch instead of whole-grid arrays. Every
// sample still sums its points in array order, exactly as a whole-grid pass would.
//
// Powers are summed for every sample a point reaches; each point's field values are kept for
// a slice. Colour sums and bone weights are read only at the two ends of edges that cross the
// threshold, so once the next slice's inside bits are known they are summed there alone, from
// the kept values.
//
// Two kinds of field share the summing (MetaballFieldSums): the ring a sweep reads
// (MetaballFieldSlices), and, for a build split over slabs, the slices at the slabs' ends summed
// once (MetaballSharedSlices): the first slab to need one sums it there, and every slab's ring
// reads it from there instead of summing it again, with the field values kept for its
// attributes.
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballMeshOptions.h"
#include "metaball/builder/MetaballSampleGrid.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace sg {

/// What both kinds of field slices share: the build's grid and points, and the summing of one
/// slice into a slot (powers, inside bits and the visits whose field values the attributes
/// read).
class MetaballFieldSums {
 public:
  /// Samples of one row that hold data, [lo, hi]; empty when lo > hi.
  struct RowRange {
    int lo = 1;
    int hi = 0;
    bool empty() const { return lo > hi; }
    bool Contains(int x) const { return x >= lo && x <= hi; }
  };

  /// Weights of the two strongest points at a sample, with their point (bone) indices.
  struct SampleBones {
    float weight0 = 0.0f, weight1 = 0.0f;
    std::int32_t bone0 = 0, bone1 = 0;
  };
  static_assert(sizeof(SampleBones) == 16);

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

  /// One point's samples of one row in one slice, in the order they were summed.
  struct RowVisit {
    std::int32_t span = 0;    ///< index into the build's spans
    std::int32_t y = 0;       ///< the row
    std::int32_t xa = 0;      ///< first sample
    std::int32_t xb = -1;     ///< last sample
    std::int32_t field = -1;  ///< where the samples' field values start, or -1 when not kept
  };

  /// Sum rows with the vector kernels where the CPU has them; the scalar loops give the same bits.
  bool useVectorKernel = true;

  int nx() const { return _nx; }
  int ny() const { return _ny; }
  /// Sample coordinates along axis a.
  const float* Coordinates(int a) const { return _coord[a].data(); }
  /// Position of sample (x, y, z).
  Vector3 SamplePosition(int x, int y, int z) const {
    return Vector3(_coord[0][static_cast<size_t>(x)], _coord[1][static_cast<size_t>(y)],
                   _coord[2][static_cast<size_t>(z)]);
  }
  /// 64-bit words of inside bits per row.
  int wordsPerRow() const { return _words; }

 protected:
  size_t Rows() const { return static_cast<size_t>(_ny); }
  void Layout(const MetaballSampleGrid& grid, std::span<const MetaballBuilder::MetaballPointInfo> points,
              float powerThreshold, const MetaballMeshOptions& options);
  /// Readies the kept visits and field values of slots slices.
  void KeepFields(size_t slots);
  /// The visits listed in field slot k.
  std::span<const RowVisit> Visits(size_t k) const { return {_visits[k].data(), _visitCount[k]}; }
  /// Sums every point into the powers of slice z in power slot slot (listing its visits and
  /// field values in field slot fieldSlot), then marks and nudges its inside samples.
  void SumSlice(int z, size_t slot, size_t fieldSlot);
  void NudgeAndMark(float* power, std::uint64_t* bits, RowRange* rows, const RowRange* stale) const;
  /// Bytes of heap scratch held by this part (the object itself aside).
  std::size_t SumsByteCount() const;

  MetaballSampleGrid _grid;
  int _nx = 0, _ny = 0, _nz = 0, _words = 0;
  size_t _sliceStride = 0;  ///< floats per slice, padded
  size_t _bitsStride = 0;   ///< words per slice
  size_t _fieldLimit = 0;   ///< field values kept per slice at most
  float _threshold = 0.0f;
  bool _withColor = false, _withSkin = false;
  [[maybe_unused]] bool _vector = false;  ///< the AVX2 kernels run (unused where there are none)
  bool _keepFields = false;      ///< field values are kept for the attributes
  std::vector<float> _coord[3];  ///< sample coordinates per axis, padded
  std::vector<PointSpan> _spans;
  /// Slices a span reaches: first to first + count (unsigned, so that one compare tells).
  struct SliceRange {
    std::uint32_t first = 0, count = 0;
  };
  std::vector<SliceRange> _spanSlices;  ///< per span
  std::vector<float> _power;            ///< per power slot
  std::vector<std::uint64_t> _bits;     ///< per power slot
  std::vector<std::vector<RowVisit>> _visits;  ///< per field slot
  std::vector<size_t> _visitCount;             ///< visits listed in each of them
  std::vector<std::vector<float>> _fields;     ///< single-point field values of the visits, likewise
  std::vector<RowRange> _powerRows;            ///< valid power samples, per power slot and row
  std::vector<RowRange> _staleRows;            ///< the slot's previous ranges while a slice is summed, per slot
};

/// The slices at the slabs' ends of a build split over slabs, each summed once by the first
/// slab to need it, while other slabs may sum others at the same time.
class MetaballSharedSlices : public MetaballFieldSums {
 public:
  /// Prepares the listed slices of a build, none summed yet. Keeps the memory (and the samples
  /// known to be 0) of an earlier build of as many slices.
  void Begin(const MetaballSampleGrid& grid, std::span<const MetaballBuilder::MetaballPointInfo> points,
             float powerThreshold, const MetaballMeshOptions& options, std::span<const int> slices);
  /// Holds slice z.
  bool Holds(int z) const {
    return z >= 0 && static_cast<size_t>(z) < _slotOf.size() && _slotOf[static_cast<size_t>(z)] >= 0;
  }
  /// Sums slice z unless that has been done: the first caller sums it, one that finds another
  /// summing it waits for that thread, which is running and waits for none.
  void SumSliceOnce(int z);
  /// Nudged powers and inside bits of slice z (summed), laid out as in MetaballFieldSlices.
  const float* Power(int z) const { return _power.data() + Slot(z) * _sliceStride; }
  const std::uint64_t* Bits(int z) const { return _bits.data() + Slot(z) * _bitsStride; }
  /// The visits of slice z and their kept field values.
  std::span<const RowVisit> SliceVisits(int z) const { return Visits(Slot(z)); }
  const float* SliceFields(int z) const { return _fields[Slot(z)].data(); }

  /// Bytes of heap scratch held (the object itself aside).
  std::size_t ByteCount() const;

 private:
  size_t Slot(int z) const { return static_cast<size_t>(_slotOf[static_cast<size_t>(z)]); }

  std::vector<std::int32_t> _slotOf;  ///< the slot of each slice, -1 for none
  /// Per slot: not summed, being summed or summed (see SumSliceOnce).
  std::unique_ptr<std::atomic<std::uint8_t>[]> _sliceStates;
  size_t _sliceStateCount = 0;  ///< states allocated (at least the slots in use)
};

/// The field slices a sweep reads: nudged powers, inside bits, colour sums and sample bone
/// weights of the few slices around it, in a ring.
class MetaballFieldSlices : public MetaballFieldSums {
 public:
  /// Slices of power and inside bits kept at once: z - 1 to z + 2 around a vertex sweep of z.
  static constexpr int kPowerSlots = 4;
  /// Slices of colour sums and bone weights kept at once: those of a vertex sweep, z and z + 1.
  static constexpr int kAttributeSlots = 2;
  /// Slices whose single-point field values are kept: the one summed and the one before.
  static constexpr int kFieldSlots = 2;
  /// Colour sums and bone weights are kept (see the shared sweep).
  static constexpr bool kAttributes = true;

  /// Prepares the slices of a build (colour sums and bone weights as options ask); keeps the
  /// memory of earlier builds.
  void Begin(const MetaballSampleGrid& grid, std::span<const MetaballBuilder::MetaballPointInfo> points,
             float powerThreshold, const MetaballMeshOptions& options);
  /// From now on ComputeSlice takes the slices that shared holds (of the same build, kept while
  /// this field reads them) instead of summing them here: the first of the fields sharing it
  /// to need a slice sums it there. Begin clears it.
  void Share(MetaballSharedSlices* shared) { _shared = shared; }
  /// Sums every point into the powers of slice z, then marks and nudges its inside samples.
  /// Slices are produced in increasing z; slice z overwrites slice z - kPowerSlots.
  void ComputeSlice(int z);
  /// Colour sums and bone weights of slice z at every sample that ends an edge crossing the
  /// threshold. Needs the inside bits of slices z - 1 to z + 1, so it follows ComputeSlice(z + 1)
  /// (or ComputeSlice(z) for the last slice); overwrites the attributes of slice z - kAttributeSlots.
  /// With onlyEdgesBelow, only at the ends of the z edges from slice z - 1 (all that a sweep of
  /// slice z - 1 reads there), and slice z + 1 is not read.
  void ComputeSliceAttributes(int z, bool onlyEdgesBelow = false);

  /// Nudged powers of slice z, nx per row, row y at y * nx; every sample is valid.
  const float* Power(int z) const { return _ringPower[Slot(z, kPowerSlots)]; }
  /// Inside bits of slice z: bit x of word x / 64 of row y; bits past nx are 0.
  const std::uint64_t* Bits(int z) const { return _ringBits[Slot(z, kPowerSlots)]; }
  /// Colour sums of slice z, one (red, green, blue, summed power) record per sample, valid
  /// at the ends of crossing edges.
  const float* ColorSums(int z) const { return _color.data() + Slot(z, kAttributeSlots) * _sliceStride * 4; }
  /// The two strongest points of each sample of slice z, valid like ColorSums.
  const SampleBones* Bones(int z) const { return _bones.data() + Slot(z, kAttributeSlots) * _sliceStride; }

  /// Bytes of heap scratch held (the object itself aside).
  std::size_t ByteCount() const;

 private:
  static size_t Slot(int z, int slots) { return static_cast<size_t>(z % slots); }
  /// Reads slice z from the shared field instead of summing it.
  void UseSharedSlice(int z);
  /// Adds the positive fields of the visits at the crossing ends of their rows (values from
  /// fields, or computed again where a visit's are not kept).
  template <bool kColor, bool kBones>
  void AddAtEnds(std::span<const RowVisit> visits, const float* fields, float zc, float* color,
                 SampleBones* bones) const;

  /// Per field slot, the visits and field values its slice's attributes read: this field's own,
  /// or a shared field's for a borrowed slice.
  std::span<const RowVisit> _slotVisits[kFieldSlots] = {};
  const float* _slotFields[kFieldSlots] = {};
  /// Where the slice in each power slot lies: the slot, or a shared field's slice.
  const float* _ringPower[kPowerSlots] = {};
  const std::uint64_t* _ringBits[kPowerSlots] = {};
  MetaballSharedSlices* _shared = nullptr;
  std::vector<std::uint64_t> _ends;  ///< samples of one slice that end a crossing edge
  std::vector<float> _color;         ///< four floats per sample
  std::vector<SampleBones> _bones;
};

}  // namespace sg
