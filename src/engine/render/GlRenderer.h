#pragma once
// The forward renderer on OpenGL 3.3 core. Each frame, in this order: the cameras (by
// depth; the light's shadow map when it casts, the sky, opaque objects, then transparent ones
// farthest first, then particles), the screen overlay
// (canvases by sorting order), the gizmos, then the ImGui layer with the components'
// debug text (OnGui) and the tool windows.
#include "engine/core/World.h"
#include "engine/graphics/DebugOverlay.h"
#include "engine/graphics/Gizmos.h"
#include "engine/graphics/Graphic.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Overlay.h"
#include "engine/render/GpuCache.h"
#include "engine/render/RenderSurface.h"
#include "engine/render/ShadowMap.h"
#include "engine/render/SphereGrid.h"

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
    int shadowCasters = 0;  ///< renderers drawn into the shadow maps
  };
  const FrameStats& lastFrame() const { return _stats; }

 private:
  struct SceneLight;
  struct View;
  static constexpr int kShadowUnit = 1;         ///< texture unit of the shadow map
  static constexpr int kSphereCellsUnit = 2;    ///< the metaball grid's cell ranges
  static constexpr int kSphereEntriesUnit = 3;  ///< the metaball grid's sphere centres
  struct SphereTexture {
    unsigned id = 0;
    int rows = 0;  ///< allocated rows of kMetaballTextureWidth texels
  };
  Result<void> Init(const SurfaceOptions& options);
  void DrawCamera(Camera& camera, const std::vector<Renderer*>& renderers, const SceneLight& light);
  /// Draws the light's casters into the shadow map for this camera and fills view's shadow part.
  void DrawShadowMap(Camera& camera, const std::vector<Renderer*>& renderers, const SceneLight& light, View& view);
  void DrawSky(Camera& camera, const Matrix4x4& viewProj);
  void DrawParticles(Camera& camera, const View& view);
  /// Uploads _vertices to the dynamic buffer as interleaved float attributes of these sizes.
  void UploadDynamic(std::initializer_list<int> attributeSizes);
  void DrawRenderer(Renderer& renderer, const View& view, const SceneLight& light);
  /// Sets the program's model (or bone) matrices for renderer and returns its GPU mesh.
  const GpuMesh* BindMesh(Renderer& renderer, const MeshPtr& mesh, const GlProgram& prog);
  void DrawRanges(const GpuMesh& gpu, bool trianglesOnly);
  /// Bins the renderer's metaball spheres and hands them to the metaball program.
  void BindSpheres(Renderer& renderer, const Material& mat, const GlProgram& prog);
  /// Uploads texels of components floats each into a texture kMetaballTextureWidth wide,
  /// growing it when it has too few rows, and leaves it bound to its unit.
  void UploadSphereTexture(SphereTexture& texture, int unit, unsigned internalFormat, unsigned format, int components,
                           const float* data, std::size_t texels);
  static void ApplyCull(CullMode cull);
  static void SetFog(const GlProgram& prog, const View& view);
  void WarnOnce(const std::string& key, const std::string& message);
  /// Starts the UI frame and collects the frame's labels (the overlay draws the canvases' ones).
  void BeginUi(World& world);
  /// The overlay's quads canvas by canvas, each canvas's labels over its quads.
  void DrawOverlay(World& world);
  /// Quads [begin, end) of _quads, uploaded to the dynamic buffer by DrawOverlay.
  void DrawQuads(const Vector2& screen, std::size_t begin, std::size_t end);
  void DrawGizmos(Camera& camera);
  /// The debug labels and tool windows, over everything.
  void DrawUi(World& world);

  std::unique_ptr<RenderSurface> _surface;
  std::unique_ptr<GlProgram> _mesh;
  std::unique_ptr<GlProgram> _metaball;
  std::unique_ptr<GlProgram> _depth;
  std::unique_ptr<GlProgram> _sky;
  std::unique_ptr<GlProgram> _overlay;
  std::unique_ptr<GlProgram> _lines;
  std::unique_ptr<GlProgram> _particleProgram;
  std::unique_ptr<ImGuiLayer> _imgui;
  GpuCache _cache;
  ShadowMap _shadowMap;
  unsigned _emptyVao = 0;  ///< for draws whose vertices the shader makes
  unsigned _dynamicVao = 0;
  unsigned _dynamicVbo = 0;
  FrameStats _stats;
  // Per-frame scratch, kept between frames.
  std::vector<Camera*> _cameras;
  std::vector<Renderer*> _renderers;
  std::vector<Matrix4x4> _skin;
  std::vector<Vector3> _skinPositions;
  std::vector<Vector3> _skinNormals;
  std::vector<OverlayQuad> _quads;
  Overlay::Scratch _overlayScratch;
  std::vector<ParticleSystem*> _particleSystems;
  std::vector<std::pair<float, Renderer*>> _opaque;  ///< with the squared distance from the eye
  std::vector<std::pair<float, Renderer*>> _transparent;
  std::vector<Renderer*> _casters;
  std::vector<Bounds> _casterBounds;
  std::vector<std::uint8_t> _casterDrawn;
  std::vector<float> _vertices;
  std::vector<float> _packed;  ///< vector array uniforms, tightly packed
  SphereGrid _sphereGrid;
  SphereTexture _sphereTextures[2];  ///< cell ranges, sphere centres
  GizmoList _gizmoList;
  DebugLabelList _labels;
  std::vector<std::size_t> _canvasLabels;  ///< indices into _labels, by canvas order
  std::vector<std::string> _warned;
  Result<void> _started;  ///< last: Init fills the members above
};

}  // namespace sg
