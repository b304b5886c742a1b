// The build entry points around the field sampler: the cells are analysed into field points,
// a sampling box and one scene object per cell (a bone for trees), the grid spacing is fixed,
// and grids of more than MaxGridCellCount() cells are refused with a message.
#include "engine/core/EngineContext.h"
#include "engine/core/Instantiate.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Mesh.h"
#include "engine/math/Mathf.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/cells/MetaballCellClusterInterface.h"
#include "metaball/cells/MetaballCellObject.h"
#include "metaball/cells/SkinnedMetaballCell.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace sg {

MetaballBuilder& MetaballBuilder::Instance() { return EngineContext::Current().services.Get<MetaballBuilder>(); }

namespace {

using MetaballPointInfo = MetaballBuilder::MetaballPointInfo;

/// The sampling box while it grows. Minimum and maximum are kept as they are: a box stored
/// as centre and extents would move the untouched side by an ulp at every step, and an ulp
/// can shift the whole grid.
struct GrowingBox {
  Vector3 min{0.0f};  // starts as the single point at root's origin
  Vector3 max{0.0f};

  void Grow(const MetaballCell& c) {
    for (int k = 0; k < 3; ++k) {
      const float lo = c.modelPosition[k] - c.radius;
      const float hi = c.modelPosition[k] + c.radius;
      if (min[k] > lo) min[k] = lo;
      if (max[k] < hi) max[k] = hi;
    }
  }
  Bounds ToBounds() const {
    Bounds b;
    b.center = (min + max) * 0.5f;
    b.extents = (max - min) * 0.5f;
    return b;
  }
};

// The field points of a walk and the box that holds them.
struct PointCollector {
  GrowingBox box;
  std::vector<MetaballPointInfo> points;

  explicit PointCollector(int cellCount) { points.reserve(static_cast<size_t>(std::max(cellCount, 0))); }
  void Add(const MetaballCell& c) {
    box.Grow(c);
    MetaballPointInfo p;
    p.center = c.modelPosition;
    p.radius = c.radius;
    p.density = c.density;
    p.baseColor = c.baseColor;
    points.push_back(p);
  }
};

// The object of one cell: a clone of the template's whole object tree (every component with
// its fields, references inside the tree pointing into the clone) whose cell object is set up
// with the cell, or a new empty object when there is no template or it cannot be cloned (the
// clone logs why); named after the cell's tag.
SceneObject& MakeCellObject(const std::shared_ptr<MetaballCell>& cell, const MetaballCellObject* cellObjPrefab) {
  MetaballCellObject* clone = cellObjPrefab != nullptr ? Instantiate(*cellObjPrefab) : nullptr;
  if (clone != nullptr) clone->Setup(cell);
  SceneObject& object = clone != nullptr ? clone->gameObject() : SceneObject::Create();
  object.name = cell->tag.empty() ? "Bone" : cell->tag + "_Bone";
  object.generated = true;  // every build makes its cell objects anew
  return object;
}

void PlaceBelow(Transform& t, Transform& parent, const Vector3& localPosition, const Quaternion& localRotation) {
  t.SetParent(&parent, false);
  t.localPosition(localPosition);
  t.localRotation(localRotation);
  t.localScale(Vector3(1.0f));
}

// Automatic spacing: the edge of a cube whose volume is the box's divided by about
// quality x MaxGridCellCount() cells, in single precision (the exponent is the float nearest
// to one third; a cube root differs by an ulp on some boxes).
float AutoGridSpacing(const Vector3& size, float autoGridQuarity) {
  const float q = Mathf::Clamp01(autoGridQuarity);
  const int m = q >= 0.0f ? static_cast<int>(q * static_cast<float>(MetaballBuilder::MaxGridCellCount())) : 0;
  return powf(size.x * size.y * size.z / static_cast<float>(m), 0.33333334f);
}

// Grid cells of the box at spacing s: the product of the axis counts with their fractions
// dropped, in double precision so that no count wraps. An axis thinner than one spacing counts
// as one cell, since the sampler still spans its other two axes in full; a spacing that is not
// a positive finite number, or a count that is not a number, counts as infinitely many cells.
double GridCellCount(const Vector3& size, float s) {
  constexpr double kUnbounded = std::numeric_limits<double>::infinity();
  if (!(s > 0.0f) || !std::isfinite(s)) return kUnbounded;
  double count = 1.0;
  for (int k = 0; k < 3; ++k) {
    const float perAxis = size[k] / s;
    if (!(perAxis >= 0.0f)) return kUnbounded;
    count *= std::max(static_cast<double>(std::trunc(perAxis)), 1.0);
  }
  return count;
}

std::string TooManyCellsMessage(double count, double limit) {
  char digits[32];
  const auto written = std::to_chars(digits, digits + sizeof digits, static_cast<float>(count),
                                     std::chars_format::general, 7);
  return "Too many grid cells for building mesh (" + std::string(digits, written.ptr) + " > " +
         std::to_string(static_cast<long long>(limit)) + " ).\n" +
         "Make the area smaller or set larger (MetaballSeedBase.gridSize)";
}

// The positional settings of the entry points, in their order, as one definition.
MetaballBuildDef DefOf(float powerThreshold, float gridCellSize, const Vector3& uDir, const Vector3& vDir,
                       const Vector3& uvOffset, bool bReverse, const std::optional<Bounds>& fixedBounds,
                       bool bAutoGridSize, float autoGridQuarity, bool withColor) {
  return {.powerThreshold = powerThreshold,
          .gridCellSize = gridCellSize,
          .uDir = uDir,
          .vDir = vDir,
          .uvOffset = uvOffset,
          .bReverse = bReverse,
          .fixedBounds = fixedBounds,
          .bAutoGridSize = bAutoGridSize,
          .autoGridQuarity = autoGridQuarity,
          .withColor = withColor};
}

}  // namespace

