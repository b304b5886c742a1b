#pragma once
// Scene hierarchy and mesh helpers: component searches up and down a transform tree,
// clearing an object's children, enumeration names with a readable error, wire frames.
#include "engine/core/EnumNames.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sg {

class Mesh;

/// Stateless helpers; every operation is static.
class Utils {
 public:
  Utils() = delete;

  /// The first T (or derived) on t's object, else on the nearest ancestor's; null when none.
  template <class T>
  static T* FindComponentInParents(const Transform& t) {
    for (const Transform* at = &t; at != nullptr; at = at->parent())
      if (T* found = at->gameObject().GetComponent<T>()) return found;
    return nullptr;
  }

  /// The first T of t's object and of every object below it, depth first in pre-order (at
  /// most one per object).
  template <class T>
  static std::vector<T*> GetComponentsRecursive(const Transform& t) {
    std::vector<T*> found;
    CollectRecursive(t, found);
    return found;
  }

  /// Detaches every child of parent at once (they become roots of the scene) and asks for
  /// their destruction, which completes at the end of the frame.
  static void DestroyChildren(Transform& parent);

  /// defaultValue for an empty value, else the member of T named exactly value. A name of
  /// no member raises std::invalid_argument: the parser's message, a line feed, then
  /// "failed to parse string [value] -> enum type [full name of T]".
  template <NamedEnum T>
  static T StringToEnumType(std::string_view value, T defaultValue) {
    if (value.empty()) return defaultValue;
    try {
      return ParseEnum<T>(value);
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument(std::string(e.what()) + "\nfailed to parse string [" + std::string(value) +
                                  "] -> enum type [" + std::string(EnumTypeName<T>()) + "]");
    }
  }

  /// Turns the triangles of submesh 0 into line segments, three per triangle (a shared edge
  /// is listed twice); a submesh 0 that is not a triangle list is left alone.
  static void ConvertMeshIntoWireFrame(Mesh& mesh);

 private:
  template <class T>
  static void CollectRecursive(const Transform& t, std::vector<T*>& found) {
    if (T* own = t.gameObject().GetComponent<T>()) found.push_back(own);
    for (const Transform* child : t.children()) CollectRecursive(*child, found);
  }
};

}  // namespace sg
