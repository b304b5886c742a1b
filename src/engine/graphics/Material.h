#pragma once
// How a renderer's surface looks: a shader by name, a colour, vertex colours on or off, a
// texture, whether it is see-through, and on lit shaders its highlight, rim and translucency.
// Shaders: "Standard" (lit by the directional light and the ambient colour), "Unlit" (colour
// only), "Metaball" (a blob drawn from the sphere properties "_Positions", "_SphereNum" and
// "_Radius").
#include "engine/core/Fields.h"
#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/graphics/Texture2D.h"
#include "engine/math/Geometry.h"

#include <memory>
#include <string>

namespace sg {

/// Spheres the "Metaball" shader draws (the first ones of "_Positions"); the renderer holds
/// them in data textures, binned so that a sample sums only the spheres that reach it. A
/// maker of more spheres makes the first ones up to this.
inline constexpr int kMetaballShaderMaxSpheres = 4096;

enum class CullMode { Off, Front, Back };

template <>
struct EnumNames<CullMode> {
  static constexpr std::string_view typeName = "sg::CullMode";
  static constexpr EnumMember<CullMode> members[] = {
      {CullMode::Off, "Off"}, {CullMode::Front, "Front"}, {CullMode::Back, "Back"}};
};

class Material;
using MaterialPtr = std::shared_ptr<Material>;

/// The built-in shaders; any other name is Unknown, drawn as Standard.
enum class ShaderId { Standard, Unlit, Metaball, Unknown };

class Material {
 public:
  Material() = default;
  explicit Material(std::string shaderName) : shader(std::move(shaderName)) {}

  std::string name;
  std::string shader = "Standard";
  Color color = Color::white();
  /// Multiplies the colour by the mesh's vertex colours (when the mesh has them).
  bool vertexColors = true;
  Texture2DPtr mainTexture;
  /// Blended over what is behind it (alpha from colour, vertex colour and texture), drawn
  /// after the opaque objects, farthest first, without writing depth.
  bool transparent = false;
  CullMode cull = CullMode::Back;
  /// Strength of the light's specular highlight (0..1); 0 draws none.
  float glossiness = 0.0f;
  /// Specular exponent: higher is a smaller, sharper highlight.
  float shininess = 32.0f;
  /// Brightening of the silhouette, facing away from the camera; 0 is off.
  float rimStrength = 0.0f;
  Color rimColor = Color::white();
  /// Light that wraps round and through a thin soft body (0..1); 0 is off.
  float translucency = 0.0f;
  /// Values the shader reads by name, shared by every renderer of this material.
  MaterialPropertyBlock properties;

  /// The fields a scene file stores (the texture and properties are made at run time).
  void VisitFields(FieldVisitor& v);

  /// The built-in shader that `shader` names, so that a renderer picks it without comparing names.
  ShaderId shaderId() const;
  /// Whether the shader reacts to lights.
  bool lit() const { return shaderId() != ShaderId::Unlit; }

  /// New materials of the built-in shaders.
  static MaterialPtr Standard(const Color& color = Color::white());
  static MaterialPtr Unlit(const Color& color = Color::white());
  static MaterialPtr Transparent(const Color& color);
};

}  // namespace sg
