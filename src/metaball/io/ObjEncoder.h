#pragma once
// Wavefront OBJ text: v (with the common "v x y z r g b" colour extension), vt, vn and f
// lines, right-handed (see Handedness.h). Texture coordinates keep their origin at the
// bottom-left, as OBJ has it. Skin data has no place in OBJ and is left out.
#include "engine/graphics/Mesh.h"

#include <string>

namespace sg::ObjEncoder {

/// The OBJ text of a checked mesh (see MeshFileWriter::Encode).
std::string Encode(const Mesh& mesh);

}  // namespace sg::ObjEncoder
