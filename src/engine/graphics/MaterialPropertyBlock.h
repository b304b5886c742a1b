#pragma once
// Named shader values that override a material's for one renderer: floats, integers,
// 4-component vectors and arrays of them. Setting a name again replaces its value (and kind).
#include "engine/math/Geometry.h"
#include "engine/math/Vector.h"

#include <string>
#include <string_view>
#include <vector>

namespace sg {

class MaterialPropertyBlock {
 public:
  enum class Kind { Float, Int, Vector, VectorArray };
  struct Property {
    std::string name;
    Kind kind = Kind::Float;
    float floatValue = 0.0f;
    int intValue = 0;
    Vector4 vectorValue{0.0f};
    std::vector<Vector4> arrayValue;
  };

  void SetFloat(std::string_view name, float value);
  void SetInt(std::string_view name, int value);
  void SetVector(std::string_view name, const Vector4& value);
  void SetColor(std::string_view name, const Color& value) { SetVector(name, value.ToVector4()); }
  void SetVectorArray(std::string_view name, const std::vector<Vector4>& values);

  /// The stored value, converted between float and int; 0 (or empty) when absent.
  float GetFloat(std::string_view name) const;
  int GetInt(std::string_view name) const;
  Vector4 GetVector(std::string_view name) const;
  std::vector<Vector4> GetVectorArray(std::string_view name) const;

  bool HasProperty(std::string_view name) const { return Find(name) != nullptr; }
  /// The property of that name, or null.
  const Property* Find(std::string_view name) const;
  bool isEmpty() const { return _properties.empty(); }
  void Clear() { _properties.clear(); }
  const std::vector<Property>& properties() const { return _properties; }

 private:
  Property& Slot(std::string_view name, Kind kind);
  std::vector<Property> _properties;  ///< few entries: a linear search beats a map
};

}  // namespace sg
