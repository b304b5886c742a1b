#include "metaball/io/CellsMeshBuild.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/graphics/Mesh.h"
#include "engine/math/Rotation.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/io/SkeletonFromBones.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sg {
namespace {

// A plain mesh straight from the cells' points: no scene, no objects.
std::string BuildPlain(const MetaballCellCluster& cluster, const MetaballBuildDef& def,
                       const CellsMeshBuild::Repeater& repeat, CellsMeshBuild::Output& output) {
  MetaballBuilder& builder = MetaballBuilder::Instance();
  std::vector<MetaballBuilder::MetaballPointInfo> points;
  std::string message;
  const auto build = [&] {
    output.mesh = std::make_shared<Mesh>();
    const Bounds cellBounds = MetaballBuilder::CollectCellPoints(cluster, points);
    message = builder.CreateMeshFromPoints(points, cellBounds, def, false, *output.mesh);
  };
  repeat(build, [] {});
  return message;
}

// A skinned mesh with one bone per cell: the builder places the bones below a root that
// stands for the mesh's model space, in a world of their own.
std::string BuildSkinned(const SkinnedMetaballCell& tree, const MetaballBuildDef& def,
                         const CellsMeshBuild::Repeater& repeat, CellsMeshBuild::Output& output) {
  World world;
  World::Scope scope(world);
  Transform& root = world.CreateObject("BoneRoot").transform();
  MetaballBuilder& builder = MetaballBuilder::Instance();
  std::vector<Ref<Transform>> bones;
  std::string message;
  const auto build = [&] { message = builder.CreateMeshWithSkeleton(tree, root, def, output.mesh, bones); };
  // Each run makes its own bones: the previous run's go first, outside the timing.
  const auto clear = [&] {
    bones.clear();
    while (root.childCount() > 0) world.DestroyImmediate(&root.GetChild(root.childCount() - 1)->gameObject());
  };
  repeat(build, clear);
  if (message.empty()) {
    std::vector<Transform*> transforms(bones.size());
    for (size_t k = 0; k < bones.size(); ++k) transforms[k] = bones[k].get();
    output.skeleton = SkeletonFromBones(transforms);
  }
  return message;
}

}  // namespace

Result<void> CellsMeshBuild::FromList(const std::vector<CellsFile::Cell>& list, bool skin, const std::string& source,
                                      Cells& cells) {
  // Seeds never reject a cell (minimum distance 0), so neither does a build.
  if (!skin) {
    for (const CellsFile::Cell& c : list) {
      auto cell =
          cells.cluster.AddCell(c.position, 0.0f, c.radius, Color{c.color.x, c.color.y, c.color.z, 1.0f}, c.tag);
      cell->density = c.density;
    }
    return {};
  }
  if (list.empty()) return Failure{fmt::format("{}: --skin needs at least one cell (the root)", source)};
  std::vector<std::shared_ptr<SkinnedMetaballCell>> tree(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const CellsFile::Cell& c = list[i];
    if (i > 0 && c.parent < 0) {
      return Failure{fmt::format(
          "{}: cells[{}]: has no parent, but --skin needs one tree with cells[0] as its only root", source, i)};
    }
    if (i > 0 && static_cast<size_t>(c.parent) >= i) {
      return Failure{fmt::format("{}: cells[{}]: parent {} is not an earlier cell", source, i, c.parent)};
    }
    if (i == 0) {
      tree[0] = SkinnedMetaballCell::Create();
      tree[0]->modelPosition = c.position;
      tree[0]->radius = c.radius;
      tree[0]->CalcRotation();
    } else {
      tree[i] = tree[static_cast<size_t>(c.parent)]->AddChild(c.position, c.radius, 0.0f);
    }
    tree[i]->density = c.density;
    tree[i]->baseColor = c.color;
    tree[i]->tag = c.tag;
  }
  cells.root = tree[0];
  return {};
}

