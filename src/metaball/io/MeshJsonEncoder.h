#pragma once
// The exact mesh dump for tests and tools, in the engine's own (left-handed) model space:
// {"vertices":[[x,y,z]...], "normals":[[x,y,z]...], "uvs":[[u,v]...], "colors":[[r,g,b,a]...],
//  "boneWeights":[{"weights":[w0,w1,w2,w3],"indices":[i0,i1,i2,i3]}...],
//  "bindposes":[[16 floats, row-major]...], "triangles":[i...]}.
// Every float is written in the shortest form that reads back to the same float.
#include "engine/graphics/Mesh.h"

#include <string>

namespace sg::MeshJsonEncoder {

/// The JSON text of a checked mesh (see MeshFileWriter::Encode).
std::string Encode(const Mesh& mesh);

}  // namespace sg::MeshJsonEncoder
