/*
 * Keeps named shader values in a flat list and reads them back by name. Setters go through Slot,
 * which reuses or appends the entry and stamps its kind, then write the one member that this kind
 * uses. Getters go through Find and fall back to zero or an empty list when the name is absent.
 */
#include "engine/graphics/MaterialPropertyBlock.h"

namespace sg {

// The returned reference points into _properties, so a later append may invalidate it; the setters
// write through it at once. A reused entry keeps the old contents of its other value members, so
// kind tells which one is current.
MaterialPropertyBlock::Property& MaterialPropertyBlock::Slot(std::string_view name, Kind kind) {
  for (Property& p : _properties)
    if (p.name == name) {
      p.kind = kind;
      return p;
    }
  Property& p = _properties.emplace_back();
  p.name = std::string(name);
  p.kind = kind;
  return p;
}

const MaterialPropertyBlock::Property* MaterialPropertyBlock::Find(std::string_view name) const {
  for (const Property& p : _properties)
    if (p.name == name) return &p;
  return nullptr;
}

void MaterialPropertyBlock::SetFloat(std::string_view name, float value) { Slot(name, Kind::Float).floatValue = value; }
void MaterialPropertyBlock::SetInt(std::string_view name, int value) { Slot(name, Kind::Int).intValue = value; }
void MaterialPropertyBlock::SetVector(std::string_view name, const Vector4& value) {
  Slot(name, Kind::Vector).vectorValue = value;
}
void MaterialPropertyBlock::SetVectorArray(std::string_view name, const std::vector<Vector4>& values) {
  Slot(name, Kind::VectorArray).arrayValue = values;
}

float MaterialPropertyBlock::GetFloat(std::string_view name) const {
  const Property* p = Find(name);
  if (p == nullptr) return 0.0f;
  return p->kind == Kind::Int ? static_cast<float>(p->intValue) : p->floatValue;
}

int MaterialPropertyBlock::GetInt(std::string_view name) const {
  const Property* p = Find(name);
  if (p == nullptr) return 0;
  // The cast drops the fraction: a stored 2.9f reads as 2 and -2.9f as -2.
  return p->kind == Kind::Float ? static_cast<int>(p->floatValue) : p->intValue;
}

Vector4 MaterialPropertyBlock::GetVector(std::string_view name) const {
  const Property* p = Find(name);
  // An entry of another kind reads as the zero vector, just like an absent name; HasProperty tells
  // the two apart.
  return p != nullptr && p->kind == Kind::Vector ? p->vectorValue : Vector4(0.0f);
}

std::vector<Vector4> MaterialPropertyBlock::GetVectorArray(std::string_view name) const {
  const Property* p = Find(name);
  return p != nullptr && p->kind == Kind::VectorArray ? p->arrayValue : std::vector<Vector4>{};
}

}  // namespace sg
