#include "engine/graphics/Material.h"

namespace sg {

MaterialPtr Material::Standard(const Color& color) {
  auto m = std::make_shared<Material>("Standard");
  m->color = color;
  return m;
}

MaterialPtr Material::Unlit(const Color& color) {
  auto m = std::make_shared<Material>("Unlit");
  m->color = color;
  return m;
}

MaterialPtr Material::Transparent(const Color& color) {
  auto m = std::make_shared<Material>("Standard");
  m->color = color;
  m->transparent = true;
  return m;
}

}  // namespace sg
