/*
 * Forwards static scene calls to whichever World is current at the moment of each call, holding no
 * state of its own; a current world is required, which CurrentWorld asserts before dereferencing.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Assert.h"
#include "engine/core/World.h"

namespace sg {

static World& CurrentWorld() {
  World* w = World::current();
  SG_ASSERT(w != nullptr, "no current world");
  return *w;
}

void SceneManager::LoadScene(std::string_view name) { CurrentWorld().LoadScene(name); }
void SceneManager::LoadScene(int buildIndex) { CurrentWorld().LoadScene(buildIndex); }
Scene& SceneManager::GetActiveScene() { return CurrentWorld().activeScene(); }
void SceneManager::DontDestroyOnLoad(SceneObject& object) { CurrentWorld().DontDestroyOnLoad(object); }

}  // namespace sg
