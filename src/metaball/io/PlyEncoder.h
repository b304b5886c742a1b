#pragma once
// Binary little-endian PLY: float x y z, nx ny nz, s t, unsigned char red green blue alpha
// (each present when the mesh has that stream) and one uint index list per face;
// right-handed (see Handedness.h). Colours are rounded to 0..255, the form the common
// readers take; skin data has no place in PLY and is left out.
#include "engine/graphics/Mesh.h"

#include <string>

namespace sg::PlyEncoder {

/// The PLY bytes of a checked mesh (see MeshFileWriter::Encode).
std::string Encode(const Mesh& mesh);

}  // namespace sg::PlyEncoder
