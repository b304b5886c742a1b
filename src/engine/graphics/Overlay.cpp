/*
 * Flattens the canvases of a world into one list of elements, bottom first, and answers drawing
 * and pointer questions from it. Collect builds the list by sorting the canvases and walking the
 * objects below each; Populate runs through it forwards to emit quads, while Raycast and
 * IsCoveredAt run backwards to meet the top element first. Both pointer queries collect afresh on
 * every call.
 */
#include "engine/graphics/Overlay.h"

#include "engine/core/SceneObject.h"
#include "engine/core/SortKeepingTies.h"
#include "engine/core/World.h"
#include "engine/graphics/Canvas.h"

#include <algorithm>

namespace sg::Overlay {
namespace {

void Walk(const SceneObject& o, Canvas& canvas, bool raycaster, const Vector2& screen, std::vector<Element>& out) {
  // An inactive or dead object ends the walk here, so its whole subtree is left out.
  if (!o.activeInHierarchy() || !o.IsAlive()) return;
  for (const auto& c : o.components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g != nullptr && g->enabled() && g->IsAlive())
      out.push_back({g, &canvas, g->ScreenRect(screen), raycaster && g->raycastTarget});
  for (const Transform* child : o.transform().children()) {
    const SceneObject& co = child->gameObject();
    // Only children are tested, since the object the walk starts from carries a canvas itself.
    if (co.GetComponent<Canvas>() != nullptr) continue;  // a nested canvas sorts on its own
    Walk(co, canvas, raycaster, screen, out);
  }
}

}  // namespace

void Collect(World& world, const Vector2& screenSize, std::vector<Element>& out) {
  std::vector<Canvas*> canvases;
  Collect(world, screenSize, canvases, out);
}

void Collect(World& world, const Vector2& screenSize, std::vector<Canvas*>& canvases, std::vector<Element>& out) {
  out.clear();
  canvases.clear();
  world.ForEachListed<Canvas>([&](Canvas& cv) { canvases.push_back(&cv); });
  // Ascending: a canvas with order 5 lands after one with order 0, so its elements come later in
  // the list.
  SortKeepingTies(canvases, [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  for (Canvas* cv : canvases) {
    const PointerRaycaster* r = cv->gameObject().GetComponent<PointerRaycaster>();
    Walk(cv->gameObject(), *cv, r != nullptr && r->enabled(), screenSize, out);
  }
}

Graphic* Raycast(World& world, const Vector2& screenPoint, const Vector2& screenSize) {
  std::vector<Element> elements;
  Collect(world, screenSize, elements);
  for (auto it = elements.rbegin(); it != elements.rend(); ++it)
    if (it->receivesPointer && it->rect.Contains(screenPoint)) return it->graphic;
  return nullptr;
}

bool IsCoveredAt(World& world, const Graphic& below, const Vector2& screenPoint, const Vector2& screenSize) {
  std::vector<Element> elements;
  Collect(world, screenSize, elements);
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    // Reached from the top without a hit, so whatever remains lies underneath and cannot cover it.
    if (it->graphic == &below) return false;
    if (it->receivesPointer && it->rect.Contains(screenPoint)) return true;
  }
  // Nothing receiving the pointer lies there.
  return false;
}

void Populate(World& world, const Vector2& screenSize, std::vector<OverlayQuad>& out) {
  Scratch scratch;
  Populate(world, screenSize, scratch, out);
}

void Populate(World& world, const Vector2& screenSize, Scratch& scratch, std::vector<OverlayQuad>& out) {
  out.clear();
  Collect(world, screenSize, scratch.canvases, scratch.elements);
  for (const Element& e : scratch.elements) {
    const std::size_t first = out.size();
    e.graphic->Populate(out, e.rect);
    // A graphic may append several quads or none, so the canvas order is stamped on everything
    // added since first.
    for (std::size_t q = first; q < out.size(); ++q) out[q].sortingOrder = e.canvas->sortingOrder;
  }
}

}  // namespace sg::Overlay
