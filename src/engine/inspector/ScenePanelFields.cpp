/*
 * Fills the panel's hooks: fields are collected from the component and drawn by a widget chosen by
 * their type, and commands are looked up in the registry. The widgets edit through pointers, so a
 * change lands in the component at once.
 */
#include "engine/inspector/ScenePanelFields.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/inspector/ScenePanel.h"

#include <imgui.h>

#include <string>
#include <type_traits>

namespace sg {
namespace {

void DrawField(const std::string& name, const FieldRef& field) {
  const char* label = name.c_str();
  std::visit(
      [&](auto&& f) {
        using T = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<T, float*>) {
          ImGui::DragFloat(label, f, 0.01f);
        } else if constexpr (std::is_same_v<T, int*>) {
          ImGui::DragInt(label, f);
        } else if constexpr (std::is_same_v<T, bool*>) {
          ImGui::Checkbox(label, f);
        } else if constexpr (std::is_same_v<T, Vector3*>) {
          // Passes the address of x as an array of three floats, so x, y and z must stay adjacent
          // and in this order.
          ImGui::DragFloat3(label, &f->x, 0.01f);
        } else if constexpr (std::is_same_v<T, Color*>) {
          ImGui::ColorEdit4(label, &f->r);
        } else if constexpr (std::is_same_v<T, RecordField>) {
          if (ImGui::TreeNode(label)) {
            // A record's fields are drawn by recursion, so nested records become nested tree
            // nodes.
            for (const NamedField& inner : CollectFields(f)) DrawField(inner.name, inner.field);
            ImGui::TreePop();
          }
        } else {
          ImGui::Text("%s: %s", label, FieldText(field).c_str());
        }
      },
      field);
}

}  // namespace

void ConnectScenePanel(ScenePanel& inspector, const ComponentRegistry& registry) {
  inspector.drawFields = [](Component& c) {
    // Keeps equal field names in different components from sharing an ImGui id.
    ImGui::PushID(&c);
    for (const NamedField& f : CollectFields(c)) DrawField(f.name, f.field);
    ImGui::PopID();
  };
  // The registry is captured by reference and must outlive these hooks.
  inspector.listCommands = [&registry](Component& c) { return registry.CommandNames(c); };
  inspector.runCommand = [&registry](Component& c, const std::string& name) {
    if (const ComponentRegistry::Command* command = registry.FindCommand(c, name)) (*command)(c);
  };
}

}  // namespace sg
