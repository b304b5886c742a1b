/*
 * Builds shared materials for the built-in shaders and maps the shader name to an id. The name is
 * the stored state; the id is worked out anew on each call, so changing the name takes effect at
 * once.
 */
#include "engine/graphics/Material.h"

#include "engine/core/Fields.h"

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

// The match is exact and case-sensitive. A misspelt name gives Unknown, which lit() counts as lit.
ShaderId Material::shaderId() const {
  if (shader == "Standard") return ShaderId::Standard;
  if (shader == "Unlit") return ShaderId::Unlit;
  if (shader == "Metaball") return ShaderId::Metaball;
  return ShaderId::Unknown;
}

void Material::VisitFields(FieldVisitor& v) {
  v.Field("name", name);
  v.Field("shader", shader);
  v.Field("color", color);
  v.Field("vertexColors", vertexColors);
  v.Field("transparent", transparent);
  v.Field("cull", cull);
  v.Field("glossiness", glossiness);
  v.Field("shininess", shininess);
  v.Field("rimStrength", rimStrength);
  v.Field("rimColor", rimColor);
  v.Field("translucency", translucency);
}

}  // namespace sg
