#include "app/metaball/SculptCommand.h"

#include "app/metaball/RunTimer.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/math/Rotation.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/io/CellsMeshBuild.h"
#include "metaball/io/MeshFileWriter.h"
#include "metaball/io/StrokesFile.h"
#include "metaball/model/IncrementalModeling.h"

#include <fmt/format.h>

#include <cstdio>

namespace sg {

CLI::App* SculptCommand::Register(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand("sculpt", "Draw sphere and box strokes into a grid surface and write its mesh");
  cmd->add_option("STROKES", strokes, "Strokes JSON file: {\"surface\":{...}, \"strokes\":[...]}")->required();
  cmd->add_option("-o,--output", output, "Output mesh file; the extension picks the format")->required();
  cmd->add_option("--repeat", repeat, "Run the sculpting N times and print its timing")
      ->check(CLI::Range(1, RunTimer::kMaxRuns));
  return cmd;
}

std::string SculptCommand::Run() const {
  if (!MeshFileWriter::FormatOf(output)) {
    return fmt::format("{}: unknown output format (use one of {})", output, MeshFileWriter::KnownExtensions());
  }
  const Result<StrokesFile::Contents> read = StrokesFile::Read(strokes);
  if (read.HasError()) return read.GetError();
  const StrokesFile::Surface& surface = read.Get().surface;
  const std::vector<StrokesFile::Stroke>& list = read.Get().strokes;

  // The surface sits at the origin, so its model space is the strokes' space; every stroke
  // goes through AddSphere or AddBox, which draws it and rebuilds the mesh, as in a scene.
  World world;
  World::Scope scope(world);
  SceneObject* surfaceObject = nullptr;
  IncrementalModeling* model = nullptr;
  Transform& brush = world.CreateObject("Brush").transform();
  // Progress on standard error only for long lists, about every tenth of the way.
  const size_t progressStep = list.size() >= 50 ? list.size() / 10 : 0;
  const auto fresh = [&] {
    if (surfaceObject != nullptr) world.DestroyImmediate(surfaceObject);
    surfaceObject = &world.CreateObject("Surface");
    model = &surfaceObject->AddComponent<IncrementalModeling>();
    model->meshFilter = &surfaceObject->AddComponent<MeshFilter>();
    model->fixedBounds = Bounds(surface.center, surface.size);
    model->gridSize = surface.gridSize;
    model->powerThreshold = surface.threshold;
    model->bReverse = surface.reverse;
  };
  const auto sculpt = [&] {
    model->CreateMesh();  // an empty list still gives the (empty) surface's mesh
    for (size_t i = 0; i < list.size(); ++i) {
      const StrokesFile::Stroke& k = list[i];
      brush.localPosition(k.position);
      brush.localRotation(Rot::Euler(k.rotation));
      brush.localScale(k.scale);
      if (k.shape == StrokesFile::Stroke::Shape::Sphere) {
        model->AddSphere(brush, k.radius, k.SignedPowerScale(), k.fadeRadius);
      } else {
        model->AddBox(brush, k.extents, k.SignedPowerScale(), k.fadeRadius);
      }
      if (progressStep > 0 && (i + 1) % progressStep == 0) {
        std::fprintf(stderr, "sculpt: %zu of %zu strokes\n", i + 1, list.size());
      }
    }
  };
  const std::vector<double> timings = RunTimer::Time(repeat.value_or(1), sculpt, fresh);
  const MeshPtr mesh = model->Mesh();
  if (!mesh) return "the surface made no mesh";
  if (MetaballBuilder::ReachedBudget(mesh->vertices().size())) {
    return fmt::format(
        "the surface needs more than {} vertices, the budget of a build, and would be cut short "
        "with holes: use a coarser \"gridSize\" or a smaller \"size\"",
        MetaballBuilder::MaxVertexCount());
  }
  if (const Result<void> written = MeshFileWriter::Write(output, *mesh); written.HasError()) return written.GetError();
  if (mesh->vertices().empty()) std::fprintf(stderr, "metaball sculpt: %s\n", CellsMeshBuild::EmptyWarning());
  if (repeat) std::printf("%s\n", RunTimer::Report(timings).c_str());
  return {};
}

}  // namespace sg
