/*
 * Gathers text labels into whichever list the engine context currently points to.
 * CollectDebugLabels binds the list, then runs each active component's OnGui, whose Label calls
 * append to it, stamped with the current sorting order.
 */
#include "engine/graphics/DebugOverlay.h"

#include "engine/core/Component.h"
#include "engine/core/EngineContext.h"
#include "engine/core/World.h"
#include "engine/graphics/Canvas.h"
#include "engine/graphics/Graphic.h"

namespace sg {

void DebugOverlay::Label(std::string_view text) {
  if (DebugLabelList* list = EngineContext::Current().debugLabels)
    list->labels.push_back({std::string(text), true, {}, {}, list->currentSortingOrder});
}

void DebugOverlay::Label(const Rect& position, std::string_view text) {
  if (DebugLabelList* list = EngineContext::Current().debugLabels)
    list->labels.push_back({std::string(text), false, position, {}, list->currentSortingOrder});
}

void DebugOverlay::Label(const Rect& position, std::string_view text, const LabelStyle& style) {
  if (DebugLabelList* list = EngineContext::Current().debugLabels)
    list->labels.push_back({std::string(text), false, position, style, list->currentSortingOrder});
}

void CollectDebugLabels(World& world, DebugLabelList& list) {
  list.Clear();
  DebugOverlay::Scope scope(list);
  world.ForEachActiveComponent([&list](Component& c) {
    const auto* graphic = dynamic_cast<const Graphic*>(&c);
    const Canvas* canvas = graphic != nullptr ? graphic->canvas() : nullptr;
    // Set anew before every OnGui, so a component without a canvas does not inherit the order of
    // the one before it.
    list.currentSortingOrder = canvas != nullptr ? std::optional<int>(canvas->sortingOrder) : std::nullopt;
    c.OnGui();
  });
  // Otherwise the last component's order would stick to labels added to this list later.
  list.currentSortingOrder.reset();
}

}  // namespace sg
