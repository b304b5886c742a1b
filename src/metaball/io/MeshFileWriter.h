#pragma once
// Writes a mesh to a file whose format follows from the extension (.obj, .ply, .glb, .gltf,
// .json). Every format but .json is converted to the right-handed, counter-clockwise
// convention of the interchange formats; .json is an exact dump in the engine's own space.
#include "engine/core/Result.h"
#include "engine/graphics/Mesh.h"
#include "metaball/io/MeshSkeleton.h"

#include <filesystem>
#include <optional>
#include <string>

namespace sg {

class MeshFileWriter {
 public:
  enum class Format { Obj, Ply, Glb, Gltf, Json };

  /// The format for a path's extension (case-insensitive), or none for an unknown one.
  static std::optional<Format> FormatOf(const std::filesystem::path& path);
  /// The extensions FormatOf knows, for messages: ".obj, .ply, .glb, .gltf, .json".
  static const char* KnownExtensions();

  /// Checks the mesh (streams as long as the vertex list, finite values, indices in range,
  /// bones consistent) and returns the file's bytes, or what is wrong with the mesh.
  /// skeleton may be null; with one, the glTF formats carry a skin.
  static Result<std::string> Encode(const Mesh& mesh, const MeshSkeleton* skeleton, Format format);
  /// Encodes and writes the file atomically; an error names the path.
  static Result<void> Write(const std::filesystem::path& path, const Mesh& mesh,
                            const MeshSkeleton* skeleton = nullptr);
};

}  // namespace sg
