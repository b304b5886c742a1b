/*
 * Hands out the mesh in one of three forms: an assigned mesh, a built-in one resolved from its
 * name when first read, or a private copy made on first non-const access. The setters update
 * pointer, name and ownership flag together, because the getters decide from all three.
 */
#include "engine/graphics/MeshFilter.h"

#include "engine/core/Log.h"
#include "engine/graphics/Primitives.h"
#include "engine/io/JsonText.h"

namespace sg {

const MeshPtr& MeshFilter::sharedMesh() const {
  // A built-in mesh named by a scene file is looked up on first use.
  if (!_mesh && !_builtinMesh.empty()) {
    if (auto type = Primitives::FromName(_builtinMesh))
      _mesh = Primitives::SharedMesh(*type);
    else
      Debug::LogError("MeshFilter: no built-in mesh named " + JsonText::TextExcerpt(_builtinMesh));
  }
  return _mesh;
}

void MeshFilter::sharedMesh(MeshPtr mesh) {
  _mesh = std::move(mesh);
  _ownsMesh = false;
  // A name left here would bring the built-in mesh back after assigning null.
  _builtinMesh.clear();
}

void MeshFilter::UseBuiltinMesh(std::string_view meshName) {
  _mesh = nullptr;
  _ownsMesh = false;
  _builtinMesh = std::string(meshName);
}

const MeshPtr& MeshFilter::mesh() {
  // Resolves a pending built-in name first, so that the copy has a source.
  sharedMesh();
  if (!_ownsMesh && _mesh) {
    auto copy = std::make_shared<Mesh>(*_mesh);
    copy->name += " Instance";
    _mesh = std::move(copy);
    _ownsMesh = true;
    _builtinMesh.clear();
  }
  return _mesh;
}

void MeshFilter::mesh(MeshPtr mesh) {
  _mesh = std::move(mesh);
  _ownsMesh = true;
  _builtinMesh.clear();
}

void MeshFilter::VisitFields(FieldVisitor& v) { v.Field("mesh", _builtinMesh); }

}  // namespace sg