Bounds MetaballBuilder::CollectCellPoints(const MetaballCellClusterInterface& cellCluster,
                                          std::vector<MetaballPointInfo>& ballPoints) {
  PointCollector collector(cellCluster.CellCount());
  cellCluster.DoForeachCell([&](const std::shared_ptr<MetaballCell>& c) { collector.Add(*c); });
  ballPoints = std::move(collector.points);
  return collector.box.ToBounds();
}

void MetaballBuilder::AnalyzeCellCluster(const MetaballCellClusterInterface& cellCluster, Transform& root,
                                         Bounds& bounds, std::vector<MetaballPointInfo>& ballPoints,
                                         const MetaballCellObject* cellObjPrefab) {
  PointCollector collector(cellCluster.CellCount());
  cellCluster.DoForeachCell([&](const std::shared_ptr<MetaballCell>& c) {
    SceneObject& object = MakeCellObject(c, cellObjPrefab);
    PlaceBelow(object.transform(), root, c->modelPosition, c->modelRotation);
    collector.Add(*c);
  });
  bounds = collector.box.ToBounds();
  ballPoints = std::move(collector.points);
}

void MetaballBuilder::AnalyzeCellClusterWithSkeleton(const SkinnedMetaballCell& rootCell, Transform& root,
                                                     Bounds& bounds, std::vector<Ref<Transform>>& bones,
                                                     std::vector<Matrix4x4>& bindPoses,
                                                     std::vector<MetaballPointInfo>& ballPoints,
                                                     const MetaballCellObject* cellObjPrefab) {
  const size_t n = static_cast<size_t>(std::max(rootCell.CellCount(), 0));
  PointCollector collector(rootCell.CellCount());
  std::vector<Ref<Transform>> tmpBones;
  std::vector<Matrix4x4> tmpBindPoses;
  tmpBones.reserve(n);
  tmpBindPoses.reserve(n);
  // Index of each visited cell, by identity; the pre-order walk visits a parent first.
  std::unordered_map<const SkinnedMetaballCell*, size_t> boneDictionary;
  boneDictionary.reserve(n);
  const Matrix4x4 rootToWorld = root.localToWorldMatrix();

  rootCell.DoForeachSkinnedCell([&](const std::shared_ptr<SkinnedMetaballCell>& c) {
    SceneObject& object = MakeCellObject(c, cellObjPrefab);
    Transform& bone = object.transform();

    // A bone sits at its parent cell's position, turned by its own cell's rotation, and hangs
    // below the parent's bone. The first cell of a walk started inside a tree has no bone
    // above it and is placed like a root.
    const std::shared_ptr<SkinnedMetaballCell> parent = c->parent.lock();
    const auto parentEntry = parent ? boneDictionary.find(parent.get()) : boneDictionary.end();
    if (parentEntry == boneDictionary.end()) {
      PlaceBelow(bone, root, Vector3(0.0f), c->modelRotation);
    } else {
      PlaceBelow(bone, root, parent->modelPosition, c->modelRotation);
      bone.SetParent(tmpBones[parentEntry->second].get(), true);
    }

    boneDictionary[c.get()] = tmpBones.size();
    tmpBones.emplace_back(&bone);
    tmpBindPoses.push_back(bone.worldToLocalMatrix() * rootToWorld);
    collector.Add(*c);
  });

  bounds = collector.box.ToBounds();
  bones = std::move(tmpBones);
  bindPoses = std::move(tmpBindPoses);
  ballPoints = std::move(collector.points);
}

