// Level scenes played: a scene file of any of the project's component types (gate run, blobs,
// sculpting samples, physics, effects) that loads is built as the game builds it, from the
// project's asset folder (its templates, sounds and other scenes), and plays a few frames
// under a pointer that presses and drags. Every line it logs is one line, and no field value
// may crash it, abort it or make it hang (the fuzzer's time and memory limits).
#include "FuzzCheck.h"
#include "blobs/BlobComponents.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/CoreComponents.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/World.h"
#include "engine/graphics/Screen.h"
#include "engine/input/InputSource.h"
#include "engine/io/AssetLoader.h"
#include "engine/io/BuildListFile.h"
#include "engine/io/SceneFile.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/sound/AudioClipLibrary.h"
#include "game/GameComponents.h"
#include "metaball/model/MetaballComponents.h"
#include "samples/SampleComponents.h"

#include <memory>
#include <string>

namespace {

constexpr int kFrames = 6;

/// Presses at the screen's centre in the first frame, then drags up and to the right.
class Drag final : public sg::InputSource {
 public:
  void Poll(sg::InputState& state, int frame, float /*time*/) override {
    const sg::Vector2 centre(static_cast<float>(sg::Screen::width()) * 0.5f,
                             static_cast<float>(sg::Screen::height()) * 0.5f);
    const sg::Vector2 at = centre + sg::Vector2(30.0f, 50.0f) * static_cast<float>(frame - 1);
    if (frame == 1)
      state.PointerDown(at);
    else if (frame < kFrames)
      state.PointerMove(at);
    else
      state.PointerUp();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace sg;
  fuzz::Quiet();
  static const AssetLoader assets(std::filesystem::path(SLIMEGATE_SOURCE_DIR) / "assets");
  World world;
  World::Scope scope(world);
  ComponentRegistry& types = world.componentRegistry();
  RegisterEngineCoreComponents(types);
  RegisterPhysicsComponents(types);
  RegisterMetaballComponents(types);
  RegisterGameComponents(types);
  RegisterBlobComponents(types);
  RegisterSampleComponents(types);
  const Result<void> registered = BuildListFile::Register(world, assets);
  fuzz::Check(registered.IsValid(), "the project's build list does not register");
  world.GetOrAddModule<AudioClipLibrary>(assets);
  const std::string text(fuzz::Text(data, size));
  world.buildList().Add("Fuzzed", [&text](World& w, Scene& scene) {
    return SceneFile::Load(w, scene, text, "scenes/Fuzzed.json");
  });
  world.SetInputSource(std::make_unique<Drag>());

  LogCapture log;
  world.LoadScene("Fuzzed");
  RunHeadless(world, kFrames, 1.0f / 60.0f);
  for (const LogLine& line : log.lines()) fuzz::CheckErrorLine(line.text);
  return 0;
}
