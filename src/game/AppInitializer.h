#pragma once
// Start-up of the game, run once by the engine before the first scene loads: frame rate,
// touch mode, and the advertising and install-attribution SDKs.
namespace sg {

class World;

class AppInitializer {
 public:
  AppInitializer() = delete;
  /// The start-up steps, in order; registered with Register, called by nothing else.
  static void Initialize();
  /// Registers Initialize as a start-up hook of the world.
  static void Register(World& world);
};

}  // namespace sg
