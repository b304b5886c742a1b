#include "engine/graphics/Renderer.h"

namespace sg {

void Renderer::sharedMaterial(MaterialPtr material) {
  _material = std::move(material);
  _ownsMaterial = false;
}

const MaterialPtr& Renderer::material() {
  if (!_ownsMaterial) {
    _material = _material ? std::make_shared<Material>(*_material) : Material::Standard();
    _material->name += " (Instance)";
    _ownsMaterial = true;
  }
  return _material;
}

void Renderer::material(MaterialPtr material) {
  _material = std::move(material);
  _ownsMaterial = true;
}

}  // namespace sg
