#include "engine/graphics/Renderer.h"

#include "engine/core/Fields.h"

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

void Renderer::VisitFields(FieldVisitor& v) {
  // Each renderer starts with a material of its own, so a loaded value changes this one only.
  if (!_material) _material = Material::Standard();
  v.Field("material", *_material);
  v.Field("castShadows", castShadows);
  v.Field("receiveShadows", receiveShadows);
}

}  // namespace sg
