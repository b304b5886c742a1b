#pragma once
// Scene files: the objects of a scene as JSON, one file per scene under assets/scenes/ (and
// per object template under assets/templates/):
//
//   {"objects": [
//     {"id": 1, "name": "Slime", "layer": "Slime", "tag": "Player", "active": true,
//      "position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//      "components": [{"type": "Marker", "enabled": true, "fields": {"label": "start"}}]},
//     {"id": 2, "name": "Eye", "parent": 1, ...},
//     {"id": 3, "template": "Crate", "position": [4, 0, 0]}]}
//
// Every key but "id" may be left out: an object starts at the origin, active, on layer
// "Default"; a component starts with its in-class defaults and the file overrides only the
// fields it names. "rotation" is Euler degrees (z, then x, then y); "layer" a layer name.
// An object with "template" is a clone of that template, whose name, layer, tag, active flag
// and pose the entry may override. References name objects by id: 7 for an object or its
// transform; {"object": 7, "type": "Marker", "index": 0} for a component (index counts the
// components of that type on the object; a bare id means the first one of the field's type);
// {"template": "Crate"} for a template's root (or a component on it, with "type").
// See FieldJson.h for the field values.
#include <string>
#include <string_view>

#include "engine/io/FieldJson.h"

namespace sg {

class Scene;
class World;

class SceneFile {
 public:
  /// Builds the objects of a document (the text of fileName) into scene, a new scene that
  /// the enclosing World::BeginBuild targets; they wake when that build ends. Component types
  /// come from the world's registry, templates from its TemplateLibrary. Returns one error
  /// naming the file, the object and the field; the scene then holds part of the objects and
  /// must be dropped (World::LoadScene does so and keeps the running scene).
  static Result<void> Load(World& world, Scene& scene, std::string_view text, std::string_view fileName);
  /// The document of a scene's live objects (depth first from the roots, ids from 1), with
  /// only the fields that differ from a new component's; an error when something cannot be
  /// written (a reference out of the scene, an unregistered component type).
  static Result<Json> Save(World& world, const Scene& scene);
  /// A document as text: two-space indent, a newline at the end.
  static std::string ToText(const Json& document);
  /// Loads the text, saves it, loads what was saved and saves again, in scenes that never
  /// run; an error when a step fails or the two saved documents differ.
  static Result<void> CheckRoundTrip(World& world, std::string_view text, std::string_view fileName);
};

}  // namespace sg
