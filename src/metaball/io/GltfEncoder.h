#pragma once
// glTF 2.0 (binary .glb or text .gltf with the buffer embedded) through tinygltf: positions,
// normals, texture coordinates, colours and indices; with a skeleton also joints, weights,
// one node per bone in the bone hierarchy and the inverse bind matrices from the bind poses.
// glTF is right-handed with counter-clockwise front faces: z is mirrored and every winding
// reversed (see Handedness.h), and v becomes 1 - v since glTF puts the texture origin at the
// top-left where the engine puts it at the bottom-left.
#include "engine/core/Result.h"
#include "engine/graphics/Mesh.h"
#include "metaball/io/MeshSkeleton.h"

#include <string>

namespace sg::GltfEncoder {

/// The glTF bytes of a checked mesh (see MeshFileWriter::Encode). skeleton may be null (no
/// skin).
Result<std::string> Encode(const Mesh& mesh, const MeshSkeleton* skeleton, bool binary);

}  // namespace sg::GltfEncoder
