/*
 * The scene is put together in code, object by object, with no scene file read. Two private
 * components supply the help text and the cube's wire box, and the builder attaches them next to
 * the engine's own components. Positions and scales depend on each other, so the numbers below are
 * best changed in groups.
 */
#include "app/slimegate/RenderTestScene.h"

#include "app/slimegate/OrbitCamera.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/DebugOverlay.h"
#include "engine/graphics/Gizmos.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Primitives.h"
#include "engine/math/Rotation.h"

namespace sg {
namespace {

// The scene's help line in the debug overlay.
struct HelpLabel final : Component {
  void OnGui() override { DebugOverlay::Label("RenderTest: drag to orbit, wheel to zoom, F1 inspector"); }
  std::string TypeName() const override { return "HelpLabel"; }
};

// A wire box around the cube, shown with --gizmos or when the cube is selected.
struct BoundsGizmo final : Component {
  // Only the position is passed on, so the cube's 30 degree turn is not given to the box; its edge
  // of 1.1 is slightly more than the cube's scale of 1.
  void OnDrawGizmosSelected() override {
    Gizmos::color(Color::yellow());
    Gizmos::DrawWireCube(transform().position(), Vector3(1.1f));
  }
  std::string TypeName() const override { return "BoundsGizmo"; }
};

}  // namespace

// The Scene argument is left unnamed because nothing here uses it; the single return gives
// nullopt.
std::optional<std::string> BuildRenderTestScene(World& world, Scene&) {
  SceneObject& light = world.CreateObject("Directional Light");
  light.transform().rotation(Rot::Euler(50.0f, -30.0f, 0.0f));
  light.AddComponent<Light>().intensity = 1.0f;

  SceneObject& plane = Primitives::CreateObject(PrimitiveType::Plane);
  plane.GetComponent<MeshRenderer>()->sharedMaterial(Material::Standard(Color(0.75f, 0.75f, 0.72f)));
  plane.transform().localScale(Vector3(0.6f));

  SceneObject& cube = Primitives::CreateObject(PrimitiveType::Cube);
  // The height is half of the cube's scale of 1, which puts a unit cube's underside at y = 0.
  cube.transform().position({-0.9f, 0.5f, 0.0f});
  cube.transform().rotation(Rot::Euler(0.0f, 30.0f, 0.0f));
  cube.GetComponent<MeshRenderer>()->sharedMaterial(Material::Standard(Color(0.85f, 0.1f, 0.1f)));
  // The gizmo reads its own object's transform, so it has to sit on the cube itself.
  cube.AddComponent<BoundsGizmo>();

  SceneObject& sphere = Primitives::CreateObject(PrimitiveType::Sphere);
  sphere.transform().position({0.9f, 0.6f, 0.2f});
  // Scale and height go together: half of 1.2 is the 0.6 used for y above, so a sphere of unit
  // diameter touches y = 0.
  sphere.transform().localScale(Vector3(1.2f));
  sphere.GetComponent<MeshRenderer>()->sharedMaterial(Material::Standard(Color(0.15f, 0.7f, 0.25f)));

  SceneObject& cam = world.CreateObject("Main Camera");
  cam.tag = "MainCamera";
  Camera& camera = cam.AddComponent<Camera>();
  camera.clearColor = Color(0.55f, 0.7f, 0.85f, 1.0f);
  auto& orbit = cam.AddComponent<OrbitCamera>();
  // The target lies midway between the cube at x = -0.9 and the sphere at x = 0.9, level with the
  // cube's centre. The camera's transform is not set here.
  orbit.target = {0.0f, 0.5f, 0.0f};
  orbit.distance = 5.0f;
  orbit.yaw = 0.0f;
  orbit.pitch = 22.0f;

  cam.AddComponent<HelpLabel>();
  return std::nullopt;
}

}  // namespace sg
