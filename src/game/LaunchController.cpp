/*
 * Loads the scene named after the stored level as the component awakes.
 */
#include "game/LaunchController.h"

#include "engine/core/SceneManager.h"
#include "game/LevelProgression.h"

namespace sg {

void LaunchController::Awake() { SceneManager::LoadScene(LevelProgression::SceneName(LevelProgression::StoredLevel())); }

}  // namespace sg
