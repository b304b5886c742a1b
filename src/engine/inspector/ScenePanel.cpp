/*
 * Draws a tool window with the active and the persistent scene as object trees, and the selected
 * object's state below them. Draw calls DrawTree for the live roots, which recurses through the
 * transforms and stores a clicked object in selected. DrawSelected runs after the trees, so a
 * click shows in the same frame. Checkboxes write straight back to the objects, while fields and
 * commands go through hooks that may be empty.
 */
#include "engine/inspector/ScenePanel.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <cxxabi.h>
#include <imgui.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace sg {

std::string ScenePanel::DisplayName(const Component& component) {
  std::string name = component.TypeName();
  if (!name.empty()) return name;
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, so it is released with std::free, not delete; if it
  // fails, the raw typeid name is shown.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(typeid(component).name(), nullptr, nullptr, &status), std::free);
  name = status == 0 && demangled ? demangled.get() : typeid(component).name();
  if (name.rfind("sg::", 0) == 0) name.erase(0, 4);
  return name;
}

void ScenePanel::DrawTree(SceneObject& object) {
  const Transform& t = object.transform();
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (t.childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
  if (selected.get() == &object) flags |= ImGuiTreeNodeFlags_Selected;
  if (!object.activeInHierarchy())
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
  // The instance id, not the name, identifies the node, so objects with equal names open and close
  // separately. The name goes through "%s" because a percent sign in it would otherwise be read as
  // a format.
  const bool open = ImGui::TreeNodeEx(reinterpret_cast<void*>(static_cast<intptr_t>(object.GetInstanceID())), flags,
                                      "%s", object.name.c_str());
  // Popped before the children are drawn, so that they choose their own colour.
  if (!object.activeInHierarchy()) ImGui::PopStyleColor();
  // Must follow the node directly, since ImGui tests the last item drawn; a click on the arrow
  // only folds the node.
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected = &object;
  if (!open) return;
  for (Transform* child : t.children())
    if (child->gameObject().IsAlive()) DrawTree(child->gameObject());
  ImGui::TreePop();
}

void ScenePanel::DrawSelected(SceneObject& object) {
  bool active = object.activeSelf();
  if (ImGui::Checkbox("Active", &active)) object.SetActive(active);
  ImGui::SameLine();
  ImGui::Text("%s  (layer %d)", object.name.c_str(), object.layer);
  const Transform& t = object.transform();
  const Vector3 p = t.localPosition(), e = t.localEulerAngles(), s = t.localScale();
  ImGui::Text("position %.3f %.3f %.3f", p.x, p.y, p.z);
  ImGui::Text("rotation %.1f %.1f %.1f", e.x, e.y, e.z);
  ImGui::Text("scale    %.3f %.3f %.3f", s.x, s.y, s.z);
  int index = 0;
  for (const auto& owned : object.components()) {
    Component& c = *owned;
    if (&c == &object.transform() || !c.IsAlive()) continue;
    // The labels below repeat from component to component; the position number keeps their ImGui
    // ids apart.
    ImGui::PushID(index++);
    if (ImGui::CollapsingHeader(DisplayName(c).c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
      bool enabled = c.enabled();
      if (ImGui::Checkbox("Enabled", &enabled)) c.enabled(enabled);
      if (drawFields) drawFields(c);
      if (listCommands && runCommand)
        for (const std::string& command : listCommands(c)) {
          if (ImGui::Button(command.c_str())) runCommand(c, command);
          ImGui::SameLine();
        }
      // Ends the row that the last SameLine left open.
      ImGui::NewLine();
    }
    ImGui::PopID();
  }
}

void ScenePanel::Draw(World& world) {
  if (!visible) return;
  ImGui::SetNextWindowSize(ImVec2(360.0f, 480.0f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowPos(ImVec2(10.0f, 40.0f), ImGuiCond_FirstUseEver);
  if (!ImGui::Begin("ScenePanel (F1)", &visible)) {
    // ImGui needs End even when Begin returns false for a collapsed window.
    ImGui::End();
    return;
  }
  for (Scene* scene : {&world.activeScene(), &world.persistentScene()}) {
    if (scene->objects().empty()) continue;
    ImGui::Separator();
    ImGui::TextDisabled("%s", scene->name().empty() ? "(scene)" : scene->name().c_str());
    for (SceneObject* root : scene->GetRootGameObjects())
      if (root->IsAlive()) DrawTree(*root);
  }
  if (SceneObject* s = selected.get()) {
    ImGui::Separator();
    DrawSelected(*s);
  }
  ImGui::End();
}

}  // namespace sg
