/*
 * Reads and writes the surface size held by the current engine context, so a change of context
 * changes the answers.
 */
#include "engine/graphics/Screen.h"

#include <algorithm>

namespace sg {

int Screen::width() { return EngineContext::Current().screenWidth; }
int Screen::height() { return EngineContext::Current().screenHeight; }
float Screen::dpi() { return EngineContext::Current().screenDpi; }

void Screen::SetSize(int width, int height, float dpi) {
  EngineContext& context = EngineContext::Current();
  // Keeps both sizes at least 1, so an aspect ratio never divides by zero.
  context.screenWidth = std::max(1, width);
  context.screenHeight = std::max(1, height);
  context.screenDpi = dpi;
}

}  // namespace sg
