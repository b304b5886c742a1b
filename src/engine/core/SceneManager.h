#pragma once
// Scene loading for game code, on the current world.
#include <string_view>

namespace sg {

class Scene;
class SceneObject;

class SceneManager {
 public:
  /// Loads a scene of the build list by name at the start of the next frame.
  static void LoadScene(std::string_view name);
  static void LoadScene(int buildIndex);
  static Scene& GetActiveScene();
  /// Keeps a root object across scene loads.
  static void DontDestroyOnLoad(SceneObject& object);
};

}  // namespace sg