std::string MetaballBuilder::CreateMeshFromPoints(std::span<const MetaballPointInfo> points, const Bounds& cellBounds,
                                                  const MetaballBuildDef& def, bool withSkin, Mesh& mesh) {
  const Bounds box = def.fixedBounds ? *def.fixedBounds : cellBounds;
  const Vector3 size = box.size();
  const float s = def.bAutoGridSize ? AutoGridSpacing(size, def.autoGridQuarity) : def.gridCellSize;
  const double cellCount = GridCellCount(size, s);
  const double limit = def.maxGridCellCount > 0.0 ? def.maxGridCellCount : MaxGridCellCount();
  if (cellCount > limit) return TooManyCellsMessage(cellCount, limit);
  // The definition's thread count and vertex budget hold for this build only.
  const int threads = _threadCount;
  _threadCount = def.threadCount;
  _vertexBudget = def.maxVertexCount > 0 ? def.maxVertexCount : MaxVertexCount();
  BuildMetaballMesh(mesh, box.center, box.extents, s, points, def.powerThreshold, def.bReverse, def.uDir, def.vDir,
                    def.uvOffset, withSkin, def.withColor);
  _threadCount = threads;
  _vertexBudget = MaxVertexCount();
  return {};
}

std::string MetaballBuilder::CreateMesh(const MetaballCellClusterInterface& rootCell, Transform& root,
                                        const MetaballBuildDef& def, std::shared_ptr<Mesh>& out_mesh,
                                        const MetaballCellObject* cellObjPrefab) {
  auto mesh = std::make_shared<Mesh>();
  Bounds box;
  std::vector<MetaballPointInfo> points;
  AnalyzeCellCluster(rootCell, root, box, points, cellObjPrefab);
  out_mesh = mesh;
  return CreateMeshFromPoints(points, box, def, false, *mesh);
}

std::string MetaballBuilder::CreateMeshWithSkeleton(const SkinnedMetaballCell& rootCell, Transform& root,
                                                    const MetaballBuildDef& def, std::shared_ptr<Mesh>& out_mesh,
                                                    std::vector<Ref<Transform>>& out_bones,
                                                    const MetaballCellObject* cellObjPrefab) {
  auto mesh = std::make_shared<Mesh>();
  Bounds box;
  std::vector<Ref<Transform>> bones;
  std::vector<Matrix4x4> bindPoses;
  std::vector<MetaballPointInfo> points;
  AnalyzeCellClusterWithSkeleton(rootCell, root, box, bones, bindPoses, points, cellObjPrefab);
  mesh->bindposes(std::move(bindPoses));  // also on failure
  out_mesh = mesh;
  out_bones = std::move(bones);
  return CreateMeshFromPoints(points, box, def, true, *mesh);
}

std::string MetaballBuilder::CreateMesh(const MetaballCellClusterInterface& rootCell, Transform& root,
                                        float powerThreshold, float gridCellSize, const Vector3& uDir,
                                        const Vector3& vDir, const Vector3& uvOffset, std::shared_ptr<Mesh>& out_mesh,
                                        const MetaballCellObject* cellObjPrefab, bool bReverse,
                                        const std::optional<Bounds>& fixedBounds, bool bAutoGridSize,
                                        float autoGridQuarity, bool withColor) {
  return CreateMesh(rootCell, root,
                    DefOf(powerThreshold, gridCellSize, uDir, vDir, uvOffset, bReverse, fixedBounds, bAutoGridSize,
                          autoGridQuarity, withColor),
                    out_mesh, cellObjPrefab);
}

std::string MetaballBuilder::CreateMeshWithSkeleton(const SkinnedMetaballCell& rootCell, Transform& root,
                                                    float powerThreshold, float gridCellSize, const Vector3& uDir,
                                                    const Vector3& vDir, const Vector3& uvOffset,
                                                    std::shared_ptr<Mesh>& out_mesh,
                                                    std::vector<Ref<Transform>>& out_bones,
                                                    const MetaballCellObject* cellObjPrefab, bool bReverse,
                                                    const std::optional<Bounds>& fixedBounds, bool bAutoGridSize,
                                                    float autoGridQuarity, bool withColor) {
  return CreateMeshWithSkeleton(rootCell, root,
                                DefOf(powerThreshold, gridCellSize, uDir, vDir, uvOffset, bReverse, fixedBounds,
                                      bAutoGridSize, autoGridQuarity, withColor),
                                out_mesh, out_bones, cellObjPrefab);
}

}  // namespace sg
