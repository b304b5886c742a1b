#pragma once
// The build list as data: assets/build-list.json names every scene, its build index and its
// scene file, in one place:
//
//   {"scenes": [{"index": 0, "name": "Empty", "file": "scenes/Empty.json"}, ...]}
//
// Entry N has index N. Only the files listed there are ever opened as scenes: a scene name
// is looked up in the list, never turned into a path.
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/AssetLoader.h"

namespace sg {

class World;

class BuildListFile {
 public:
  static constexpr std::string_view kAssetPath = "build-list.json";

  struct Entry {
    std::string name;
    std::string file;  ///< asset path of the scene file
  };

  /// The entries of a build list text, in build index order; an error when it is malformed.
  static Result<std::vector<Entry>> Parse(std::string_view text);
  /// Reads the build list and adds each scene to the world's build list, built from its scene
  /// file when loaded; gives the world a TemplateLibrary on the same assets. Returns an error
  /// (and adds nothing) when the list is missing or malformed.
  static Result<void> Register(World& world, const AssetLoader& assets);
  /// Same, from the text of a build list.
  static Result<void> Register(World& world, const AssetLoader& assets, std::string_view text);
};

}  // namespace sg
