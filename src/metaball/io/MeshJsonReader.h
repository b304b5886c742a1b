#pragma once
// Reads back the exact mesh dump that MeshJsonEncoder writes (see there for the keys).
#include "engine/core/Result.h"
#include "engine/graphics/Mesh.h"

#include <string>
#include <string_view>

namespace sg::MeshJsonReader {

/// Parses a mesh dump into mesh; name prefixes messages. An error names the key and the
/// item. Every key may be absent (an empty stream).
Result<void> Parse(std::string_view text, std::string_view name, Mesh& mesh);

}  // namespace sg::MeshJsonReader
