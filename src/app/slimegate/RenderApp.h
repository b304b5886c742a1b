#pragma once
// What the slimegate executable adds to the frame loop for pictures: nothing for a headless
// run without pictures, an offscreen renderer for a headless run that writes screenshots,
// a window with the renderer, SDL input and the inspector otherwise.
#include "app/slimegate/Options.h"
#include "engine/inspector/ScenePanel.h"

namespace sg {

class GlRenderer;
class SdlPlatform;
class World;

class RenderApp {
 public:
  /// Sets up what the options ask for; false (with an error line) when that fails.
  bool Start(World& world, const Options& options);
  /// For the real-time loop: polls window events; false once the window was closed.
  bool PumpEvents(World& world);
  /// After each frame: the periodic screenshots.
  bool AfterFrame(World& world);
  /// After the last frame: the final screenshot; false when it could not be written.
  bool Finish();

  /// The scene inspector (hooks for fields and editor commands are set on it).
  ScenePanel inspector;

 private:
  bool Write(const std::string& path) const;
  Options _options;
  GlRenderer* _renderer = nullptr;
  SdlPlatform* _platform = nullptr;
};

}  // namespace sg
