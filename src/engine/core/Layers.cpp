/*
 * Translates layer names to slot numbers and back through one table of 32 names, built on first
 * use and shared by all callers. Slots without a name hold an empty string, and Define changes
 * what later lookups find.
 */
#include "engine/core/Layers.h"

#include <array>

namespace sg {
namespace {

// The project's layer table: the engine's built-in slots and the layers our scenes use.
std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n{};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    n[8] = "Metaball";
    n[9] = "Touch";
    n[10] = "Slime";
    n[11] = "Ground";
    return n;
  }();
  return names;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Without this test an empty name would match the first unnamed slot, which is 3 in the initial
  // table.
  if (name.empty()) return -1;
  const auto& n = Names();
  for (int i = 0; i < 32; ++i)
    if (n[static_cast<size_t>(i)] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= 32) return {};
  return Names()[static_cast<size_t>(layer)];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  unsigned mask = 0;
  for (std::string_view name : names) {
    const int layer = NameToLayer(name);
    // With the initial table, "Water" and "UI" set bits 4 and 5, giving 16 + 32 = 48.
    if (layer >= 0) mask |= 1u << layer;
  }
  return static_cast<int>(mask);
}

void LayerMask::Define(int layer, std::string_view name) {
  if (layer >= 0 && layer < 32) Names()[static_cast<size_t>(layer)] = std::string(name);
}

}  // namespace sg
