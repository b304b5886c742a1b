#include "engine/graphics/MeshFilter.h"

namespace sg {

void MeshFilter::sharedMesh(MeshPtr mesh) {
  _mesh = std::move(mesh);
  _ownsMesh = false;
}

const MeshPtr& MeshFilter::mesh() {
  if (!_ownsMesh && _mesh) {
    auto copy = std::make_shared<Mesh>(*_mesh);
    copy->name += " Instance";
    _mesh = std::move(copy);
    _ownsMesh = true;
  }
  return _mesh;
}

void MeshFilter::mesh(MeshPtr mesh) {
  _mesh = std::move(mesh);
  _ownsMesh = true;
}

}  // namespace sg
