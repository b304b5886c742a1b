#include "blobs/Metaball_old.h"

#include "blobs/DragPlane.h"
#include "engine/core/FieldLimits.h"
#include "engine/core/Fields.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Primitives.h"
#include "engine/math/Mathf.h"
#include "engine/physics/SphereCollider.h"

#include <cmath>

namespace sg {
namespace {

constexpr float kMargin = 0.2f;        ///< the disc keeps its spheres this far inside radius
constexpr float kShaderRadius = 0.2f;  ///< "_Radius": the collider radius of one sphere

// The disc's grid: n points per axis from -radius, step 2 radius / n (at most interval).
int GridCount(float radius) { return static_cast<int>(std::ceil(radius * 2.0f / Metaball_old::interval)); }
float GridCoordinate(int k, int n, float radius) {
  return (static_cast<float>(k) / static_cast<float>(n)) * (2.0f * radius) - radius;
}
bool InsideDisc(float x, float y, float radius) { return Vec::Magnitude(Vector3(x, y, 0.0f)) + kMargin <= radius; }

}  // namespace

void Metaball_old::Awake() {
  meshRenderer = gameObject().GetComponent<MeshRenderer>();
  if (meshRenderer) meshRenderer->GetPropertyBlock(propBlock);
  generateSphere();
  updateMetaball();
  propBlock.SetInt("_SphereNum", static_cast<int>(sphereList.size()));
  propBlock.SetFloat("_Radius", kShaderRadius);
  if (meshRenderer) meshRenderer->SetPropertyBlock(propBlock);
}

void Metaball_old::Start() { StartRoutine(moveLoop()); }

void Metaball_old::generateSphere() {
  // Bounded before the count: the grid has (2 radius / interval)^2 points to test.
  if (!FieldWithin(*this, "radius", radius, 0.0f, kMaxRadius, "no spheres are made")) return;
  const int n = GridCount(radius);
  if (n <= 0) return;
  // Count first: a disc of more spheres than the shader draws makes the first rows up to
  // its limit, with one warning, so that there is always a blob to drag.
  int count = 0;
  for (int b = 0; b < n; ++b)
    for (int c = 0; c < n; ++c)
      if (InsideDisc(GridCoordinate(c, n, radius), GridCoordinate(b, n, radius), radius)) ++count;
  if (count > kMetaballShaderMaxSpheres) {
    Debug::LogError("Metaball_old on '" + gameObject().name + "': a radius of " + std::to_string(radius) + " makes " +
                    std::to_string(count) + " spheres; the shader draws " + std::to_string(kMetaballShaderMaxSpheres) +
                    ", so only the first " + std::to_string(kMetaballShaderMaxSpheres) + " are made");
    count = kMetaballShaderMaxSpheres;
  }
  const int layer = LayerMask::NameToLayer("Metaball");
  sphereList.reserve(sphereList.size() + static_cast<size_t>(count));
  for (int b = 0; b < n; ++b) {
    const float y = GridCoordinate(b, n, radius);
    for (int c = 0; c < n; ++c) {
      const float x = GridCoordinate(c, n, radius);
      if (!InsideDisc(x, y, radius)) continue;
      if (static_cast<int>(sphereList.size()) >= count) return;
      SceneObject& sphere = Primitives::CreateObject(PrimitiveType::Sphere);
      sphere.generated = true;  // made again from radius when a saved scene loads
      sphere.AddComponent<SphereCollider>();
      sphere.transform().localScale(Vector3(size));
      sphere.transform().position(Vector3(x, y, 0.0f));
      if (auto* r = sphere.GetComponent<MeshRenderer>()) r->enabled(false);
      sphere.transform().SetParent(&transform(), true);
      if (layer >= 0) sphere.layer = layer;
      sphereList.emplace_back(&sphere);
      _made.emplace_back(x, y, 0.0f);
    }
  }
}

void Metaball_old::ResetShape() {
  for (size_t i = 0; i < sphereList.size() && i < _made.size(); ++i)
    if (SceneObject* s = sphereList[i].get()) s->transform().position(_made[i]);
  updateMetaball();
}

void Metaball_old::updateMetaball() {
  _positions.resize(sphereList.size());
  for (size_t i = 0; i < sphereList.size(); ++i) {
    const SceneObject* s = sphereList[i].get();
    const Vector3 p = s ? s->transform().position() : Vector3(0.0f);
    _positions[i] = Vector4(p.x, p.y, p.z, 0.0f);
  }
  propBlock.SetVectorArray("_Positions", _positions);
  if (MeshRenderer* r = meshRenderer.get()) r->SetPropertyBlock(propBlock);
}

Routine Metaball_old::moveLoop() {
  DragPlane drag(transform().position(), radius);
  for (;;) {
    if (const std::optional<DragPlane::Step> step = drag.Pass(mainCamera.get(), nullptr)) {
      // Only the held sphere moves; the shader's blending stretches the blob.
      step->held->transform().position(step->held->transform().position() + step->diff);
      updateMetaball();
    }
    co_await WaitForFixedUpdate{};
  }
}

void Metaball_old::VisitFields(FieldVisitor& v) {
  v.Field("mainCamera", mainCamera);
  v.Field("radius", radius);
}

}  // namespace sg
