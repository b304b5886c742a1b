#pragma once
// The built-in primitive meshes, each one unit across, centred on the origin: a sphere of
// diameter 1, a cube of side 1, a plane of 10 x 10 facing +y, a quad of 1 x 1 facing -z, a
// capsule of diameter 1 and height 2 along y. Front faces wind clockwise seen from the front.
#include "engine/graphics/Mesh.h"

#include <optional>
#include <string>
#include <string_view>

namespace sg {

class SceneObject;

enum class PrimitiveType { Sphere, Capsule, Cube, Plane, Quad };

namespace Primitives {

/// A new mesh of the primitive with normals, uv and bounds.
MeshPtr CreateMesh(PrimitiveType type);
/// A UV sphere of the given radius with rings x segments quads (the built-in one: 0.5, 16, 24).
MeshPtr CreateSphere(float radius, int rings, int segments);
/// The primitive's object name ("Sphere", "Cube", ...).
std::string Name(PrimitiveType type);
/// The primitive with that name, or none.
std::optional<PrimitiveType> FromName(std::string_view name);
/// One mesh per primitive in the current engine context, shared by everything that draws it
/// unchanged (never edit it).
MeshPtr SharedMesh(PrimitiveType type);
/// A new object in the current world with a MeshFilter holding the primitive's mesh and a
/// MeshRenderer with a white lit material. A collider matching the shape is the physics
/// layer's to add.
SceneObject& CreateObject(PrimitiveType type);

}  // namespace Primitives
}  // namespace sg
