#include "engine/graphics/DebugOverlay.h"

#include "engine/core/Component.h"
#include "engine/core/World.h"

namespace sg {
namespace {
DebugLabelList* gLabels = nullptr;
}  // namespace

void DebugOverlay::Label(std::string_view text) {
  if (gLabels != nullptr) gLabels->labels.push_back({std::string(text), true, {}, {}});
}

void DebugOverlay::Label(const Rect& position, std::string_view text) {
  if (gLabels != nullptr) gLabels->labels.push_back({std::string(text), false, position, {}});
}

void DebugOverlay::Label(const Rect& position, std::string_view text, const LabelStyle& style) {
  if (gLabels != nullptr) gLabels->labels.push_back({std::string(text), false, position, style});
}

DebugOverlay::Scope::Scope(DebugLabelList& list) : _previous(gLabels) { gLabels = &list; }
DebugOverlay::Scope::~Scope() { gLabels = _previous; }

void CollectDebugLabels(World& world, DebugLabelList& list) {
  list.Clear();
  DebugOverlay::Scope scope(list);
  world.ForEachActiveComponent([](Component& c) { c.OnGui(); });
}

}  // namespace sg
