#pragma once
// The strokes of a strokes file drawn into its grid surface, as `metaball sculpt` and the
// Python module do it: every stroke goes through the surface's AddSphere or AddBox, which
// draws it and rebuilds the mesh, as in a scene.
#include "engine/core/Result.h"
#include "engine/graphics/Mesh.h"
#include "metaball/io/StrokesFile.h"

#include <cstddef>
#include <functional>
#include <string>

namespace sg {

namespace StrokesSculpt {

/// Runs sculpt n times (timing each run), calling fresh untimed before every run.
using Repeater = std::function<void(const std::function<void()>& sculpt, const std::function<void()>& fresh)>;

/// Draws the strokes into a new surface and gives its mesh; progress, when given, hears of
/// every stroke drawn. Fails with a message of one line; a surface that reached the vertex
/// budget is refused (its mesh would have holes).
Result<void> Run(const StrokesFile::Contents& contents, MeshPtr& mesh, const Repeater& repeat = {},
                 const std::function<void(std::size_t done, std::size_t total)>& progress = {});

}  // namespace StrokesSculpt

}  // namespace sg
