/*
 * Gives each new object a life token and the current context's next id, and forwards destruction
 * to the current world; without one, the request does nothing.
 */
#include "engine/core/Object.h"

#include "engine/core/EngineContext.h"
#include "engine/core/World.h"

namespace sg {

Object::Object() : _life(std::make_shared<const bool>(true)), _instanceId(EngineContext::Current().nextInstanceId++) {}
Object::~Object() = default;

void Object::Destroy(Object* object, float delay) {
  if (World* w = World::current()) w->Destroy(object, delay);
}

void Object::DestroyImmediate(Object* object) {
  if (World* w = World::current()) w->DestroyImmediate(object);
}

}  // namespace sg
