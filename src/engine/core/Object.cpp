#include "engine/core/Object.h"

#include "engine/core/World.h"

namespace sg {
namespace {
std::int64_t gNextInstanceId = 1;
}

Object::Object() : _life(std::make_shared<const bool>(true)), _instanceId(gNextInstanceId++) {}
Object::~Object() = default;

void Object::Destroy(Object* object, float delay) {
  if (World* w = World::current()) w->Destroy(object, delay);
}

void Object::DestroyImmediate(Object* object) {
  if (World* w = World::current()) w->DestroyImmediate(object);
}

}  // namespace sg
