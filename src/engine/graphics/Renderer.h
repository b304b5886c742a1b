#pragma once
// Base of the components that draw a mesh: a material (shared, or a per-object copy) and
// per-renderer overrides of its shader values.
#include "engine/core/Component.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/math/Geometry.h"

namespace sg {

class Renderer : public Component {
 public:
  /// The material as assigned; other renderers may share it.
  const MaterialPtr& sharedMaterial() const { return _material; }
  void sharedMaterial(MaterialPtr material);
  /// This renderer's own material: a copy of the shared one made on first access, so that
  /// an edit changes this renderer only.
  const MaterialPtr& material();
  void material(MaterialPtr material);

  /// Replaces the per-renderer overrides (the block is copied).
  void SetPropertyBlock(const MaterialPropertyBlock& properties) { _block = properties; }
  /// Copies the per-renderer overrides into dest (replacing its contents).
  void GetPropertyBlock(MaterialPropertyBlock& dest) const { dest = _block; }
  bool HasPropertyBlock() const { return !_block.isEmpty(); }
  const MaterialPropertyBlock& propertyBlock() const { return _block; }

  /// Whether this renderer darkens others in the light's shadow map.
  bool castShadows = true;
  /// Whether shadows of casters fall on this renderer.
  bool receiveShadows = true;

  /// The material's colour, shader and flags and the shadow flags (stored with the scene).
  void VisitFields(FieldVisitor& v) override;

  /// The mesh drawn this frame, or null.
  virtual MeshPtr drawnMesh() const = 0;
  /// World-space box around what the renderer draws.
  virtual Bounds bounds() const = 0;

  /// Every kind of renderer is listed as a Renderer.
  const std::type_info* listedAs() const final { return &typeid(Renderer); }

 private:
  MaterialPtr _material = Material::Standard();
  bool _ownsMaterial = false;
  MaterialPropertyBlock _block;
};

}  // namespace sg
