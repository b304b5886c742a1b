#include "app/slimegate/RenderApp.h"

#include "engine/audio/AudioMixerModule.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/graphics/Screen.h"
#include "engine/inspector/ScenePanelFields.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/SdlPlatform.h"

#include <SDL.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>

namespace sg {

bool RenderApp::Start(World& world, const Options& options) {
  _options = options;
  // The screen has the size of the options in every run, pictures or not, so that a timeline
  // of pointer positions steers the same way in each.
  Screen::SetSize(options.width, options.height);
  // Sound: a headless run mixes into the dummy driver; a device that fails leaves it silent.
  if (options.headless) setenv("SDL_AUDIODRIVER", "dummy", 0);
  world.GetOrAddModule<AudioMixerModule>();
  const bool pictures = !options.screenshot.empty() || options.screenshotEvery > 0;
  if (options.headless && !pictures) return true;
  if (options.headless) {
    // The offscreen SDL driver is the fallback when EGL has no surfaceless platform.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  }
  if (options.screenshotEvery > 0) {
    std::error_code ec;
    std::filesystem::create_directories(options.screenshotDir, ec);
    if (ec) {
      Debug::LogError("cannot make the screenshot folder " + options.screenshotDir + ": " + ec.message());
      return false;
    }
  }
  SurfaceOptions s;
  s.width = options.width;
  s.height = options.height;
  s.headless = options.headless;
  s.title = "slimegate";
  _renderer = &world.GetOrAddModule<GlRenderer>(s);
  if (const Result<void>& started = _renderer->started(); started.HasError()) {
    Debug::LogError("cannot start the renderer: " + started.GetError());
    return false;
  }
  ConnectScenePanel(inspector, world.componentRegistry());
  _renderer->gizmos.enabled = options.gizmos;
  _renderer->gizmos.all = options.gizmos;
  _renderer->onToolUi = [this](World& w) {
    inspector.Draw(w);
    // The inspector's selection shows its gizmos; --gizmos shows all of them.
    if (!_options.gizmos) {
      _renderer->gizmos.enabled = inspector.visible;
      _renderer->gizmos.selected = inspector.selected;
    }
  };
  if (!options.headless) {
    _platform = &world.GetOrAddModule<SdlPlatform>(_renderer->surface(), _renderer->imgui());
    _platform->onToolKey = [this](int key) {
      if (key == SDLK_F1) inspector.visible = !inspector.visible;
    };
  }
  return true;
}

bool RenderApp::PumpEvents(World& world) { return _platform == nullptr || _platform->PumpEvents(world); }

// Needs a started renderer; both callers test _renderer first.
bool RenderApp::Write(const std::string& path) const {
  const Result<void> saved = _renderer->SaveScreenshot(path);
  if (saved.IsValid()) return true;
  Debug::LogError("screenshot: " + saved.GetError());
  return false;
}

// The test for screenshotEvery <= 0 also keeps the modulo below from dividing by zero. With an
// interval of 10, frame 20 writes frame_000020.png and frame 25 writes nothing.
bool RenderApp::AfterFrame(World& world) {
  if (_renderer == nullptr || _options.screenshotEvery <= 0) return true;
  const int frame = world.clock().frameCount;
  if (frame % _options.screenshotEvery != 0) return true;
  return Write((std::filesystem::path(_options.screenshotDir) / fmt::format("frame_{:06d}.png", frame)).string());
}

bool RenderApp::Finish() {
  if (_renderer == nullptr || _options.screenshot.empty()) return true;
  if (!Write(_options.screenshot)) return false;
  Debug::Log("screenshot written to " + _options.screenshot);
  return true;
}

}  // namespace sg
