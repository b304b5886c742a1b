#include "app/levels/LevelDesigns.h"

namespace sg {
namespace {

// Joystick directions of the shapes: the stick up stretches the slime tall and thin, left
// lays it down to the left; just above right lays it to the right (exactly right leaves it
// upright); the diagonals tilt it.
constexpr float kUp = 90.0f;
constexpr float kLeft = 180.0f;
constexpr float kJustAboveRight = 4.0f;
constexpr float kUpLeft = 135.0f;
constexpr float kUpRight = 45.0f;

}  // namespace

const std::vector<LevelDesign>& LevelDesigns() {
  static const std::vector<LevelDesign> levels = {
      {1, 0.3f, 16.0f, 15.0f, Color(1.0f, 0.45f, 0.3f, 1.0f), Color(0.36f, 0.62f, 0.95f, 1.0f),
       Color(0.86f, 0.93f, 1.0f, 1.0f), Color(0.62f, 0.82f, 0.66f, 1.0f),
       {{0.0f, 0.0f},
        {0.0f, 0.0f},
        {1.0f, kUp},
        {0.0f, 0.0f},
        {0.9f, kUp},
        {0.8f, kLeft},
        {0.0f, 0.0f},
        {0.8f, kJustAboveRight},
        {0.7f, kUpLeft},
        {0.7f, kUpRight}}},
      {2, 0.2f, 16.0f, 11.0f, Color(0.95f, 0.3f, 0.55f, 1.0f), Color(0.42f, 0.36f, 0.85f, 1.0f),
       Color(1.0f, 0.86f, 0.8f, 1.0f), Color(0.84f, 0.72f, 0.86f, 1.0f),
       {{0.8f, kUp},
        {0.6f, kUpRight},
        {0.8f, kLeft},
        {0.0f, 0.0f},
        {0.7f, kUpLeft},
        {0.7f, kJustAboveRight},
        {1.0f, kUp},
        {0.9f, 50.0f},
        {0.0f, 0.0f},
        {0.5f, kLeft},
        {0.5f, 120.0f},
        {0.7f, kUp}}},
  };
  return levels;
}

}  // namespace sg
