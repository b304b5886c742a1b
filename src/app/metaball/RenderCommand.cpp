/*
 * Draws one offscreen picture of a mesh and saves it as PNG. Run gets the mesh either by building
 * the cells through BuildCommand::MakeMesh or by reading a mesh dump, then sets up a small world
 * with the object, a camera and a light. The camera is placed from the mesh's bounds, so these
 * have to be computed first. A single world step comes before the pixels are read back and
 * written.
 */
#include "app/metaball/RenderCommand.h"

#include "app/metaball/BuildCommand.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/PixelSize.h"
#include "engine/io/JsonText.h"
#include "engine/math/Rotation.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Screenshot.h"
#include "metaball/io/InputText.h"
#include "metaball/io/MeshJsonReader.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace sg {
namespace {

// Both sides have to lie in 1 to 8192. The lower limit also keeps the height from being zero in
// the aspect division of Run.
Result<PixelSize> ParseSize(const std::string& text) {
  const std::optional<PixelSize> size = PixelSize::Parse(text, 1, 8192);
  if (!size) return Failure{fmt::format("--size must be WxH with 1 to 8192 pixels each, not \"{}\"", text)};
  return *size;
}

}  // namespace

CLI::App* RenderCommand::Register(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand("render", "Render a lit, vertex-coloured preview of a mesh or a cells file to PNG");
  cmd->add_option("IN", input, "A cells .json file (built with the build defaults) or a mesh .json dump")->required();
  cmd->add_option("-o,--output", output, "The PNG to write")->required();
  cmd->add_option("--size", size, "Picture size WxH in pixels")->capture_default_str();
  return cmd;
}

Result<void> RenderCommand::Run() const {
  const Result<PixelSize> picture = ParseSize(size);
  if (picture.HasError()) return Failure{picture.GetError()};
  int width = picture.Get().width, height = picture.Get().height;

  // A cells file has "cells"; anything else is read as a mesh dump.
  const Result<std::string> read = InputText::Read(input);
  if (read.HasError()) return Failure{read.GetError()};
  const std::string& text = read.Get();
  // Parsed here only to tell the two kinds of input apart; the chosen reader goes through the
  // content again.
  const Result<nlohmann::json> probe = JsonText::Parse<nlohmann::json>(text);
  if (probe.HasError()) return Failure{fmt::format("{}: {}", input, probe.GetError())};
  std::shared_ptr<Mesh> mesh;
  if (probe.Get().is_object() && probe.Get().contains("cells")) {
    // Used without Register: apart from the fields set here, the command keeps its defaults, and
    // with repeat unset the builder runs once.
    BuildCommand build;
    build.cells = input;
    build.options.allowCut = true;  // a preview of a cut mesh still shows the cells
    CellsMeshBuild::Output built;
    std::vector<double> timings;
    if (const Result<void> made = build.MakeMesh(built, timings); made.HasError()) return made;
    if (!built.warning.empty()) std::fprintf(stderr, "metaball render: %s\n", built.warning.c_str());
    mesh = built.mesh;
  } else {
    mesh = std::make_shared<Mesh>();
    if (const Result<void> parsed = MeshJsonReader::Parse(text, input, *mesh); parsed.HasError()) return parsed;
  }
  // The framing below relies on these bounds for both kinds of mesh.
  mesh->RecalculateBounds();

  World world;
  World::Scope scope(world);
  SurfaceOptions options;
  options.width = width;
  options.height = height;
  options.headless = true;
  GlRenderer& renderer = world.GetOrAddModule<GlRenderer>(options);
  if (const Result<void>& started = renderer.started(); started.HasError())
    return Failure{"cannot render: " + started.GetError()};

  SceneObject& object = world.CreateObject("Mesh");
  object.AddComponent<MeshFilter>().sharedMesh(mesh);
  object.AddComponent<MeshRenderer>().sharedMaterial(Material::Standard(Color::white()));

  // Frame the bounds' sphere from the front, a little from above and the right, with the light
  // coming from over the viewer's shoulder.
  const Bounds& b = mesh->bounds();
  // The floor keeps the distance above zero for an empty mesh or a single point.
  const float radius = std::max(glm::length(b.extents), 0.01f);
  SceneObject& cameraObject = world.CreateObject("Camera");
  Camera& camera = cameraObject.AddComponent<Camera>();
  camera.clearColor = Color(0.16f, 0.17f, 0.2f, 1.0f);
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const float halfFov = 0.5f * camera.fieldOfView * 3.14159265f / 180.0f;
  // The tangent of half the view angle, taken for the tighter direction. In a picture of 256x512
  // the aspect is 0.5, so with a 60 degree field the tangent drops from 0.577 to 0.289 and the
  // width decides; in a wide picture the height does.
  const float fit = std::min(std::tan(halfFov), std::tan(halfFov) * aspect);
  // At radius / sin(angle) the sphere just touches the sides of the view; 1.05 leaves a small
  // margin. For a square picture and a 60 degree field that gives radius / 0.5 * 1.05 = 2.1 radii.
  const float distance = radius / std::sin(std::atan(fit)) * 1.05f;
  const Quaternion view = Rot::Euler(20.0f, -30.0f, 0.0f);
  cameraObject.transform().rotation(view);
  // Backs off from the centre against the viewing direction, which keeps the centre in the middle
  // of the picture whatever the rotation.
  cameraObject.transform().position(b.center - Rot::Rotate(view, Vector3(0, 0, 1)) * distance);
  // The planes enclose the sphere with half a radius to spare on both sides: at a distance of 2.1
  // radii they lie at 0.6 and 3.6. With a very wide field the distance falls towards 1.05 radii
  // and the difference turns negative, so 1% of the distance is the least, as a perspective near
  // plane has to be positive.
  camera.nearClipPlane = std::max(distance - radius * 1.5f, distance * 0.01f);
  camera.farClipPlane = distance + radius * 1.5f;
  SceneObject& light = world.CreateObject("Light");
  light.AddComponent<Light>();
  light.transform().rotation(Rot::Euler(35.0f, -50.0f, 0.0f));

  // One step is enough for a still picture, and it has to come before ReadPixels, which would
  // otherwise find no frame of this scene.
  world.Step(1.0f / 60.0f);
  std::vector<std::uint8_t> rgba;
  renderer.ReadPixels(rgba, width, height);

  if (const Result<void> written = WritePng(output, width, height, rgba); written.HasError())
    return Failure{fmt::format("cannot write the picture: {}", written.GetError())};
  return {};
}

}  // namespace sg
