#pragma once
// The screen overlay of a world: its graphics in drawing order (canvases by sorting order,
// then hierarchy order below each canvas: later is on top), and the pointer raycast that
// finds the element a press lands on.
#include "engine/graphics/Graphic.h"

#include <vector>

namespace sg {

class World;

namespace Overlay {

struct Element {
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;
  Rect rect;  ///< on the screen, pixels
  bool receivesPointer = false;  ///< raycast target below a canvas with a PointerRaycaster
};

/// Lists a caller keeps between frames, so that collecting allocates nothing once warm.
struct Scratch {
  std::vector<Canvas*> canvases;
  std::vector<Element> elements;
};

/// Every active graphic below an active canvas, bottom first.
void Collect(World& world, const Vector2& screenSize, std::vector<Element>& out);
void Collect(World& world, const Vector2& screenSize, std::vector<Canvas*>& canvases, std::vector<Element>& out);
/// The top-most element receiving the pointer at a screen point, or null.
Graphic* Raycast(World& world, const Vector2& screenPoint, const Vector2& screenSize);
/// Whether an element drawn above `below` receives the pointer at the screen point (an
/// element of the overlay that is not below a canvas counts as under everything).
bool IsCoveredAt(World& world, const Graphic& below, const Vector2& screenPoint, const Vector2& screenSize);
/// What the overlay draws this frame, bottom first.
void Populate(World& world, const Vector2& screenSize, std::vector<OverlayQuad>& out);
void Populate(World& world, const Vector2& screenSize, Scratch& scratch, std::vector<OverlayQuad>& out);

}  // namespace Overlay
}  // namespace sg
