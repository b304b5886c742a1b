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
      {1,
       0.3f,
       16.0f,
       15.0f,
       Color(1.0f, 0.45f, 0.3f, 1.0f),
       Color(0.36f, 0.62f, 0.95f, 1.0f),
       Color(0.86f, 0.93f, 1.0f, 1.0f),
       Color(0.62f, 0.82f, 0.66f, 1.0f),
       Color(0.2f, 0.14f, 0.5f, 1.0f),
       // Every shaped gate wants the stick dragged all the way: the natural full drag passes.
       {{0.0f, 0.0f},
        {0.0f, 0.0f},
        {1.0f, kUp},
        {0.0f, 0.0f},
        {1.0f, kLeft},
        {1.0f, kUp},
        {1.0f, kJustAboveRight},
        {0.0f, 0.0f},
        {1.0f, kUpLeft},
        {1.0f, kUpRight}}},
      {2,
       0.2f,
       16.0f,
       11.0f,
       Color(0.95f, 0.3f, 0.55f, 1.0f),
       Color(0.42f, 0.36f, 0.85f, 1.0f),
       Color(1.0f, 0.86f, 0.8f, 1.0f),
       Color(0.84f, 0.72f, 0.86f, 1.0f),
       Color(0.06f, 0.3f, 0.38f, 1.0f),
       // Partial deflections, the ghost showing how far; two gates of one direction differ by
       // at least the deflection an opening tells apart, so each refuses the other's shape.
       {{0.6f, kUp},
        {0.6f, kUpRight},
        {1.0f, kLeft},
        {0.0f, 0.0f},
        {0.6f, kUpLeft},
        {0.65f, kJustAboveRight},
        {1.0f, kUp},
        {1.0f, kUpRight},
        {0.0f, 0.0f},
        {0.6f, kLeft},
        {1.0f, kUpLeft},
        {0.6f, kUp}}},
  };
  return levels;
}

}  // namespace sg
