#pragma once
// A mesh producer whose field is stored rather than computed: one power per sample of a
// regular grid over fixedBounds, in the component's model space. The grid is built lazily
// before the first mesh; derived components write the powers.
#include "engine/core/Object.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/model/ImplicitSurfaceMeshCreaterBase.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

namespace sg {

class MeshCollider;

class MeshFilter;

/// Stored-field surface: position, power and border mask per sample, and the mesh made from them.
class ImplicitSurface : public ImplicitSurfaceMeshCreaterBase {
 public:
  Ref<sg::MeshFilter> meshFilter;  ///< shows the mesh; must be set before CreateMesh
  Ref<MeshCollider> meshCollider;  ///< optional; receives every new mesh as its collision shape

  /// meshFilter; when unset, the mesh filter on this object, which is then stored.
  sg::MeshFilter* MeshFilter();
  /// The filter's shared mesh.
  MeshPtr Mesh() const override;
  void Mesh(MeshPtr mesh) override;

  /// Lays the grid over fixedBounds with the current spacing (gridSize, or derived from
  /// autoGridQuarity), zeroes the map and calls InitializePowerMap. A grid of more than
  /// the builder's grid-cell limit in samples, or no positive finite spacing, is refused with
  /// one error line: the maps stay as they were. True when the maps were rebuilt.
  bool ResetMaps();
  /// Sets every power to 0; derived surfaces fill the fresh map here.
  virtual void InitializePowerMap();
  /// Builds the maps when they are still dirty, then a new mesh from them for meshFilter.
  /// The extraction raises inside powers within 0.001 of the threshold in the map itself.
  void CreateMesh() override;

  /// Model-space position of every sample; sample (x, y, z) is x + CountX() * (y + CountY() * z).
  std::span<const Vector3> PositionMap() const { return _positionMap; }
  /// Power of every sample.
  std::span<const float> PowerMap() const { return _powerMap; }
  /// 1 for inner samples, 0 for samples on the outer layer of the grid.
  std::span<const float> PowerMapMask() const { return _powerMapMask; }
  int CountX() const { return _countX; }
  int CountY() const { return _countY; }
  int CountZ() const { return _countZ; }
  /// True until the maps are first built.
  bool MapsDirty() const { return _bMapsDirty; }

  std::string TypeName() const override { return "ImplicitSurface"; }
  void VisitFields(FieldVisitor& v) override;

 protected:
  /// Called right before every extraction, once the maps are built.
  virtual void BeforeExtraction() {}
  /// Derived surfaces that note every power they change (NoteChangedSample) let the next
  /// extraction mesh again only the part of the grid around them; the mesh is the same
  /// either way.
  void TrackChanges() { _tracked = true; }
  /// With tracked changes and the threshold of the last extraction, the box of samples changed
  /// since (lo > hi when none): every other sample is as that extraction's nudge left it.
  /// False when any sample may be new to the nudge.
  bool ChangedSamples(MetaballBuilder::ChangedSamples& box) const {
    box = _changed;
    return _tracked && _changesKnown &&
           std::bit_cast<std::uint32_t>(powerThreshold) == std::bit_cast<std::uint32_t>(_extractedThreshold);
  }
  /// Notes a change of sample (x, y, z).
  void NoteChangedSample(const int at[3]) {
    for (int a = 0; a < 3; ++a) {
      _changed.lo[a] = std::min(_changed.lo[a], at[a]);
      _changed.hi[a] = std::max(_changed.hi[a], at[a]);
    }
  }
  /// Notes a change of sample i.
  void NoteChangedSample(std::size_t i) {
    const std::size_t nx = static_cast<std::size_t>(_countX), ny = static_cast<std::size_t>(_countY);
    const std::size_t row = i / nx, z = row / ny;
    const int at[3] = {static_cast<int>(i - row * nx), static_cast<int>(row - z * ny), static_cast<int>(z)};
    NoteChangedSample(at);
  }

  std::vector<Vector3> _positionMap;
  /// The samples' coordinates along x, y and z: sample (x, y, z) lies at (x's, y's, z's).
  std::vector<float> _gridCoordinates[3];
  std::vector<float> _powerMap;
  std::vector<float> _powerMapMask;
  int _countX = 0, _countY = 0, _countZ = 0;
  bool _bMapsDirty = true;

 private:
  /// The surface's own builder, whose kept slabs are this map's alone (thread count: the
  /// shared builder's).
  MetaballBuilder _builder;
  bool _tracked = false;                        ///< a derived surface notes its changes
  std::weak_ptr<sg::Mesh> _madeMesh;            ///< the mesh the last new build made, refilled by updates
  bool _changesKnown = false;                   ///< since the last extraction, in _changed
  MetaballBuilder::ChangedSamples _changed = kNoChange;  ///< samples changed since the last extraction
  static constexpr MetaballBuilder::ChangedSamples kNoChange{{1 << 30, 1 << 30, 1 << 30}, {-1, -1, -1}};
  float _extractedThreshold = 0.0f;             ///< powerThreshold of the last extraction
  MetaballBuilder::MapRevision _revision;       ///< of the maps the last extraction read
};

}  // namespace sg
