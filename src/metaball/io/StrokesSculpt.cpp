/*
 * Replays a list of brush strokes on a grid surface in a temporary world and hands back the
 * resulting mesh. One closure builds a new surface, another draws all the strokes into it, and
 * both work on the same surface and model pointers, so the first has to run before the second.
 * Without a repeater each runs once; with one, the repeater decides how often, and the mesh comes
 * from the last surface built.
 */
#include "metaball/io/StrokesSculpt.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/math/Rotation.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/model/IncrementalModeling.h"

#include <fmt/format.h>

namespace sg::StrokesSculpt {

Result<void> Run(const StrokesFile::Contents& contents, MeshPtr& mesh, const Repeater& repeat,
                 const std::function<void(std::size_t, std::size_t)>& progress) {
  const StrokesFile::Surface& surface = contents.surface;
  const std::vector<StrokesFile::Stroke>& list = contents.strokes;
  // The surface sits at the origin, so its model space is the strokes' space.
  World world;
  World::Scope scope(world);
  SceneObject* surfaceObject = nullptr;
  IncrementalModeling* model = nullptr;
  Transform& brush = world.CreateObject("Brush").transform();
  // Replaces the surface, so a repeated run doesn't add its strokes to the power left by the
  // previous one. The brush is kept, since each stroke sets its position, rotation and scale anew.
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
      if (progress) progress(i + 1, list.size());
    }
  };
  if (repeat) {
    repeat(sculpt, fresh);
  } else {
    fresh();
    sculpt();
  }
  // model is null until fresh has run, so a repeater must call it at least once. mesh is assigned
  // before the budget check and stays set when that check fails.
  mesh = model->Mesh();
  if (!mesh) return Failure{"the surface made no mesh"};
  if (MetaballBuilder::ReachedBudget(mesh->vertices().size())) {
    return Failure{
        fmt::format("the surface needs more than {} vertices, the budget of a build, and would be cut short "
                    "with holes: use a coarser \"gridSize\" or a smaller \"size\"",
                    MetaballBuilder::MaxVertexCount())};
  }
  return {};
}

}  // namespace sg::StrokesSculpt
