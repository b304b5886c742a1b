// One drag step of the touch blobs on the objects of their own scenes, and on versions four
// times larger: the jelly slime (deform, normals, collider refit) with a dome of 2 x 2 the
// rings and meridians, and the draggable metaball (move plus the blob's full rebuild) with
// its 13-node flower tiled four times. Each step is a real frame of one physics step with
// the pointer held on the blob, moving 3 pixels to and fro; the parts are timed alone too.
// Last, a drawn frame of the shader blob with its own 21 spheres and with 1,024.
// The larger versions are the scene files edited on load.
#include "blobs/BlobComponents.h"
#include "blobs/Slime.h"
#include "blobs/SlimeDome.h"
#include "engine/core/CoreComponents.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Screen.h"
#include "engine/io/BuildListFile.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/GlRenderer.h"
#include "metaball/model/MetaballComponents.h"
#include "metaball/model/StaticMetaballSeed.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace sg {
namespace {

constexpr float kStep = 0.02f;  ///< one frame is one physics step

/// A blob scene of the project, edited as JSON (to make a larger version), loaded alone in its
/// own world from a scratch asset folder, the pointer not yet down.
struct BlobScene {
  World world;
  World::Scope scope{world};
  std::filesystem::path folder;
  bool loaded = false;

  BlobScene(const std::string& name, const std::function<void(nlohmann::json&)>& edit) {
    Screen::SetSize(540, 960);
    ComponentRegistry& r = world.componentRegistry();
    RegisterEngineCoreComponents(r);
    RegisterPhysicsComponents(r);
    RegisterMetaballComponents(r);
    RegisterBlobComponents(r);
    const std::filesystem::path source = std::filesystem::path(SLIMEGATE_SOURCE_DIR) / "assets/scenes" / (name + ".json");
    std::ifstream in(source);
    nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
    if (scene.is_discarded()) return;
    edit(scene);
    folder = std::filesystem::temp_directory_path() / ("slimegate-bench-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "scenes");
    std::ofstream(folder / "scenes/Bench.json") << scene.dump();
    std::ofstream(folder / "build-list.json") << R"({"scenes": [{"index": 0, "name": "Bench", "file": "scenes/Bench.json"}]})";
    loaded = !BuildListFile::Register(world, AssetLoader(folder)).HasError() && world.LoadScene("Bench");
    world.Step(kStep);  // the scene comes alive
  }
  ~BlobScene() {
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  SceneObject& operator[](const std::string& name) const { return *world.Find(name); }
  /// Presses on a world point, then steps to and fro by 3 pixels once per iteration.
  void Drag(benchmark::State& state, const Vector3& on) {
    const Vector3 s = Camera::main()->WorldToScreenPoint(on);
    world.input().PointerDown(Vector2(s.x, s.y));
    world.Step(kStep);
    float dx = 3.0f;
    for (auto _ : state) {
      world.input().PointerMove(Vector2(s.x + dx, s.y));
      dx = -dx;
      world.Step(kStep);
    }
  }
};

nlohmann::json* FindObject(nlohmann::json& scene, const std::string& name) {
  for (nlohmann::json& o : scene["objects"])
    if (o.value("name", "") == name) return &o;
  return nullptr;
}

/// The dome with scale x scale its rings and meridians.
void ScaleDome(nlohmann::json& scene, int scale) {
  for (nlohmann::json& c : (*FindObject(scene, "Slime"))["components"])
    if (c["type"] == "SlimeDome") {
      c["fields"]["rings"] = 12 * scale;
      c["fields"]["segments"] = 48 * scale;
    }
}

/// The node flower tiled copies times, side by side (copies get new ids and names).
void TileFlower(nlohmann::json& scene, int copies) {
  std::vector<nlohmann::json> originals;
  for (const nlohmann::json& o : scene["objects"])
    if (o.value("name", "").rfind("Node ", 0) == 0) originals.push_back(o);
  int id = 1000;
  for (int c = 1; c < copies; ++c)
    for (nlohmann::json copy : originals) {
      copy["id"] = id++;
      copy["name"] = copy["name"].get<std::string>() + " copy " + std::to_string(c);
      copy["position"][0] = copy["position"][0].get<float>() + 1.4f * static_cast<float>(c % 2);
      copy["position"][1] = copy["position"][1].get<float>() - 1.3f * static_cast<float>(c / 2);
      scene["objects"].push_back(copy);
    }
}

void BM_JellyDragStep(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  BlobScene scene("JellySlime", [&](nlohmann::json& s) { ScaleDome(s, scale); });
  if (!scene.loaded) return state.SkipWithError("the scene did not load");
  MeshFilter& filter = *scene["Slime"].GetComponent<MeshFilter>();
  const std::vector<Vector3> rest = filter.sharedMesh()->vertices();
  scene.Drag(state, Vector3(-0.15f, 0.35f, -0.9f));
  if (filter.sharedMesh()->vertices() == rest) state.SkipWithError("the drag did not reach the slime");
  state.counters["vertices"] = static_cast<double>(rest.size());
}
BENCHMARK(BM_JellyDragStep)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The parts of a jelly step alone, on the same meshes.
void BM_JellyParts(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const int part = static_cast<int>(state.range(1));
  World world;
  World::Scope scope(world);
  SceneObject& o = world.CreateObject("Slime");
  MeshCollider& collider = o.AddComponent<MeshCollider>();
  const MeshPtr mesh = SlimeDome::Build(0.9f, 1.2f, 12 * scale, 48 * scale);
  collider.sharedMesh(mesh);
  Physics::SyncTransforms();
  const std::map<int, int> table = Slime::BuildInwardNeighbours(mesh->vertices());
  std::vector<int> movable;
  for (const auto& [v, inward] : table) movable.push_back(v);
  std::vector<Vector3> vertices = mesh->vertices(), scratch;
  float dx = 0.01f;
  for (auto _ : state) {
    dx = -dx;
    if (part == 0) Slime::Deform(vertices, movable, Vector3(-0.15f, 0.35f, -0.9f), Vector3(dx, 0.0f, 0.0f), scratch);
    if (part == 1) mesh->RecalculateNormals();
    if (part == 2) {
      mesh->MutableVertices()[0].x += dx;
      mesh->MarkModified();
      collider.sharedMesh(mesh);
      Physics::SyncTransforms();
    }
  }
  static const char* const kParts[] = {"deform", "normals", "collider"};
  state.SetLabel(kParts[part]);
}
BENCHMARK(BM_JellyParts)->ArgsProduct({{1, 2}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

void BM_MetaballDragStep(benchmark::State& state) {
  const int copies = static_cast<int>(state.range(0));
  BlobScene scene("DraggableMetaball", [&](nlohmann::json& s) { TileFlower(s, copies); });
  if (!scene.loaded) return state.SkipWithError("the scene did not load");
  const auto* seed = scene["Blob"].GetComponent<StaticMetaballSeed>();
  const MeshPtr first = seed->Mesh();
  scene.Drag(state, scene["Node 8"].transform().position());
  if (seed->Mesh() == first) state.SkipWithError("the drag did not grab a node");
  state.counters["nodes"] = static_cast<double>(13 * copies);
  state.counters["triangles"] = static_cast<double>(seed->Mesh()->triangles().size() / 3);
}
BENCHMARK(BM_MetaballDragStep)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// The rebuild alone, which the drag step adds to the move.
void BM_MetaballRebuild(benchmark::State& state) {
  const int copies = static_cast<int>(state.range(0));
  BlobScene scene("DraggableMetaball", [&](nlohmann::json& s) { TileFlower(s, copies); });
  if (!scene.loaded) return state.SkipWithError("the scene did not load");
  auto* seed = scene["Blob"].GetComponent<StaticMetaballSeed>();
  for (auto _ : state) {
    seed->CreateMesh();
    // The previous build's per-cell objects go at the end of a frame, as in the game.
    state.PauseTiming();
    scene.world.Step(0.0f);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MetaballRebuild)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// One headless frame at 540 x 960 of the shader blob grown to 1,024 spheres (a disc of radius
// 2.9 makes 1,036; the first 1,024 are drawn), framed whole, finished on the GPU. Built for
// llvmpipe, the ray march is almost all of it.
void BM_ShaderSpheresFrame(benchmark::State& state) {
  const int spheres = static_cast<int>(state.range(0));
  BlobScene scene("ShaderMetaball", [&](nlohmann::json& s) {
    nlohmann::json& blob = *FindObject(s, "Blob");
    blob["scale"] = {7.0, 7.0, 7.0};
    for (nlohmann::json& c : blob["components"])
      if (c["type"] == "Metaball_old") c["fields"]["radius"] = spheres > 21 ? 2.9 : 0.6;
    (*FindObject(s, "Main Camera"))["position"] =
        spheres > 21 ? nlohmann::json{0.0, 0.9, -13.0} : nlohmann::json{0.0, 0.9, -4.2};
  });
  if (!scene.loaded) return state.SkipWithError("the scene did not load");
  SurfaceOptions o;
  o.width = 540;
  o.height = 960;
  GlRenderer& renderer = scene.world.GetOrAddModule<GlRenderer>(o);
  if (renderer.started().HasError()) return state.SkipWithError(renderer.started().GetError().c_str());
  MeshRenderer& blob = *scene["Blob"].GetComponent<MeshRenderer>();
  MaterialPropertyBlock block;
  blob.GetPropertyBlock(block);
  if (static_cast<int>(block.GetVectorArray("_Positions").size()) < spheres)
    return state.SkipWithError("the disc has too few spheres");
  block.SetInt("_SphereNum", spheres);
  blob.SetPropertyBlock(block);
  scene.world.Step(kStep);  // the uploads
  glFinish();
  for (auto _ : state) {
    scene.world.Step(kStep);
    glFinish();
  }
  state.counters["spheres"] = spheres;
}
BENCHMARK(BM_ShaderSpheresFrame)->Arg(21)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace sg

BENCHMARK_MAIN();
