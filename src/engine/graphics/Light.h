#pragma once
// A directional light: parallel rays along its transform's +z, plus the ambient colour that
// lights every surface from all sides. With shadows on, opaque meshes that cast darken the
// lit surfaces behind them.
#include "engine/core/Fields.h"
#include "engine/core/Component.h"
#include "engine/math/Geometry.h"

namespace sg {

enum class LightType { Directional };

template <>
struct EnumNames<LightType> {
  static constexpr std::string_view typeName = "sg::LightType";
  static constexpr EnumMember<LightType> members[] = {{LightType::Directional, "Directional"}};
};

class Light final : public Component {
 public:
  LightType type = LightType::Directional;
  Color color = Color::white();
  float intensity = 1.0f;
  /// Light from all directions; the first active light's ambient colour is the scene's.
  Color ambient{0.21176471f, 0.22745098f, 0.25882354f, 1.0f};
  /// Casts shadows from a map covering what the camera sees up to shadowDistance.
  bool shadows = false;
  /// How much of this light a shadow takes away (0..1).
  float shadowStrength = 1.0f;
  /// World units from the camera that the shadow map covers.
  float shadowDistance = 40.0f;

  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "Light"; }
  const std::type_info* listedAs() const override { return &typeid(Light); }
};

}  // namespace sg
