/*
 * Runs a command, named by text, on an object of the world. RunEditorCommand splits the text, has
 * FindObject resolve the object part, then asks the registry about each live component in turn.
 * Every failure comes back as a message that quotes the input.
 */
#include "engine/core/EditorCommand.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/JsonText.h"

namespace sg {
namespace {

SceneObject* FindObject(World& world, std::string_view path) {
  if (SceneObject* o = world.Find(std::string(path))) return o;
  // Reached when the whole text names no object: "Ship/Deck/Gun" then looks up "Ship" and searches
  // for "Deck/Gun" from its transform.
  const size_t slash = path.find('/');
  if (slash == std::string_view::npos) return nullptr;
  SceneObject* root = world.Find(std::string(path.substr(0, slash)));
  if (root == nullptr) return nullptr;
  Transform* t = root->transform().Find(path.substr(slash + 1));
  return t != nullptr ? &t->gameObject() : nullptr;
}

}  // namespace

Result<void> RunEditorCommand(World& world, std::string_view objectAndCommand) {
  const std::string quoted = "editor command " + JsonText::TextExcerpt(objectAndCommand);
  // The last slash splits, so "Ship/Deck/Open" means command "Open" on "Ship/Deck"; a command name
  // containing a slash cannot be reached.
  const size_t slash = objectAndCommand.rfind('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == objectAndCommand.size())
    return Failure{quoted + " is not of the form OBJECT/COMMAND"};
  const std::string_view objectName = objectAndCommand.substr(0, slash);
  const std::string_view command = objectAndCommand.substr(slash + 1);
  SceneObject* object = FindObject(world, objectName);
  if (object == nullptr)
    return Failure{quoted + ": no object named " + JsonText::TextExcerpt(objectName) + " in the scene"};

  const ComponentRegistry& registry = world.componentRegistry();
  std::string offered;
  for (const auto& c : object->components()) {
    if (!c->IsAlive()) continue;
    if (const ComponentRegistry::Command* run = registry.FindCommand(*c, command)) {
      (*run)(*c);
      // The first component offering the command wins. Returning at once also means the loop never
      // continues over a component list the command may have changed.
      return {};
    }
    for (const std::string& name : registry.CommandNames(*c)) offered += (offered.empty() ? "" : ", ") + name;
  }
  return Failure{quoted + ": object " + JsonText::TextExcerpt(object->name) + " offers no command " +
                 JsonText::TextExcerpt(command) + " (" +
                 (offered.empty() ? std::string("it offers none") : "it offers " + offered) + ")"};
}

}  // namespace sg
