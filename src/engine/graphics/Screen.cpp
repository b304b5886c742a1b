#include "engine/graphics/Screen.h"

#include <algorithm>

namespace sg {
namespace {
int gWidth = Screen::kDefaultWidth;
int gHeight = Screen::kDefaultHeight;
float gDpi = 0.0f;
}  // namespace

int Screen::width() { return gWidth; }
int Screen::height() { return gHeight; }
float Screen::dpi() { return gDpi; }

void Screen::SetSize(int width, int height, float dpi) {
  gWidth = std::max(1, width);
  gHeight = std::max(1, height);
  gDpi = dpi;
}

}  // namespace sg
