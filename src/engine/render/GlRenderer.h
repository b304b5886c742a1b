#pragma once
// The forward renderer on OpenGL 3.3 core. Each frame, in this order: the cameras (by
// depth; opaque objects, then transparent ones farthest first, then particles), the screen overlay
// (canvases by sorting order), the gizmos, then the ImGui layer with the components'
// debug text (OnGui) and the tool windows.
#include "engine/core/World.h"
#include "engine/graphics/DebugOverlay.h"
#include "engine/graphics/Gizmos.h"
#include "engine/graphics/Graphic.h"
#include "engine/render/GpuCache.h"
#include "engine/render/RenderSurface.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace sg {

class Camera;
class GlProgram;
class ImGuiLayer;
class Light;
class ParticleSystem;
class Renderer;

class GlRenderer final : public WorldModule {
 public:
  /// Opens the surface and builds the shaders; check started().
  explicit GlRenderer(const SurfaceOptions& options);
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// Whether the surface opened and the shaders built, or what failed; a renderer that did
  /// not start draws nothing.
  const Result<void>& started() const { return _started; }

  void Render(World& world) override;

  /// Which gizmos are drawn (none by default).
  GizmoOptions gizmos;
  /// Runs inside the ImGui frame after the debug labels (tool windows such as the inspector).
  std::function<void(World&)> onToolUi;

  RenderSurface& surface() { return *_surface; }
  ImGuiLayer* imgui() { return _imgui.get(); }
  GpuCache& cache() { return _cache; }
  /// The last frame, RGBA8, top row first.
  void ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const;
  /// Writes the last frame as a PNG file.
  Result<void> SaveScreenshot(const std::string& path) const;

  struct FrameStats {
    int drawCalls = 0;
    int triangles = 0;
    int gizmoLines = 0;
    int overlayQuads = 0;
    int particles = 0;
  };
  const FrameStats& lastFrame() const { return _stats; }

 private:
  struct SceneLight;
  Result<void> Init(const SurfaceOptions& options);
  void DrawCamera(Camera& camera, const std::vector<Renderer*>& renderers, const SceneLight& light);
  void DrawParticles(Camera& camera, const Matrix4x4& viewProj);
  /// Uploads _vertices to the dynamic buffer as interleaved float attributes of these sizes.
  void UploadDynamic(std::initializer_list<int> attributeSizes);
  void DrawRenderer(Renderer& renderer, const Matrix4x4& viewProj, const Vector3& cameraPos, const SceneLight& light);
  void DrawOverlay(World& world);
  void DrawGizmos(Camera& camera);
  void DrawUi(World& world);

  std::unique_ptr<RenderSurface> _surface;
  std::unique_ptr<GlProgram> _mesh;
  std::unique_ptr<GlProgram> _metaball;
  std::unique_ptr<GlProgram> _overlay;
  std::unique_ptr<GlProgram> _lines;
  std::unique_ptr<GlProgram> _particleProgram;
  std::unique_ptr<ImGuiLayer> _imgui;
  GpuCache _cache;
  unsigned _dynamicVao = 0;
  unsigned _dynamicVbo = 0;
  FrameStats _stats;
  // Per-frame scratch, kept between frames.
  std::vector<Matrix4x4> _skin;
  std::vector<Vector3> _skinPositions;
  std::vector<Vector3> _skinNormals;
  std::vector<OverlayQuad> _quads;
  std::vector<ParticleSystem*> _particleSystems;
  std::vector<float> _vertices;
  GizmoList _gizmoList;
  DebugLabelList _labels;
  std::vector<std::string> _warned;
  Result<void> _started;  ///< last: Init fills the members above
};

}  // namespace sg
