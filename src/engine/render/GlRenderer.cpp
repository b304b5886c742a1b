/*
 * Draws a world once a frame into a GL surface: the view of every camera, then the 2D overlay,
 * gizmos and debug UI, and presents the result. Render gathers the cameras, renderers and particle
 * systems into member lists, settles on one light, and hands them to the per-camera pass, which
 * fills a shadow map, clears, culls, sorts and draws. Scratch vectors, one dynamic vertex buffer
 * and the GPU cache are shared by the passes, so an upload has to be drawn before the next one
 * replaces it. GL state is shared too: a pass sets what it depends on, and uniforms keep their
 * values in a program until they are written again.
 */
#include "engine/render/GlRenderer.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/SortKeepingTies.h"
#include "engine/core/Time.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Overlay.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/io/JsonText.h"
#include "engine/math/Mathf.h"
#include "engine/math/Matrix.h"
#include "engine/math/Rotation.h"
#include "engine/render/GlApi.h"
#include "engine/render/GlProgram.h"
#include "engine/render/ImGuiLayer.h"
#include "engine/render/Screenshot.h"
#include "engine/render/ShaderSources.h"
#include "engine/render/ShadowMap.h"
#include "engine/render/ViewFrustum.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <span>

namespace sg {

// The one light a frame is drawn with, resolved by Render from the first listed Light or from
// fixed values. The colour already includes the intensity. Shadows are off by default, so the
// fixed light casts none.
struct GlRenderer::SceneLight {
  Vector3 direction{0.0f, 0.0f, 1.0f};  ///< the way the light travels
  Quaternion rotation = Rot::identity;  ///< turns +z onto direction
  Vector3 color{1.0f};
  Vector3 ambient{0.2f};
  bool shadows = false;
  float shadowStrength = 0.0f;
  float shadowDistance = 0.0f;
};

// What every surface of one camera's view shares.
struct GlRenderer::View {
  Matrix4x4 viewProj{1.0f};
  Vector3 eye{0.0f};
  Vector3 fogColor{0.0f};
  float fogStart = 0.0f;  ///< world units from the eye; fog is off while fogEnd <= fogStart
  float fogEnd = 0.0f;
  bool shadowed = false;
  Matrix4x4 shadowMatrix{1.0f};  ///< world to shadow map coordinates and depth, 0..1
  float shadowStrength = 0.0f;
  float shadowNormalOffset = 0.0f;  ///< world units
};

// Init fills other members while _started is being initialised, so those members must be declared
// before _started; declared after it, their own initialisers would run later and discard what Init
// stored.
GlRenderer::GlRenderer(const SurfaceOptions& options) : _started(Init(options)) {}

// Creates the surface first, since the programs and buffers made after it need its GL context. The
// first failure ends the start and is kept in _started, which makes Render return at once; what
// was made until then is left to the destructor.
Result<void> GlRenderer::Init(const SurfaceOptions& options) {
  Result<std::unique_ptr<RenderSurface>> surface = RenderSurface::Create(options);
  if (surface.HasError()) return Failure{surface.GetError()};
  _surface = std::move(surface).Get();
  using namespace ShaderSources;
  // The chunks are joined in the order GLSL needs: a function has to be declared above the code
  // that calls it, so the shader's own body comes last.
  const std::string lit = std::string(kFragmentHeader) + kFogChunk + kLightingChunk;
  const std::string fogged = std::string(kFragmentHeader) + kFogChunk;
  const std::string meshFragment = lit + kMeshFragment;
  const std::string metaballFragment = lit + kMetaballFragment;
  const std::string particleFragment = fogged + kParticleFragment;
  // The table holds references to the program members and views of the joined strings, so those
  // strings have to stay alive until the loop below has built the programs.
  const struct {
    std::unique_ptr<GlProgram>& program;
    std::string_view vertex;
    std::string_view fragment;
    const char* what;
  } programs[] = {
      {_mesh, kMeshVertex, meshFragment, "mesh"},
      {_metaball, kMeshVertex, metaballFragment, "metaball"},
      {_depth, kMeshVertex, kDepthFragment, "shadow depth"},
      {_sky, kSkyVertex, kSkyFragment, "sky"},
      {_overlay, kOverlayVertex, kOverlayFragment, "overlay"},
      {_lines, kLineVertex, kLineFragment, "lines"},
      {_particleProgram, kParticleVertex, particleFragment, "particles"},
  };
  for (const auto& p : programs) {
    p.program = std::make_unique<GlProgram>();
    // The name and the program's own message are joined, so a failure reads like "sky link: ..."
    // or "mesh vertex shader: ...".
    if (Result<void> built = p.program->Build(p.vertex, p.fragment); built.HasError())
      return Failure{std::string(p.what) + " " + built.GetError()};
  }
  // The surface texture reads unit 0, the shadow map unit 1 (two sampler kinds may not share a unit).
  for (const GlProgram* p : {_mesh.get(), _metaball.get()}) {
    // A sampler's unit is stored in the program, so setting it once here is enough; glUniform
    // writes to the program in use, hence the glUseProgram before it.
    glUseProgram(p->id());
    glUniform1i(p->Loc("uTexture"), 0);
    glUniform1i(p->Loc("uShadowMap"), kShadowUnit);
  }
  glUseProgram(_metaball->id());
  glUniform1i(_metaball->Loc("uSphereCells"), kSphereCellsUnit);
  glUniform1i(_metaball->Loc("uSphereEntries"), kSphereEntriesUnit);
  glUniform1i(_metaball->Loc("uTextureWidth"), kMetaballTextureWidth);
  glUseProgram(0);
  // A core profile draws only with a vertex array bound, even when the shader reads no attributes;
  // the sky uses this empty one.
  glGenVertexArrays(1, &_emptyVao);
  glGenVertexArrays(1, &_dynamicVao);
  glGenBuffers(1, &_dynamicVbo);
  _imgui = std::make_unique<ImGuiLayer>(_surface->window(), _surface->glContext());
  if (!_imgui->ok()) {
    Debug::LogError("the ImGui overlay could not start; debug text is not drawn");
    // A missing ImGui does not fail the start. The pointer is cleared, and the later uses test it.
    _imgui.reset();
  }
  Screen::SetSize(_surface->width(), _surface->height());
  return {};
}

GlRenderer::~GlRenderer() {
  // Without a surface there was no context, so no GL object can have been made.
  if (!_surface) return;
  // The members release their GL objects after this body, the surface (the context) last.
  _surface->MakeCurrent();
  if (_dynamicVao != 0) glDeleteVertexArrays(1, &_dynamicVao);
  if (_emptyVao != 0) glDeleteVertexArrays(1, &_emptyVao);
  if (_dynamicVbo != 0) glDeleteBuffers(1, &_dynamicVbo);
  // An id of 0 means that UploadSphereTexture has not made this texture yet.
  for (SphereTexture& t : _sphereTextures)
    if (t.id != 0) glDeleteTextures(1, &t.id);
}

// Runs one frame in a fixed order: gather, clear, cameras, overlay, gizmos, debug UI, present.
// BeginUi comes before the overlay because DrawOverlay hands canvas labels to ImGui, which needs
// an open frame and the labels collected there.
void GlRenderer::Render(World& world) {
  if (_started.HasError()) return;
  _surface->BeginFrame();
  _stats = FrameStats{};
  const int width = _surface->width(), height = _surface->height();
  Screen::SetSize(width, height);
  // Marks the start of the frame for the cache: BindMesh asks what was streamed since this sweep
  // to decide whether a CPU-skinned mesh still has to be skinned. It must therefore come before
  // the first camera, not between two.
  _cache.Sweep();

  // What this frame draws, from the world's lists.
  _cameras.clear();
  _renderers.clear();
  _particleSystems.clear();
  world.ForEachListed<Camera>([&](Camera& c) { _cameras.push_back(&c); });
  world.ForEachListed<Renderer>([&](Renderer& r) { _renderers.push_back(&r); });
  world.ForEachListed<ParticleSystem>([&](ParticleSystem& p) { _particleSystems.push_back(&p); });
  const Light* firstLight = nullptr;
  world.ForEachListed<Light>([&](const Light& l) {
    if (firstLight == nullptr) firstLight = &l;
  });
  // A camera of greater depth is drawn later and so lands on top: depth 1 covers depth 0 where
  // their rectangles overlap. Equal depths keep the list's order.
  SortKeepingTies(_cameras, [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  SceneLight light;
  if (firstLight != nullptr) {
    light.direction = firstLight->transform().forward();
    light.rotation = firstLight->transform().rotation();
    light.shadows = firstLight->shadows;
    light.shadowStrength = Mathf::Clamp01(firstLight->shadowStrength);
    light.shadowDistance = firstLight->shadowDistance;
    // Intensity scales the light's colour but not its ambient part. The product is not clamped, so
    // a channel may exceed 1.
    light.color = Vector3(firstLight->color.r, firstLight->color.g, firstLight->color.b) * firstLight->intensity;
    light.ambient = Vector3(firstLight->ambient.r, firstLight->ambient.g, firstLight->ambient.b);
  } else {
    // No light in the scene: light from above, over the left shoulder, so shapes still read.
    light.rotation = Rot::Euler(50.0f, -30.0f, 0.0f);
    light.direction = Rot::Rotate(light.rotation, Vector3(0.0f, 0.0f, 1.0f));
  }

  // glClear obeys the scissor rectangle and the depth mask. Either one left over from earlier
  // drawing would keep part of the window or its depth uncleared. The whole window is cleared
  // because cameras may cover just a part of it.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  GlApi::ClearDepth(1.0f);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (Camera* cam : _cameras) DrawCamera(*cam, _renderers, light);

  // The last camera left its own rectangle as the viewport, while the overlay works in pixels of
  // the whole window.
  glViewport(0, 0, width, height);
  BeginUi(world);
  DrawOverlay(world);
  CollectGizmos(world, gizmos, _gizmoList);
  if (!_gizmoList.empty()) {
    // Gizmos are seen through the main camera alone, however many cameras drew; without a main
    // camera they are skipped.
    Camera* cam = Camera::main();
    if (cam != nullptr) DrawGizmos(*cam);
  }
  DrawUi(world);
  _surface->Present();
}

// Draws one camera's view: shadow map, clear, sky, opaque surfaces, see-through ones, then
// particles. The view filled here is handed to each of the surface draws, so matrices, fog and
// shadow values agree among them.
void GlRenderer::DrawCamera(Camera& camera, const std::vector<Renderer*>& renderers, const SceneLight& light) {
  View view;
  view.viewProj = camera.projectionMatrix() * camera.worldToCameraMatrix();
  view.eye = camera.transform().position();
  // With fog off the view keeps start and end at 0, which the shaders' rule fogEnd <= fogStart
  // reads as no fog.
  if (camera.fogOn()) {
    view.fogColor = Vector3(camera.fogColor.r, camera.fogColor.g, camera.fogColor.b);
    view.fogStart = camera.fogStart;
    view.fogEnd = camera.fogEnd;
  }
  // Has to run before the viewport is set below, because it leaves the viewport at the shadow
  // map's size. It also fills the shadow fields of the view.
  DrawShadowMap(camera, renderers, light, view);

  const Rect r = camera.pixelRect();
  const GLint x = static_cast<GLint>(r.x), y = static_cast<GLint>(r.y);
  // At least one pixel: a width of 0.4 truncates to 0 and is raised to 1, and a negative size,
  // which glViewport rejects as an error, becomes 1 too.
  const GLsizei w = std::max(1, static_cast<int>(r.width)), h = std::max(1, static_cast<int>(r.height));
  glViewport(x, y, w, h);
  // glClear ignores the viewport, so the scissor rectangle is what keeps this camera from wiping
  // the pictures of the others.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  glDepthMask(GL_TRUE);
  // The sky needs the clear as well, for the depth. Flags other than the three tested here clear
  // nothing, so the camera draws over the colour and depth already there.
  const bool sky = camera.clearFlags == CameraClearFlags::Sky;
  if (camera.clearFlags == CameraClearFlags::SolidColor || sky) {
    glClearColor(camera.clearColor.r, camera.clearColor.g, camera.clearColor.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (camera.clearFlags == CameraClearFlags::Depth) {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
  if (sky) DrawSky(camera, view.viewProj);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Front faces wind clockwise on screen in our left-handed conventions.
  glFrontFace(GL_CW);

  // What the camera can see: opaque first from the nearest to the farthest (the depth test then
  // skips shading hidden pixels), then the see-through ones from the farthest to the nearest.
  const ViewFrustum frustum(view.viewProj);
  _opaque.clear();
  _transparent.clear();
  for (Renderer* rd : renderers) {
    // The box serves twice: it is tested against the frustum, and its centre gives the sorting
    // distance. A renderer without a material goes with the opaque ones.
    const Bounds box = rd->bounds();
    if (!frustum.Overlaps(box)) continue;
    const Material* m = rd->sharedMaterial().get();
    const bool transparent = m != nullptr && m->transparent;
    (transparent ? _transparent : _opaque).push_back({Vec::SqrMagnitude(box.center - view.eye), rd});
  }
  // Squared distances sort like distances (3 before 4, 9 before 16) and spare the square root.
  // Surfaces at equal distance keep the list's order.
  SortKeepingTies(_opaque, [](const auto& a, const auto& b) { return a.first < b.first; });
  SortKeepingTies(_transparent, [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [d, rd] : _opaque) DrawRenderer(*rd, view, light);
  for (const auto& [d, rd] : _transparent) DrawRenderer(*rd, view, light);
  // Particles come after the surfaces, so the depth written by opaque ones hides the particles
  // behind them.
  DrawParticles(camera, view);
  // See-through surfaces and particles turn depth writes off; left so, they would also keep a
  // later depth clear from working.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Fills the camera's rectangle with one triangle that has no vertex data, so the vertex shader has
// to make the corners itself. The inverse matrix leads from clip space back to the world. Depth is
// neither tested nor written, so whatever is drawn later covers the sky.
void GlRenderer::DrawSky(Camera& camera, const Matrix4x4& viewProj) {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(_sky->id());
  glUniformMatrix4fv(_sky->Loc("uInverseViewProj"), 1, GL_FALSE, glm::value_ptr(Mat::Inverse(viewProj)));
  glUniform3f(_sky->Loc("uHorizon"), camera.clearColor.r, camera.clearColor.g, camera.clearColor.b);
  glUniform3f(_sky->Loc("uZenith"), camera.skyColor.r, camera.skyColor.g, camera.skyColor.b);
  glBindVertexArray(_emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++_stats.drawCalls;
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
}

// Draws the scene's depth as the light sees it and stores in the view what the surfaces need to
// read it. Each early return leaves view.shadowed false, so DrawRenderer then draws without
// shadows. The viewport is not put back; DrawCamera sets it afterwards.
void GlRenderer::DrawShadowMap(Camera& camera, const std::vector<Renderer*>& renderers, const SceneLight& light,
                               View& view) {
  if (!light.shadows || light.shadowStrength <= 0.0f) return;
  // Opaque meshes cast; see-through ones and the ray-marched blob (whose mesh is only its box) do not.
  _casters.clear();
  _casterBounds.clear();
  for (Renderer* rd : renderers) {
    const Material* m = rd->sharedMaterial().get();
    if (!rd->castShadows || (m != nullptr && (m->transparent || m->shaderId() == ShaderId::Metaball))) continue;
    const MeshPtr mesh = rd->drawnMesh();
    if (!mesh || mesh->vertexCount() == 0) continue;
    // _casters and _casterBounds grow together, so one index means the same renderer in both, and
    // in the flags of _casterDrawn read below.
    _casters.push_back(rd);
    _casterBounds.push_back(rd->bounds());
  }
  if (_casters.empty()) return;
  const std::optional<ShadowMap::Fit> fit =
      ShadowMap::FitLight(light.rotation, ShadowMap::ViewSlice(camera, light.shadowDistance), _casterBounds, _casterDrawn);
  if (!fit) return;
  if (!_shadowMap.Ensure()) {
    WarnOnce("shadow map", "the shadow map could not be made; shadows are not drawn");
    return;
  }

  // The surface may draw into a framebuffer other than 0, so the one bound now is remembered and
  // bound again after the pass.
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  glBindFramebuffer(GL_FRAMEBUFFER, _shadowMap.framebuffer());
  glViewport(0, 0, ShadowMap::kSize, ShadowMap::kSize);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  // Needed before the clear: with depth writes off, glClear would leave the depths of the last
  // pass in the map.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glFrontFace(GL_CW);
  // Depth pushed away from the light on steep faces; the receiver's normal offset does the rest.
  glEnable(GL_POLYGON_OFFSET_FILL);
  // The offset is 1.5 times the polygon's depth slope plus 2 of the smallest depth steps, so a
  // face square to the light moves by the constant part alone and a steep one by more.
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(_depth->id());
  glUniformMatrix4fv(_depth->Loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(fit->worldToClip));
  for (size_t i = 0; i < _casters.size(); ++i) {
    if (_casterDrawn[i] == 0) continue;
    Renderer& rd = *_casters[i];
    const GpuMesh* gpu = BindMesh(rd, rd.drawnMesh(), *_depth);
    // Casters are culled as on screen, so a two-sided material casts from both faces; a renderer
    // without a material drops its back faces.
    ApplyCull(rd.sharedMaterial() ? rd.sharedMaterial()->cull : CullMode::Back);
    // Lines are left out here, so a mesh made of lines casts no shadow.
    DrawRanges(*gpu, true);
    ++_stats.shadowCasters;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));

  // Clip space -1..1 to texture coordinates and depth 0..1.
  const Matrix4x4 toTexture = glm::scale(glm::translate(Matrix4x4(1.0f), Vector3(0.5f)), Vector3(0.5f));
  view.shadowed = true;
  // toTexture stands on the left and so applies last, scaling before it moves: -1 becomes -0.5 +
  // 0.5 = 0, 0 becomes 0.5, and 1 becomes 1.
  view.shadowMatrix = toTexture * fit->worldToClip;
  view.shadowStrength = light.shadowStrength;
  // Past the filter's reach (two texels), so that a lit face never reads its own depth.
  view.shadowNormalOffset = 2.5f * fit->texelWorld;
}

// Uploads _vertices and describes its layout in the shared vertex array. Sizes {3, 4, 2} make 9
// floats, a stride of 36 bytes and offsets 0, 12 and 28. The array stays bound for the caller's
// draw, and the sizes must add up to the floats the caller wrote per vertex.
void GlRenderer::UploadDynamic(std::initializer_list<int> attributeSizes) {
  // _vertices holds interleaved floats; attribute i has the i-th size, the rest are off.
  int floats = 0;
  for (int n : attributeSizes) floats += n;
  const GLsizei stride = static_cast<GLsizei>(floats * static_cast<int>(sizeof(float)));
  glBindVertexArray(_dynamicVao);
  glBindBuffer(GL_ARRAY_BUFFER, _dynamicVbo);
  // Replaces the buffer's whole contents, so vertices of an earlier upload cannot be drawn after
  // this.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(float)), _vertices.data(),
               GL_STREAM_DRAW);
  GLuint attribute = 0;
  std::size_t offset = 0;
  for (int n : attributeSizes) {
    glEnableVertexAttribArray(attribute);
    glVertexAttribPointer(attribute, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
    offset += static_cast<std::size_t>(n) * sizeof(float);
    ++attribute;
  }
  // The vertex array is shared by layouts of different lengths. After the particles' three
  // attributes the overlay uses two; attribute 2 would otherwise stay on with a stride and offset
  // that no longer fit the buffer.
  for (; attribute < 6; ++attribute) glDisableVertexAttribArray(attribute);
}

// Builds the particles of all systems into one vertex list and draws them with a single call.
// Built anew for each camera, since the squares face that camera's right and up axes.
void GlRenderer::DrawParticles(Camera& camera, const View& view) {
  // Two triangles per particle facing the camera: position, colour, corner in [-1, 1].
  constexpr size_t kFloats = 9;
  const Vector3 right = camera.transform().right(), up = camera.transform().up();
  _vertices.clear();
  for (const ParticleSystem* ps : _particleSystems)
    for (const ParticleSystem::Particle& p : ps->particles()) {
      // The size is the full edge of the square, so the corners lie half of it from the centre
      // along each axis: size 2 reaches 1 unit right and 1 unit up.
      const Vector3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
      const float corners[6][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
      for (const auto& c : corners) {
        const Vector3 at = p.position + r * c[0] + u * c[1];
        _vertices.insert(_vertices.end(), {at.x, at.y, at.z, p.color.r, p.color.g, p.color.b, p.color.a, c[0], c[1]});
      }
    }
  // Nine floats make a vertex and six vertices a particle: 10 particles give 540 floats, 60
  // vertices and add 10 to the count. A particle is counted once per camera.
  const GLsizei count = static_cast<GLsizei>(_vertices.size() / kFloats);
  _stats.particles += count / 6;
  if (count == 0) return;
  glUseProgram(_particleProgram->id());
  glUniformMatrix4fv(_particleProgram->Loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(view.viewProj));
  SetFog(*_particleProgram, view);
  UploadDynamic({3, 4, 2});  // position, colour, corner
  // See-through and unsorted: tested against depth, writing none.
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // Colour blends by source alpha, while the alpha channel adds up coverage: 0.5 over 0.5 gives
  // 0.5 + 0.5 * 0.5 = 0.75, where the colour factors would give 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArrays(GL_TRIANGLES, 0, count);
  ++_stats.drawCalls;
  glBindVertexArray(0);
}

namespace {

// Sets the uniforms of a program that a property block names; the uniform's own type
// decides how a value is passed (an int property may feed a float uniform and back).
void ApplyBlock(const GlProgram& program, const MaterialPropertyBlock& block, std::vector<std::string>& warned,
                std::vector<float>& packed) {
  // The program must be in use, since glUniform writes to the current one. Properties the program
  // does not have are skipped, so one block can serve several shaders.
  for (const MaterialPropertyBlock::Property& p : block.properties()) {
    const GlProgram::Uniform* u = program.Find(p.name);
    if (u == nullptr) continue;
    const float f = p.kind == MaterialPropertyBlock::Kind::Int ? static_cast<float>(p.intValue) : p.floatValue;
    // A float headed for an int uniform is cut toward zero: 2.9 arrives as 2.
    const int i = p.kind == MaterialPropertyBlock::Kind::Float ? static_cast<int>(p.floatValue) : p.intValue;
    switch (u->type) {
      case GL_FLOAT:
        glUniform1f(u->location, f);
        break;
      case GL_INT:
      case GL_BOOL:
        glUniform1i(u->location, i);
        break;
      case GL_FLOAT_VEC4:
      case GL_FLOAT_VEC3:
      case GL_FLOAT_VEC2: {
        const int comps = u->type == GL_FLOAT_VEC4 ? 4 : (u->type == GL_FLOAT_VEC3 ? 3 : 2);
        if (p.kind == MaterialPropertyBlock::Kind::VectorArray) {
          // The uniform's declared length caps the upload: 70 values for an array of 64 send the
          // first 64 and report 6 left out.
          const int n = std::min(static_cast<int>(p.arrayValue.size()), u->size);
          if (static_cast<int>(p.arrayValue.size()) > u->size &&
              std::find(warned.begin(), warned.end(), p.name) == warned.end()) {
            // This is the renderer's _warned list, which WarnOnce uses too, so a name reported in
            // either place is not reported again.
            warned.push_back(p.name);
            Debug::LogError("shader array " + p.name + " holds " + std::to_string(u->size) + " entries; " +
                            std::to_string(p.arrayValue.size() - static_cast<size_t>(n)) + " were left out");
          }
          // Vector4 is tightly packed: pass the components the uniform has.
          packed.resize(static_cast<size_t>(n * comps));
          // For a vec3 array the values (1,2,3,4) and (5,6,7,8) become 1 2 3 5 6 7: the fourth
          // component is dropped and no gap remains.
          for (int k = 0; k < n; ++k)
            for (int c = 0; c < comps; ++c) packed[static_cast<size_t>(k * comps + c)] = p.arrayValue[static_cast<size_t>(k)][c];
          if (n > 0) {
            if (comps == 4) glUniform4fv(u->location, n, packed.data());
            if (comps == 3) glUniform3fv(u->location, n, packed.data());
            if (comps == 2) glUniform2fv(u->location, n, packed.data());
          }
        } else if (p.kind == MaterialPropertyBlock::Kind::Vector) {
          const Vector4& v = p.vectorValue;
          if (comps == 4) glUniform4f(u->location, v.x, v.y, v.z, v.w);
          if (comps == 3) glUniform3f(u->location, v.x, v.y, v.z);
          if (comps == 2) glUniform2f(u->location, v.x, v.y);
        }
        break;
      }
      // Uniforms of other types, such as matrices and samplers, are left alone, so a block cannot
      // change the texture units set by Init.
      default:
        break;
    }
  }
}

}  // namespace

// Logs a message the first time its key appears. The draws meet the same condition again in each
// frame, and would otherwise fill the log with it.
void GlRenderer::WarnOnce(const std::string& key, const std::string& message) {
  if (std::find(_warned.begin(), _warned.end(), key) != _warned.end()) return;
  _warned.push_back(key);
  Debug::LogError(message);
}

// Picks the GPU mesh for a renderer and sets the uniforms that place it. The shadow pass and the
// camera pass both go through here, so a shadow takes the same pose as its surface. The program
// must be in use and the mesh not null; both callers see to that.
const GpuMesh* GlRenderer::BindMesh(Renderer& renderer, const MeshPtr& mesh, const GlProgram& prog) {
  // Skinned meshes go to world space through their bones, on the GPU while the shader
  // holds enough bones, else on the CPU.
  Matrix4x4 model = renderer.transform().localToWorldMatrix();
  const GpuMesh* gpu = nullptr;
  int skinned = 0;
  auto* smr = dynamic_cast<SkinnedMeshRenderer*>(&renderer);
  // Skinning needs bones, bind poses and one weight entry per vertex. A renderer that lacks one of
  // them is drawn as a rigid mesh under its own transform.
  if (smr != nullptr && !smr->bones.empty() && !mesh->bindposes().empty() &&
      mesh->boneWeights().size() == mesh->vertices().size()) {
    smr->GetSkinMatrices(_skin);
    // The skin matrices already lead to world space; keeping the object's own matrix would apply
    // its placement twice.
    model = Matrix4x4(1.0f);
    if (static_cast<int>(_skin.size()) <= ShaderSources::kMaxGpuBones) {
      gpu = &_cache.Mesh(mesh);
      skinned = 1;
      glUniformMatrix4fv(prog.Loc("uBones"), static_cast<GLsizei>(_skin.size()), GL_FALSE, glm::value_ptr(_skin[0]));
    } else if (gpu = _cache.StreamedSinceSweep(smr->GetInstanceID()); gpu == nullptr) {
      // Skinned once a frame, whether the shadow pass or a camera asks first.
      SkinVertices(*mesh, _skin, _skinPositions, _skinNormals);
      // Streamed under the renderer's id and not the mesh's, because two renderers sharing a mesh
      // can hold different poses.
      gpu = &_cache.Streamed(smr->GetInstanceID(), *mesh, _skinPositions, _skinNormals);
    }
  } else {
    gpu = &_cache.Mesh(mesh);
  }
  // The inverse transpose keeps normals square to the surface under uneven scale. With scale
  // (2,1,1) the edge (1,-1,0) becomes (2,-1,0) and its normal (1,1,0) becomes (0.5,1,0): their dot
  // product is 1 - 1 = 0.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
  glUniformMatrix4fv(prog.Loc("uModel"), 1, GL_FALSE, glm::value_ptr(model));
  glUniformMatrix3fv(prog.Loc("uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(normalMatrix));
  // Written for rigid meshes too, since the program would otherwise keep the 1 of a skinned mesh
  // drawn before.
  glUniform1i(prog.Loc("uSkinned"), skinned);
  return gpu;
}

// Issues one draw for each range of the mesh's index buffer that is not empty. The shadow pass
// sets trianglesOnly to leave lines out. Uniforms, culling and blending must be set beforehand.
void GlRenderer::DrawRanges(const GpuMesh& gpu, bool trianglesOnly) {
  glBindVertexArray(gpu.vao);
  for (const GpuMesh::Range& range : gpu.ranges) {
    if (range.count == 0 || (trianglesOnly && range.topology != MeshTopology::Triangles)) continue;
    const GLenum mode = range.topology == MeshTopology::Triangles ? GL_TRIANGLES : GL_LINES;
    // GL takes the start as a byte offset: a range that begins at index 300 starts at byte 1200.
    glDrawElements(mode, range.count, GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<size_t>(range.offset) * sizeof(uint32_t)));
    ++_stats.drawCalls;
    if (mode == GL_TRIANGLES) _stats.triangles += range.count / 3;
  }
  glBindVertexArray(0);
}

// The mode names the side that is dropped. Which side counts as the front follows from
// glFrontFace, set to clockwise by the camera and shadow passes before they call this.
void GlRenderer::ApplyCull(CullMode cull) {
  if (cull == CullMode::Off) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(cull == CullMode::Back ? GL_BACK : GL_FRONT);
  }
}

// Sets the eye position along with the fog, whose distances are measured from it. The program must
// be in use.
void GlRenderer::SetFog(const GlProgram& prog, const View& view) {
  glUniform3fv(prog.Loc("uCameraPos"), 1, glm::value_ptr(view.eye));
  glUniform3fv(prog.Loc("uFogColor"), 1, glm::value_ptr(view.fogColor));
  glUniform1f(prog.Loc("uFogStart"), view.fogStart);
  glUniform1f(prog.Loc("uFogEnd"), view.fogEnd);
}

// Draws one renderer with its material. It writes the on/off uniforms on each call, because
// programs are shared and would otherwise show the last renderer's settings. The order matters:
// plain values first, then the material's block, then the renderer's, so the later one wins.
void GlRenderer::DrawRenderer(Renderer& renderer, const View& view, const SceneLight& light) {
  const MeshPtr mesh = renderer.drawnMesh();
  if (!mesh || mesh->vertexCount() == 0) return;
  // Made once and shared by the renderers that have no material.
  static const Material kDefault;
  const Material& mat = renderer.sharedMaterial() ? *renderer.sharedMaterial() : kDefault;
  const ShaderId shader = mat.shaderId();
  const bool metaball = shader == ShaderId::Metaball;
  if (shader == ShaderId::Unknown)
    WarnOnce(mat.shader, "unknown shader " + JsonText::TextExcerpt(mat.shader) + ": drawn with \"Standard\"");
  const GlProgram& prog = metaball ? *_metaball : *_mesh;
  glUseProgram(prog.id());
  const GpuMesh* gpu = BindMesh(renderer, mesh, prog);
  glUniformMatrix4fv(prog.Loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(view.viewProj));
  // A "_Color" vector in the renderer's block replaces the material's colour as a whole, alpha
  // included; it is not multiplied in. Another kind of property under that name is ignored.
  Color color = mat.color;
  if (const auto* p = renderer.propertyBlock().Find("_Color"); p != nullptr && p->kind == MaterialPropertyBlock::Kind::Vector)
    color = {p->vectorValue.x, p->vectorValue.y, p->vectorValue.z, p->vectorValue.w};
  glUniform4f(prog.Loc("uColor"), color.r, color.g, color.b, color.a);
  glUniform1i(prog.Loc("uUseVertexColor"), mat.vertexColors ? 1 : 0);
  glUniform1i(prog.Loc("uLit"), mat.lit() ? 1 : 0);
  SetFog(prog, view);
  glUniform3fv(prog.Loc("uLightDir"), 1, glm::value_ptr(light.direction));
  glUniform3fv(prog.Loc("uLightColor"), 1, glm::value_ptr(light.color));
  glUniform3fv(prog.Loc("uAmbient"), 1, glm::value_ptr(light.ambient));
  glUniform1f(prog.Loc("uGlossiness"), Mathf::Clamp01(mat.glossiness));
  glUniform1f(prog.Loc("uShininess"), mat.shininess);
  glUniform1f(prog.Loc("uRimStrength"), std::max(mat.rimStrength, 0.0f));
  glUniform3f(prog.Loc("uRimColor"), mat.rimColor.r, mat.rimColor.g, mat.rimColor.b);
  glUniform1f(prog.Loc("uTranslucency"), Mathf::Clamp01(mat.translucency));
  // Takes a shadow map drawn for this view, a renderer that receives shadows and a lit material;
  // with one missing, the shadow uniforms below are not needed.
  const bool shadowed = view.shadowed && renderer.receiveShadows && mat.lit();
  glUniform1i(prog.Loc("uShadowOn"), shadowed ? 1 : 0);
  if (shadowed) {
    // The active unit goes back to 0 right after the bind, so later code that binds without
    // choosing a unit does not replace the shadow map.
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, _shadowMap.texture());
    glActiveTexture(GL_TEXTURE0);
    glUniformMatrix4fv(prog.Loc("uShadowMatrix"), 1, GL_FALSE, glm::value_ptr(view.shadowMatrix));
    glUniform1f(prog.Loc("uShadowStrength"), view.shadowStrength);
    glUniform1f(prog.Loc("uShadowNormalOffset"), view.shadowNormalOffset);
    // The width of one shadow map texel in texture coordinates, which run from 0 to 1 over kSize
    // texels.
    glUniform1f(prog.Loc("uShadowTexel"), 1.0f / static_cast<float>(ShadowMap::kSize));
  }
  const bool textured = mat.mainTexture != nullptr;
  glUniform1i(prog.Loc("uHasTexture"), textured ? 1 : 0);
  if (textured) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _cache.Texture(mat.mainTexture));
  }
  if (metaball) {
    // Values a renderer does not give read as none, not as the last renderer's.
    glUniform1i(prog.Loc("_SphereNum"), 0);
    glUniform1f(prog.Loc("_Radius"), 0.0f);
  }
  ApplyBlock(prog, mat.properties, _warned, _packed);
  // After the material's block, so a value given for this one renderer overrides the material's.
  ApplyBlock(prog, renderer.propertyBlock(), _warned, _packed);
  // Must follow both blocks: they may have written the raw "_SphereNum", which this replaces with
  // the count really uploaded.
  if (metaball) BindSpheres(renderer, mat, prog);

  // The metaball is seen from inside its mesh too, so it draws both faces.
  ApplyCull(metaball ? CullMode::Off : mat.cull);
  if (mat.transparent) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // See-through surfaces are tested against depth but write none, so one does not hide another
    // that is drawn after it.
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  DrawRanges(*gpu, false);
}

namespace {

// A property of the renderer's block, else of the material's.
const MaterialPropertyBlock::Property* FindProperty(const Renderer& renderer, const Material& mat,
                                                    std::string_view name) {
  // The renderer's own value hides the material's, in the same order of precedence that ApplyBlock
  // gets from being called twice. Null when neither has the name.
  if (const auto* p = renderer.propertyBlock().Find(name)) return p;
  return mat.properties.Find(name);
}

}  // namespace

// Sorts the metaball's spheres into a grid on the CPU and passes the grid to the shader as two
// float textures plus its bounds, cell size and dimensions. Called between the property blocks and
// the draw, with the program in use.
void GlRenderer::BindSpheres(Renderer& renderer, const Material& mat, const GlProgram& prog) {
  // The spheres drawn: "_SphereNum" of "_Positions", at most the shader's limit.
  const auto* positions = FindProperty(renderer, mat, "_Positions");
  const auto* number = FindProperty(renderer, mat, "_SphereNum");
  const auto* radius = FindProperty(renderer, mat, "_Radius");
  // Reads a number given as int or float; a missing property counts as 0.
  const auto valueOf = [](const MaterialPropertyBlock::Property* p) {
    if (p == nullptr) return 0.0f;
    return p->kind == MaterialPropertyBlock::Kind::Int ? static_cast<float>(p->intValue) : p->floatValue;
  };
  int count = positions != nullptr && positions->kind == MaterialPropertyBlock::Kind::VectorArray
                  ? static_cast<int>(positions->arrayValue.size())
                  : 0;
  // The smaller of the two wins: 8 positions with "_SphereNum" 5 draw 5 spheres, and with 12 they
  // draw 8. With no "_SphereNum" none are drawn.
  count = std::min(count, static_cast<int>(valueOf(number)));
  if (count > kMetaballShaderMaxSpheres) {
    WarnOnce("_Positions", "the \"Metaball\" shader draws " + std::to_string(kMetaballShaderMaxSpheres) + " of " +
                               std::to_string(count) + " spheres");
    count = kMetaballShaderMaxSpheres;
  }
  const float r = valueOf(radius);
  _sphereGrid.Build(
      count > 0 ? std::span(positions->arrayValue.data(), static_cast<std::size_t>(count)) : std::span<const Vector4>(),
      2.5f * r);
  // Without entries there is no first element to upload from. The shader is told 0 spheres, and
  // the textures keep their old contents unread.
  if (_sphereGrid.entries.empty()) {
    glUniform1i(prog.Loc("_SphereNum"), 0);
    return;
  }
  glUniform1i(prog.Loc("_SphereNum"), count);
  const SphereGrid& g = _sphereGrid;
  // The ranges hold two floats per texel, hence half their number as the texel count; the entries
  // are four floats each, one texel per entry.
  UploadSphereTexture(_sphereTextures[0], kSphereCellsUnit, GL_RG32F, GL_RG, 2, g.ranges.data(), g.ranges.size() / 2);
  UploadSphereTexture(_sphereTextures[1], kSphereEntriesUnit, GL_RGBA32F, GL_RGBA, 4, &g.entries[0].x,
                      g.entries.size());
  glUniform3fv(prog.Loc("uGridLo"), 1, glm::value_ptr(g.lo));
  glUniform3fv(prog.Loc("uGridHi"), 1, glm::value_ptr(g.hi));
  glUniform1f(prog.Loc("uGridCell"), g.cell);
  glUniform3i(prog.Loc("uGridDims"), g.dims[0], g.dims[1], g.dims[2]);
}

// Stores a flat list of texels in a texture of fixed width, row after row, so texel i lands in
// column i % width of row i / width. The texture stays bound to its unit for the coming draw.
void GlRenderer::UploadSphereTexture(SphereTexture& texture, int unit, unsigned internalFormat, unsigned format,
                                     int components, const float* data, std::size_t texels) {
  constexpr int kWidth = ShaderSources::kMetaballTextureWidth;
  // Rounds up, so a row that is partly used counts: at a width of 4, 10 texels would need (10 + 3)
  // / 4 = 3 rows.
  const int rows = static_cast<int>((texels + kWidth - 1) / kWidth);
  glActiveTexture(GL_TEXTURE0 + unit);
  if (texture.id == 0) glGenTextures(1, &texture.id);
  glBindTexture(GL_TEXTURE_2D, texture.id);
  if (rows > texture.rows) {
    // Grown only, never shrunk: a frame of fewer spheres uploads into the rows there are.
    texture.rows = rows;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), kWidth, rows, 0, format, GL_FLOAT, nullptr);
    // The default filter expects mipmaps, and without them the texture would be incomplete and
    // read as black. Nearest also keeps neighbouring entries from being mixed.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  // Whole rows, then the rest of the last one.
  const int full = static_cast<int>(texels / kWidth);
  // A single upload covers a rectangle, so a list that ends inside a row takes two: at a width of
  // 4, 10 texels go as two whole rows and then 2 texels in row 2.
  if (full > 0) glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, full, format, GL_FLOAT, data);
  const int rest = static_cast<int>(texels % kWidth);
  if (rest > 0)
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, full, rest, 1, format, GL_FLOAT,
                    data + static_cast<std::size_t>(full) * kWidth * components);
  glActiveTexture(GL_TEXTURE0);
}

// Draws canvas quads and canvas labels interleaved by sorting order. The quads are uploaded once
// and drawn in runs of equal order. This relies on Overlay::Populate giving them in ascending
// order, since labels are released by comparing with the order of the next run.
void GlRenderer::DrawOverlay(World& world) {
  const Vector2 screen(static_cast<float>(_surface->width()), static_cast<float>(_surface->height()));
  Overlay::Populate(world, screen, _overlayScratch, _quads);
  _stats.overlayQuads = static_cast<int>(_quads.size());
  // The labels of canvases, by canvas order; ties keep the order they were made in.
  _canvasLabels.clear();
  // Indices into _labels are collected, not copies; labels without a sorting order are left out.
  for (std::size_t i = 0; i < _labels.labels.size(); ++i)
    if (_labels.labels[i].sortingOrder) _canvasLabels.push_back(i);
  SortKeepingTies(_canvasLabels, [this](std::size_t a, std::size_t b) {
    return *_labels.labels[a].sortingOrder < *_labels.labels[b].sortingOrder;
  });
  // Moves only forward, so a label is handed to ImGui once at most.
  std::size_t nextLabel = 0;
  // Draws the labels not drawn yet whose canvas sorts below `order` (all of them for none).
  auto labelsBelow = [&](std::optional<int> order) {
    std::size_t end = nextLabel;
    while (end < _canvasLabels.size() && (!order || *_labels.labels[_canvasLabels[end]].sortingOrder < *order)) ++end;
    // Without ImGui the labels are passed over, yet nextLabel still advances.
    if (end > nextLabel && _imgui)
      _imgui->DrawCanvasLabels(_labels, std::span(_canvasLabels).subspan(nextLabel, end - nextLabel));
    nextLabel = end;
  };
  if (!_quads.empty()) {
    // Two triangles per quad: position (pixels) and uv.
    _vertices.resize(_quads.size() * 6 * 4);
    for (size_t q = 0; q < _quads.size(); ++q) {
      const Rect& r = _quads[q].rect;
      const float corners[6][4] = {{r.xMin(), r.yMin(), 0, 0}, {r.xMin(), r.yMax(), 0, 1}, {r.xMax(), r.yMax(), 1, 1},
                                   {r.xMin(), r.yMin(), 0, 0}, {r.xMax(), r.yMax(), 1, 1}, {r.xMax(), r.yMin(), 1, 0}};
      // Six corners of four floats make 24 per quad, so quad 2 starts at float 48, which is vertex
      // 12. DrawQuads counts on this when it starts at q * 6.
      std::copy(&corners[0][0], &corners[0][0] + 24, _vertices.begin() + static_cast<std::ptrdiff_t>(q * 24));
    }
    UploadDynamic({2, 2});  // pixel position, uv
  }
  // Canvas by canvas, each canvas's labels over its quads and under the next canvas.
  for (size_t run = 0; run < _quads.size();) {
    // With quads of orders 0, 0, 5 and labels of orders 0, 3, 5, the first run draws two quads,
    // the second first releases labels 0 and 3 and then draws its quad, and label 5 follows after
    // the loop.
    const int order = _quads[run].sortingOrder;
    size_t runEnd = run;
    while (runEnd < _quads.size() && _quads[runEnd].sortingOrder == order) ++runEnd;
    labelsBelow(order);
    DrawQuads(screen, run, runEnd);
    run = runEnd;
  }
  // The labels left belong to the last canvas of quads or to canvases above it, or there were no
  // quads at all.
  labelsBelow(std::nullopt);
}

// Draws quads begin up to, not including, end from the vertices DrawOverlay uploaded. It sets its
// program, vertex array and state anew on each call, because label drawing may have come between
// two runs.
void GlRenderer::DrawQuads(const Vector2& screen, std::size_t begin, std::size_t end) {
  glUseProgram(_overlay->id());
  glBindVertexArray(_dynamicVao);
  glUniform2f(_overlay->Loc("uScreen"), screen.x, screen.y);
  glUniform1i(_overlay->Loc("uTexture"), 0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // One draw per quad, in list order: colour, texture and disc shape are uniforms, and with no
  // depth test the later quad covers the earlier.
  for (size_t q = begin; q < end; ++q) {
    const OverlayQuad& quad = _quads[q];
    glUniform4f(_overlay->Loc("uColor"), quad.color.r, quad.color.g, quad.color.b, quad.color.a);
    glUniform1i(_overlay->Loc("uHasTexture"), quad.texture ? 1 : 0);
    if (quad.texture) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, _cache.Texture(quad.texture));
    }
    glUniform1i(_overlay->Loc("uDisc"), quad.disc ? 1 : 0);
    glUniform2f(_overlay->Loc("uDiscPixels"), quad.rect.width, quad.rect.height);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(q * 6), 6);
    ++_stats.drawCalls;
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

// Draws the collected gizmos over the finished picture, without a depth test, so they show through
// whatever lies in front. Lines and wire edges gather in one vertex list and go out last in a
// single draw, after the solid meshes.
void GlRenderer::DrawGizmos(Camera& camera) {
  // Lines, and wire meshes turned into lines; solid meshes are drawn flat in their colour.
  _vertices.clear();
  auto line = [&](const Vector3& a, const Vector3& b, const Color& c) {
    _vertices.insert(_vertices.end(), {a.x, a.y, a.z, c.r, c.g, c.b, c.a, b.x, b.y, b.z, c.r, c.g, c.b, c.a});
  };
  for (const GizmoList::Line& l : _gizmoList.lines) line(l.from, l.to, l.color);
  for (const GizmoList::MeshItem& m : _gizmoList.meshes) {
    if (!m.wire) continue;
    const auto& v = m.mesh->vertices();
    for (int s = 0; s < m.mesh->subMeshCount(); ++s) {
      const auto& idx = m.mesh->GetIndices(s);
      const size_t prim = m.mesh->GetTopology(s) == MeshTopology::Triangles ? 3 : 2;
      // A trailing group with too few indices is dropped. A triangle gives the edges 0-1, 1-2 and
      // 2-0, a line pair just one; an edge shared by two triangles is added twice.
      for (size_t i = 0; i + prim <= idx.size(); i += prim)
        for (size_t k = 0; k < (prim == 3 ? 3u : 1u); ++k) {
          const uint32_t a = idx[i + k], b = idx[i + (k + 1) % prim];
          // Indices past the vertex list are skipped, as they would read outside it.
          if (a >= v.size() || b >= v.size()) continue;
          line(Mat::MultiplyPoint3x4(m.matrix, v[a]), Mat::MultiplyPoint3x4(m.matrix, v[b]), m.color);
        }
    }
  }
  const Matrix4x4 viewProj = camera.projectionMatrix() * camera.worldToCameraMatrix();
  const Rect r = camera.pixelRect();
  glViewport(static_cast<GLint>(r.x), static_cast<GLint>(r.y), std::max(1, static_cast<int>(r.width)),
             std::max(1, static_cast<int>(r.height)));
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (const GizmoList::MeshItem& m : _gizmoList.meshes) {
    if (m.wire || !m.mesh || m.mesh->vertexCount() == 0) continue;
    glUseProgram(_mesh->id());
    // A default View has fog start and end at 0, which turns fog off and keeps gizmos in their
    // plain colour.
    SetFog(*_mesh, View{});
    const GpuMesh& gpu = _cache.Mesh(m.mesh);
    glUniformMatrix4fv(_mesh->Loc("uModel"), 1, GL_FALSE, glm::value_ptr(m.matrix));
    glUniformMatrix4fv(_mesh->Loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    // The mesh program still holds the values of the last renderer drawn, so skinning, vertex
    // colours, lighting and texture are switched off one by one.
    glUniform1i(_mesh->Loc("uSkinned"), 0);
    glUniform4f(_mesh->Loc("uColor"), m.color.r, m.color.g, m.color.b, m.color.a);
    glUniform1i(_mesh->Loc("uUseVertexColor"), 0);
    glUniform1i(_mesh->Loc("uLit"), 0);
    glUniform1i(_mesh->Loc("uHasTexture"), 0);
    glBindVertexArray(gpu.vao);
    for (const GpuMesh::Range& range : gpu.ranges)
      if (range.count > 0 && range.topology == MeshTopology::Triangles)
        glDrawElements(GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<size_t>(range.offset) * sizeof(uint32_t)));
    ++_stats.drawCalls;
  }
  // A line is two vertices of 7 floats (position and colour), hence 14 here and 7 for the vertex
  // count below.
  _stats.gizmoLines = static_cast<int>(_vertices.size() / 14);
  if (!_vertices.empty()) {
    glUseProgram(_lines->id());
    glUniformMatrix4fv(_lines->Loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    UploadDynamic({3, 4});  // position, colour
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(_vertices.size() / 7));
    ++_stats.drawCalls;
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  // Back to the whole window for the debug UI, which is drawn next.
  glViewport(0, 0, _surface->width(), _surface->height());
}

// Opens the ImGui frame and collects the labels that DrawOverlay and DrawUi share. The unscaled
// frame time keeps the UI's clock apart from the game's time scale.
void GlRenderer::BeginUi(World& world) {
  if (_imgui) _imgui->NewFrame(_surface->width(), _surface->height(), Time::unscaledDeltaTime());
  CollectDebugLabels(world, _labels);
}

// Draws the debug labels, lets the tool callback add its own UI if one is set, then renders the
// ImGui frame that BeginUi opened. The callback has to run before Render, which closes the frame.
void GlRenderer::DrawUi(World& world) {
  if (!_imgui) return;
  _imgui->DrawLabels(_labels);
  if (onToolUi) onToolUi(world);
  _imgui->Render();
}

// Without a surface, after a failed start, the sizes are 0 and the buffer is empty.
void GlRenderer::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
  width = _surface ? _surface->width() : 0;
  height = _surface ? _surface->height() : 0;
  rgba.clear();
  if (_surface) _surface->ReadPixels(rgba);
}

// Passes on the result of WritePng. With no surface it is handed an empty image of 0 by 0.
Result<void> GlRenderer::SaveScreenshot(const std::string& path) const {
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  ReadPixels(rgba, w, h);
  return WritePng(path, w, h, rgba);
}

}  // namespace sg
