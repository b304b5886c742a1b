// The game in a web browser: the same world, scenes and components as the desktop program,
// on the page's canvas, input and sound, with the stored settings in the browser's
// persistent storage. The page passes its URL options as arguments: --scene NAME opens that
// scene first (default: build index 0, the launch scene), --autopilot plays by itself.
#include "app/slimegate/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/core/SettingsStore.h"
#include "engine/core/World.h"
#include "engine/io/AssetLoader.h"
#include "engine/io/BuildListFile.h"
#include "engine/render/GlRenderer.h"
#include "engine/sound/AudioClipLibrary.h"
#include "engine/web/WebAudio.h"
#include "engine/web/WebPlatform.h"
#include "game/AppInitializer.h"
#include "game/Autopilot.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace sg {
namespace {

// Where the data file puts the assets, and the folder kept in the browser's storage.
constexpr const char* kAssets = "/assets";
constexpr const char* kSettings = "/settings";

struct Game {
  World world;
  std::unique_ptr<World::Scope> scope;
  SettingsStore settings{kSettings};
  std::unique_ptr<SettingsStore::Scope> settingsScope;
};

void Fail(const std::string& text) {
  Debug::LogError(text);
  WebPlatform::ShowError(text);
}

int Start(int argc, char** argv) {
  std::string scene;
  bool autopilot = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--scene" && i + 1 < argc) {
      scene = argv[++i];
    } else if (arg == "--autopilot") {
      autopilot = true;
    } else {
      Fail("unknown option " + std::string(arg));
      return 2;
    }
  }
  // The game lives as long as the page: the browser runs its frames after main has returned.
  auto* game = new Game();
  World& world = game->world;
  game->scope = std::make_unique<World::Scope>(world);
  game->settingsScope = std::make_unique<SettingsStore::Scope>(game->settings);
  game->settings.afterSave = &WebPlatform::PersistSettings;
  RegisterComponentTypes(world.componentRegistry());
  AppInitializer::Register(world);
  const AssetLoader assets{std::filesystem::path(kAssets)};
  if (const Result<void> registered = BuildListFile::Register(world, assets); registered.HasError()) {
    Fail(registered.GetError());
    return 1;
  }
  world.GetOrAddModule<AudioClipLibrary>(assets);
  world.GetOrAddModule<WebAudio>();
  if (autopilot) world.SetInputSource(std::make_unique<Autopilot>(world));
  if (!(scene.empty() ? world.LoadScene(0) : world.LoadScene(scene))) {
    Fail("no scene " + scene + " in the build list");
    return 1;
  }
  world.GetOrAddModule<WebPlatform>();
  SurfaceOptions surface;
  surface.headless = false;
  GlRenderer& renderer = world.GetOrAddModule<GlRenderer>(surface);
  if (const Result<void>& started = renderer.started(); started.HasError()) {
    Fail("cannot start the renderer: " + started.GetError());
    return 1;
  }
  WebPlatform::RunFrames(world);
  return 0;
}

}  // namespace
}  // namespace sg

int main(int argc, char** argv) {
  std::setvbuf(stderr, nullptr, _IOLBF, 0);
  return sg::Start(argc, argv);
}
