/*
 * Turns a cell description into a metaball mesh file for the command line's build subcommand.
 * Register binds the options to the command's members, and once they are parsed Run drives the
 * work: MakeMesh checks the options, loads the cells into a CellSet, builds through the shared
 * MetaballBuilder and hands back the mesh, which Run writes. The skin flag picks one of two paths
 * all the way through: a flat cluster and plain mesh, or a cell tree, bones and a skeleton. Errors
 * travel as returned strings, where an empty one means success, so each step must be checked
 * before its results are used.
 */
#include "app/metaball/BuildCommand.h"

#include "app/metaball/NumberList.h"
#include "app/metaball/RunTimer.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/graphics/Mesh.h"
#include "engine/math/Rotation.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/cells/MetaballCellCluster.h"
#include "metaball/cells/PositionTextError.h"
#include "metaball/cells/SkinnedMetaballCell.h"
#include "metaball/io/CellsFile.h"
#include "metaball/io/InputText.h"
#include "metaball/io/MeshFileWriter.h"
#include "metaball/io/PositionsFile.h"
#include "metaball/io/SkeletonFromBones.h"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>

namespace sg {
namespace {

// The cells of one build: a flat cluster, or the root of a tree for a skinned build.
struct CellSet {
  // Filled only without --skin; a skinned build leaves it empty.
  MetaballCellCluster cluster;
  // Stays null without --skin. Once loading is done, this pointer is what keeps the tree alive for
  // the builder.
  std::shared_ptr<SkinnedMetaballCell> root;
};

// Seeds never reject a cell (minimum distance 0), so neither does the tool.
std::string CellsFromFile(const std::string& path, bool skin, CellSet& set) {
  const Result<std::vector<CellsFile::Cell>> read = CellsFile::Read(path);
  if (read.HasError()) return read.GetError();
  const std::vector<CellsFile::Cell>& cells = read.Get();
  if (!skin) {
    for (const CellsFile::Cell& c : cells) {
      auto cell = set.cluster.AddCell(c.position, 0.0f, c.radius, Color{c.color.x, c.color.y, c.color.z, 1.0f}, c.tag);
      cell->density = c.density;
    }
    return {};
  }
  if (cells.empty()) return fmt::format("{}: --skin needs at least one cell (the root)", path);
  std::vector<std::shared_ptr<SkinnedMetaballCell>> tree(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    const CellsFile::Cell& c = cells[i];
    // The parent of cells[0] is not looked at: the first cell becomes the root whatever it says.
    if (i > 0 && c.parent < 0) {
      return fmt::format("{}: cells[{}]: has no parent, but --skin needs one tree with cells[0] as its only root", path, i);
    }
    if (i == 0) {
      tree[0] = SkinnedMetaballCell::Create();
      tree[0]->modelPosition = c.position;
      tree[0]->radius = c.radius;
      tree[0]->CalcRotation();
    } else {
      // The parent's entry must already be filled, so a parent has to stand before its children in
      // the list. With parents -1, 0, 0, 2 the last cell hangs below the third one.
      tree[i] = tree[static_cast<size_t>(c.parent)]->AddChild(c.position, c.radius, 0.0f);
    }
    tree[i]->density = c.density;
    tree[i]->baseColor = c.color;
    tree[i]->tag = c.tag;
  }
  set.root = tree[0];
  return {};
}

// A positions text holds no radii, densities or colours, so the one radius given applies to every
// cell. Errors from reading the file are returned as they come; those about its content get the
// path put in front.
std::string CellsFromPositions(const std::string& path, bool skin, float radius, CellSet& set) {
  const Result<std::string> read = InputText::Read(path);
  if (read.HasError()) return read.GetError();
  const std::string& text = read.Get();
  if (const Result<void> strict = PositionsFile::Check(text); strict.HasError())
    return fmt::format("{}: {}", path, strict.GetError());
  // The parsers report bad text by throwing; it is turned into a message here to fit the string
  // convention of the callers. Other exception types pass through.
  try {
    if (skin) {
      set.root = SkinnedMetaballCell::ConstructFromString(text, radius);
    } else {
      set.cluster.BaseRadius(radius);
      set.cluster.ReadPositionsString(text);
    }
  } catch (const PositionTextError& e) {
    return fmt::format("{}: {}", path, e.what());
  }
  return {};
}

// A plain mesh straight from the cells' points: no scene, no objects.
std::string BuildPlain(const MetaballCellCluster& cluster, const MetaballBuildDef& def, int runs,
                       std::shared_ptr<Mesh>& mesh, std::vector<double>& timings) {
  MetaballBuilder& builder = MetaballBuilder::Instance();
  std::vector<MetaballBuilder::MetaballPointInfo> points;
  std::string message;
  const auto build = [&] {
    // A fresh mesh for each run, so that no run adds to an earlier result; the caller receives the
    // mesh and the message of the last one. Collecting the points is part of the measured time.
    mesh = std::make_shared<Mesh>();
    const Bounds cellBounds = MetaballBuilder::CollectCellPoints(cluster, points);
    message = builder.CreateMeshFromPoints(points, cellBounds, def, false, *mesh);
  };
  timings = RunTimer::Time(runs, build);
  return message;
}

// A skinned mesh with one bone per cell: the builder places the bones below a root that
// stands for the mesh's model space, in a world of their own.
std::string BuildSkinned(const SkinnedMetaballCell& tree, const MetaballBuildDef& def, int runs,
                         std::shared_ptr<Mesh>& mesh, MeshSkeleton& skeleton, std::vector<double>& timings) {
  World world;
  // Makes this world the current one until the function returns. The bones die with it, so
  // whatever the caller needs from them must be copied out before that.
  World::Scope scope(world);
  Transform& root = world.CreateObject("BoneRoot").transform();
  MetaballBuilder& builder = MetaballBuilder::Instance();
  std::vector<Ref<Transform>> bones;
  std::string message;
  const auto build = [&] { message = builder.CreateMeshWithSkeleton(tree, root, def, mesh, bones); };
  // Each run makes its own bones: the previous run's go first, outside the timing.
  const auto clear = [&] {
    // The references are dropped before their objects are destroyed. The loop relies on immediate
    // destruction: the child count has to fall at every step for it to end.
    bones.clear();
    while (root.childCount() > 0) world.DestroyImmediate(&root.GetChild(root.childCount() - 1)->gameObject());
  };
  timings = RunTimer::Time(runs, build, clear);
  // The last run's bones are still in place here, because clearing comes before a run and not
  // after it. Their order is kept, so that bone k of the skeleton is bone k of the builder's list.
  if (message.empty()) {
    std::vector<Transform*> transforms(bones.size());
    for (size_t k = 0; k < bones.size(); ++k) transforms[k] = bones[k].get();
    skeleton = SkeletonFromBones(transforms);
  }
  return message;
}

}  // namespace

// The options write straight into this object's members, so it must outlive the parsing. Defaults
// shown in the help are the members' values at the time of this call.
CLI::App* BuildCommand::Register(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand("build", "Build a metaball mesh from cells and write it (.obj .ply .glb .gltf .json)");
  cmd->add_option("CELLS", cells, "Cells: a JSON file (.json) or a positions text \"(x, y, z);(x, y, z)\" with --radius")
      ->required();
  cmd->add_option("-o,--output", output, "Output mesh file; the extension picks the format")->required();
  auto* gridOption = cmd->add_option("--grid", grid, "Grid spacing in model units")->capture_default_str();
  cmd->add_option("--auto", autoQuality, "Derive the grid spacing from a quality between 0 and 1")->excludes(gridOption);
  cmd->add_option("--threshold", threshold, "Field value at which the surface lies")->capture_default_str();
  cmd->add_flag("--reverse", reverse, "Build the surface facing inwards");
  cmd->add_flag("--no-color", noColor, "Leave the vertex colours out");
  cmd->add_flag("--skin", skin, "Treat the cells as a tree (\"parent\") and make a skinned mesh, one bone per cell");
  cmd->add_option("--fixed-bounds", fixedBounds, "Sampling box CX,CY,CZ,SX,SY,SZ (centre and size) instead of the cells' box");
  cmd->add_option("--uv-guide", uvGuide,
                  "Texture projection X,Y,Z,RX,RY,RZ,US,VS: guide position, Euler angles in degrees, "
                  "model units per unit of u and of v");
  cmd->add_option("--radius", radius, "Radius of every cell of a positions text");
  cmd->add_option("--repeat", repeat, "Run the builder N times and print its timing")
      ->check(CLI::Range(1, RunTimer::kMaxRuns));
  cmd->add_option("--max-cells", maxCells, "Allow up to N grid cells for this build (for big exports)")
      ->check(CLI::PositiveNumber);
  return cmd;
}

std::string BuildCommand::Run() const {
  // Checked first, so that a mistyped extension fails before a build that may take long.
  if (!MeshFileWriter::FormatOf(output)) {
    return fmt::format("{}: unknown output format (use one of {})", output, MeshFileWriter::KnownExtensions());
  }
  std::shared_ptr<Mesh> mesh;
  MeshSkeleton skeleton;
  std::vector<double> timings;
  // The skeleton is filled only for a skinned build, which is why the writer gets a null pointer
  // otherwise.
  if (std::string message = MakeMesh(mesh, skeleton, timings); !message.empty()) return message;
  if (const Result<void> written = MeshFileWriter::Write(output, *mesh, skin ? &skeleton : nullptr);
      written.HasError()) {
    return written.GetError();
  }
  // Timings are collected even for a single run but printed only when --repeat was given, and only
  // after the file was written.
  if (repeat) std::printf("%s\n", RunTimer::Report(timings).c_str());
  return {};
}

std::string BuildCommand::MakeMesh(std::shared_ptr<Mesh>& mesh, MeshSkeleton& skeleton, std::vector<double>& timings) const {
  // A spacing beyond a million units would let the sampling box overflow the float range.
  constexpr float kMaxGrid = 1.0e6f;
  // The negated form also refuses a spacing that is not a number. With --auto the fixed spacing is
  // not checked.
  if (!autoQuality && !(grid > 0.0f && grid <= kMaxGrid))
    return fmt::format("--grid must be positive and at most {}, not {}", kMaxGrid, grid);
  // The quality must leave at least one grid cell: the spacing is (volume / (q * 1e6)) ^ (1/3);
  // above 1 it would ask for more cells than the builder allows.
  if (autoQuality && !(*autoQuality * 1.0e6f >= 1.0f && *autoQuality <= 1.0f)) {
    // For example, a box of volume 8 at quality 1 gives (8 / 1000000) ^ (1/3) = 0.02 as the
    // spacing, and at quality 0.001 it gives 0.2.
    return fmt::format("--auto must be a quality from 0.000001 to 1, not {}", *autoQuality);
  }
  if (!std::isfinite(threshold)) return "--threshold must be a finite number";
  std::optional<Bounds> bounds;
  if (!fixedBounds.empty()) {
    const Result<std::vector<float>> numbers = NumberList::Parse(fixedBounds, 6, "--fixed-bounds");
    if (numbers.HasError()) return numbers.GetError();
    const std::vector<float>& v = numbers.Get();
    // A size of 0 passes. The values 0,0,0,4,2,4 describe a box from (-2, -1, -2) to (2, 1, 2).
    if (v[3] < 0.0f || v[4] < 0.0f || v[5] < 0.0f) return "--fixed-bounds: the size must not be negative";
    bounds = Bounds(Vector3(v[0], v[1], v[2]), Vector3(v[3], v[4], v[5]));
  }
  // Without a guide: u along x, v along y, no offset.
  Vector3 uDir(1.0f, 0.0f, 0.0f), vDir(0.0f, 1.0f, 0.0f), uvOffset(0.0f);
  if (!uvGuide.empty()) {
    const Result<std::vector<float>> numbers = NumberList::Parse(uvGuide, 8, "--uv-guide");
    if (numbers.HasError()) return numbers.GetError();
    const std::vector<float>& v = numbers.Get();
    const Quaternion turn = Rot::Euler(v[3], v[4], v[5]);
    // Dividing by the scale turns model units per unit of u into u per model unit: with US = 2 the
    // direction has length 0.5, so 2 model units along it advance u by 1. The floor of 0.001 keeps
    // a zero or negative scale from dividing by zero or flipping the texture.
    uDir = Rot::Rotate(turn, Vector3(1.0f, 0.0f, 0.0f)) / std::max(v[6], 0.001f);
    vDir = Rot::Rotate(turn, Vector3(0.0f, 1.0f, 0.0f)) / std::max(v[7], 0.001f);
    // Negated so that adding the offset to a point measures it from the guide's position.
    uvOffset = -Vector3(v[0], v[1], v[2]);
  }

  CellSet set;
  // The extension alone decides: any input not recognised as JSON is read as a positions text.
  // This check for a missing radius must stay ahead of the dereference below.
  const bool json = MeshFileWriter::FormatOf(cells) == MeshFileWriter::Format::Json;
  if (!json && !radius) return fmt::format("{}: a positions text needs --radius (or give a cells .json file)", cells);
  // A radius given along with a JSON file is still validated, though the cells then use their own
  // radii.
  if (radius && !(*radius >= 0.0f && std::isfinite(*radius)))
    return fmt::format("--radius must be a finite number of 0 or more, not {}", *radius);
  std::string message = json ? CellsFromFile(cells, skin, set) : CellsFromPositions(cells, skin, *radius, set);
  if (!message.empty()) return message;

  MetaballBuildDef def;
  def.powerThreshold = threshold;
  def.gridCellSize = grid;
  def.uDir = uDir;
  def.vDir = vDir;
  def.uvOffset = uvOffset;
  def.bReverse = reverse;
  def.fixedBounds = bounds;
  def.bAutoGridSize = autoQuality.has_value();
  // Without --auto the definition keeps its own default quality.
  def.autoGridQuarity = autoQuality.value_or(def.autoGridQuarity);
  def.withColor = !noColor;
  def.threadCount = MetaballBuilder::Instance().threadCount();
  // 0 stands for an option that was not given; the option itself accepts only positive numbers, so
  // the two cannot be confused.
  def.maxGridCellCount = maxCells.value_or(0.0);
  const int runs = repeat.value_or(1);
  message = skin ? BuildSkinned(*set.root, def, runs, mesh, skeleton, timings)
                 : BuildPlain(set.cluster, def, runs, mesh, timings);
  if (!message.empty()) {
    // The builder's message has two lines; the tool reports one.
    for (char& c : message) c = c == '\n' ? ' ' : c;
    return message + " (--grid, --auto or --max-cells here)";
  }

  if (!skin) mesh->RecalculateBounds();
  return {};
}

}  // namespace sg
