#pragma once
// A handle to an object template: a scene object kept outside the running scenes and
// cloned into them with Instantiate. Scene files name it by asset (assets/templates/).
#include <string>

#include "engine/core/Object.h"

namespace sg {

class SceneObject;

struct ObjectTemplate {
  std::string assetName;    ///< template asset name; empty for a live object used as template
  Ref<SceneObject> object;  ///< root of the template's object tree; null when none

  SceneObject* get() const { return object.get(); }
  explicit operator bool() const { return static_cast<bool>(object); }
};

}  // namespace sg
