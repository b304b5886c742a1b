#pragma once
// The level to play next, kept in the stored setting "level", and the scene that plays it.
// Two levels alternate: 1, 2, 1, ...
#include <string>

namespace sg {

namespace LevelProgression {

/// The stored setting "level", 1 when absent.
int StoredLevel();
/// Reads the stored level, adds one (3 or more wraps to 1), writes it and saves the stored
/// settings at once; returns the new level.
int Advance();
/// "GameScene_{0}" with the level in plain decimal.
std::string SceneName(int level);

}  // namespace LevelProgression
}  // namespace sg