Result<void> CellsMeshBuild::Build(const Cells& cells, const Options& options, Output& output, const Repeater& repeat) {
  // A spacing beyond a million units would let the sampling box overflow the float range.
  constexpr float kMaxGrid = 1.0e6f;
  if (!options.autoQuality && !(options.grid > 0.0f && options.grid <= kMaxGrid))
    return Failure{fmt::format("--grid must be positive and at most {}, not {}", kMaxGrid, options.grid)};
  // The quality must leave at least one grid cell: the spacing is (volume / (q * 1e6)) ^ (1/3);
  // above 1 it would ask for more cells than the builder allows.
  if (options.autoQuality && !(*options.autoQuality * 1.0e6f >= 1.0f && *options.autoQuality <= 1.0f)) {
    return Failure{fmt::format("--auto must be a quality from 0.000001 to 1, not {}", *options.autoQuality)};
  }
  if (!std::isfinite(options.threshold)) return Failure{"--threshold must be a finite number"};
  if (options.maxCells && !(*options.maxCells > 0.0))
    return Failure{fmt::format("--max-cells must be positive, not {}", *options.maxCells)};
  // The budget counts vertex indices of 32 bits in the builder; two keep at least one vertex.
  constexpr double kMaxVertices = std::numeric_limits<int>::max();
  if (options.maxVertices && !(*options.maxVertices >= 2.0 && *options.maxVertices <= kMaxVertices))
    return Failure{fmt::format("--max-vertices must be from 2 to {}, not {}", kMaxVertices, *options.maxVertices)};
  std::optional<Bounds> bounds;
  if (options.fixedBounds) {
    const std::array<float, 6>& v = *options.fixedBounds;
    for (float x : v)
      if (!std::isfinite(x)) return Failure{"--fixed-bounds needs finite numbers"};
    if (v[3] < 0.0f || v[4] < 0.0f || v[5] < 0.0f) return Failure{"--fixed-bounds: the size must not be negative"};
    bounds = Bounds(Vector3(v[0], v[1], v[2]), Vector3(v[3], v[4], v[5]));
  }

  MetaballBuildDef def;
  // The guide of the builder's default projection (u along x, v along y, no offset) gives its
  // very numbers: an identity turn is skipped and the offset is a difference from +0.
  if (options.uvGuide) {
    const std::array<float, 8>& v = *options.uvGuide;
    for (float x : v)
      if (!std::isfinite(x)) return Failure{"--uv-guide needs finite numbers"};
    Vector3 u(1.0f, 0.0f, 0.0f), w(0.0f, 1.0f, 0.0f);
    if (v[3] != 0.0f || v[4] != 0.0f || v[5] != 0.0f) {
      const Quaternion turn = Rot::Euler(v[3], v[4], v[5]);
      u = Rot::Rotate(turn, u);
      w = Rot::Rotate(turn, w);
    }
    def.uDir = u / std::max(v[6], 0.001f);
    def.vDir = w / std::max(v[7], 0.001f);
    def.uvOffset = Vector3(0.0f) - Vector3(v[0], v[1], v[2]);
  }
  def.powerThreshold = options.threshold;
  def.gridCellSize = options.grid;
  def.bReverse = options.reverse;
  def.fixedBounds = bounds;
  def.bAutoGridSize = options.autoQuality.has_value();
  def.autoGridQuarity = options.autoQuality.value_or(def.autoGridQuarity);
  def.withColor = !options.noColor;
  def.threadCount = MetaballBuilder::Instance().threadCount();
  def.maxGridCellCount = options.maxCells.value_or(0.0);
  def.maxVertexCount = options.maxVertices ? static_cast<int>(*options.maxVertices) : MetaballBuilder::MaxVertexCount();

  const Repeater once = [](const std::function<void()>& build, const std::function<void()>& clear) {
    clear();
    build();
  };
  const Repeater& run = repeat ? repeat : once;
  output = {};
  std::string message;
  if (options.skin) {
    if (!cells.root) return Failure{"--skin needs a cell tree"};
    message = BuildSkinned(*cells.root, def, run, output);
  } else {
    message = BuildPlain(cells.cluster, def, run, output);
  }
  if (!message.empty()) {
    // The builder's message has two lines; a build reports one.
    std::replace(message.begin(), message.end(), '\n', ' ');
    return Failure{message + " (--grid, --auto or --max-cells here)"};
  }
  if (MetaballBuilder::ReachedBudget(output.mesh->vertices().size(), def.maxVertexCount)) {
    if (!options.allowCut) {
      return Failure{fmt::format(
          "the surface needs more than {} vertices, the budget of a build, and would be cut short with holes: "
          "raise it with --max-vertices N (or keep the cut mesh with --allow-cut)",
          def.maxVertexCount)};
    }
    output.cut = true;
    output.warning =
        fmt::format("warning: the surface reached the vertex budget of {} and was cut short: the mesh has holes",
                    def.maxVertexCount);
  } else if (output.mesh->vertices().empty()) {
    output.warning = EmptyWarning();
  }
  if (!options.skin) output.mesh->RecalculateBounds();
  return {};
}

const char* CellsMeshBuild::EmptyWarning() {
  return "warning: the surface is empty (no part of the field reaches the threshold); the file holds no triangles";
}

}  // namespace sg
