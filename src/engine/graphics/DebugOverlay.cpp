/*
 * Appends labels to whichever list the engine context points at, and drops them when it points at
 * none. CollectDebugLabels empties a list, makes it current through a Scope and runs the OnGui
 * hooks, whose Label calls then land in it.
 */
#include "engine/graphics/DebugOverlay.h"

#include "engine/core/Component.h"
#include "engine/core/EngineContext.h"
#include "engine/core/World.h"

namespace sg {

void DebugOverlay::Label(std::string_view text) {
  if (DebugLabelList* list = EngineContext::Current().debugLabels)
    list->labels.push_back({std::string(text), true, {}, {}});
}

void DebugOverlay::Label(const Rect& position, std::string_view text) {
  if (DebugLabelList* list = EngineContext::Current().debugLabels)
    list->labels.push_back({std::string(text), false, position, {}});
}

void DebugOverlay::Label(const Rect& position, std::string_view text, const LabelStyle& style) {
  if (DebugLabelList* list = EngineContext::Current().debugLabels)
    list->labels.push_back({std::string(text), false, position, style});
}

// The former list is saved before the switch and put back by the destructor, so scopes can nest if
// they end in reverse order.
DebugOverlay::Scope::Scope(DebugLabelList& list) : _previous(EngineContext::Current().debugLabels) {
  EngineContext::Current().debugLabels = &list;
}
DebugOverlay::Scope::~Scope() { EngineContext::Current().debugLabels = _previous; }

void CollectDebugLabels(World& world, DebugLabelList& list) {
  list.Clear();
  DebugOverlay::Scope scope(list);
  world.ForEachActiveComponent([](Component& c) { c.OnGui(); });
}

}  // namespace sg
