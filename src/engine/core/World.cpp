#include "engine/core/World.h"

#include "engine/core/Log.h"
#include "engine/core/RequiredCompanion.h"
#include "engine/core/SceneObject.h"
#include "engine/io/JsonText.h"

#include <algorithm>
#include <utility>

namespace sg {
namespace {
constexpr int kMaxPhysicsStepsPerFrame = 16;  // about a third of a second at the 0.02 s step
}  // namespace

World::World()
    : _context(EngineContext::Current()),
      _active(std::make_unique<Scene>("", -1)),
      _persistent(std::make_unique<Scene>("DontDestroyOnLoad", -1)) {}

// The scope lets teardown hooks find this world, its clock and its input. Modules go last because
// DestroyComponentNow still reports each component to them.
World::~World() {
  Scope scope(*this);
  _routines.StopAll();
  for (Scene* s : {_active.get(), _persistent.get()})
    while (!s->objects().empty()) DestroyObjectTree(s->objects().back()->transform().root().gameObject());
  _modules.clear();
}

World* World::current() { return EngineContext::Current().world; }

World::Scope::Scope(World& world)
    : _context(world._context), _world(world), _clock(world._clock), _input(world._input) {}

bool World::LoadScene(std::string_view name) {
  const int index = _buildList.IndexOf(name);
  if (index < 0) {
    // The name may come from the command line: quoted escaped, so the error stays one short line.
    Debug::LogError("Scene " + JsonText::TextExcerpt(name) +
                    " couldn't be loaded because it has not been added to the build list");
    return false;
  }
  // Only the index is noted here. A later request before the next frame replaces this one, and
  // true means accepted: the build itself can still fail in ApplyPendingLoad.
  _pendingLoad = index;
  return true;
}

bool World::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= _buildList.count()) {
    Debug::LogError("Scene with build index " + std::to_string(buildIndex) +
                    " couldn't be loaded because it is not in the build list");
    return false;
  }
  _pendingLoad = buildIndex;
  return true;
}

void World::AddStartupHook(std::function<void()> hook) { _startupHooks.push_back(std::move(hook)); }

SceneObject& World::CreateObject(const std::string& name) {
  Scene* target = _buildTarget != nullptr ? _buildTarget : _active.get();
  std::unique_ptr<SceneObject> owned(new SceneObject());
  owned->name = name;
  SceneObject& o = *owned;
  target->Append(std::move(owned));
  return o;
}

SceneObject* World::Find(const std::string& name) const {
  for (Scene* s : {_active.get(), _persistent.get()})
    if (SceneObject* o = s->Find(name)) return o;
  return nullptr;
}

void World::DontDestroyOnLoad(SceneObject& object) {
  // The whole hierarchy moves, whichever of its objects was passed.
  SceneObject& root = object.transform().root().gameObject();
  _persistent->Adopt(root);
}

void World::BeginBuild(Scene* target) {
  ++_buildDepth;
  // The enclosing target is saved even when target is null, so that each EndBuild can pop exactly
  // one entry. Inside a build for scene S, a nested null build keeps creating in S; a nested build
  // for T creates in T until it ends, then S is the target again.
  _enclosingBuildTargets.push_back(_buildTarget);
  if (target != nullptr) _buildTarget = target;
}

void World::EndBuild() {
  if (_buildDepth == 0) return;
  _buildTarget = _enclosingBuildTargets.back();
  _enclosingBuildTargets.pop_back();
  if (--_buildDepth > 0) return;
  // Wake in the order the components were added; an object inactive now wakes later.
  std::vector<Ref<Component>> wake;
  // The list is taken out first because Awake hooks may run builds of their own; those fill and
  // drain a fresh _pendingWake without disturbing this loop.
  wake.swap(_pendingWake);
  // Companions are checked once the whole build exists, so the order of a file's list does
  // not matter.
  for (const Ref<Component>& r : wake)
    if (Component* c = r.get(); c && c->IsAlive()) KeepIfAccompanied(*c);
  for (const Ref<Component>& r : wake)
    if (Component* c = r.get(); c && c->IsAlive() && c->_owner->activeInHierarchy()) Wake(*c);
}

void World::OnComponentAttached(Component& c) {
  if (_buildDepth > 0) {
    _pendingWake.push_back(&c);
    return;
  }
  if (!KeepIfAccompanied(c)) return;
  if (c._owner->activeInHierarchy()) Wake(c);
}

bool World::KeepIfAccompanied(Component& c) {
  const Result<void> provided = ProvideCompanion(c);
  if (provided.IsValid()) return true;
  // Refused: it never wakes and goes at the end of the frame.
  Debug::LogError(provided.GetError());
  Destroy(&c);
  return false;
}

void World::Wake(Component& c) {
  if (c._awoken) return;
  if (c._owner->_scene != _active.get() && c._owner->_scene != _persistent.get()) return;
  c._awoken = true;
  // Listed from now on: the walk of the active components meets only woken ones.
  if (const std::type_info* type = c.listedAs()) _lists.Add(*type, c);
  c.Awake();
  if (c.IsAlive() && c._enabled && c._owner->activeInHierarchy() && !c._enabledCalled) {
    c._enabledCalled = true;
    c.OnEnable();
  }
  _pendingStart.push_back(&c);
}

void World::SetEnabledState(Component& c, bool on) {
  // A first activation goes through Wake, so that Awake comes before OnEnable.
  if (on && !c._awoken) {
    Wake(c);
    return;
  }
  // _enabledCalled records which hook ran last, so OnEnable and OnDisable alternate and a repeated
  // request does nothing.
  if (!c._awoken || on == c._enabledCalled) return;
  c._enabledCalled = on;
  if (on)
    c.OnEnable();
  else
    c.OnDisable();
}

void World::OnActivationChanged(SceneObject& object) {
  if (_buildDepth > 0) return;  // woken at EndBuild
  std::vector<const SceneObject*> subtree;
  object.CollectChildren(subtree, true);
  for (const SceneObject* o : subtree) {
    // Asked for each object separately, as a descendant may be switched off itself or lie below
    // one that is.
    const bool active = o->activeInHierarchy();
    for (const auto& c : o->_components)
      if (c.get() != o->_transform && c->IsAlive()) SetEnabledState(*c, active && c->_enabled);
  }
}

void World::Destroy(Object* object, float delay) {
  if (object == nullptr || !object->IsAlive()) return;
  if (dynamic_cast<Transform*>(object) != nullptr) {
    Debug::LogError("Destroying the Transform component is not allowed; destroy its object instead");
    return;
  }
  if (delay <= 0.0f) object->_destroyRequested = true;
  // The due time is in scaled time: at time 10 a delay of 2.5 gives 12.5, and the object goes at
  // the end of the first frame whose time reaches that. A negative delay counts as zero.
  _destroyQueue.push_back({object, _clock.time + std::max(0.0f, delay)});
}

void World::DestroyImmediate(Object* object) {
  if (object == nullptr || object->_life == nullptr) return;
  if (dynamic_cast<Transform*>(object) != nullptr) return;
  DestroyNow(*object);
}

void World::DestroyNow(Object& object) {
  if (auto* o = dynamic_cast<SceneObject*>(&object)) {
    DestroyObjectTree(*o);
  } else if (auto* c = dynamic_cast<Component*>(&object)) {
    SceneObject& owner = *c->_owner;
    // Hooks run while the component is still in its owner's list; it is looked up again
    // afterwards, since they may have changed that list, and erasing it deletes it.
    DestroyComponentNow(*c);
    auto& list = owner._components;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == c; }), list.end());
  }
}

void World::DestroyComponentNow(Component& c) {
  c._destroyRequested = true;
  _routines.StopAllOwnedBy(&c);
  if (c._awoken) {
    if (c._enabledCalled) {
      c._enabledCalled = false;
      c.OnDisable();
    }
    c.OnDestroy();
  }
  _routines.StopAllOwnedBy(&c);  // routines OnDestroy may have started
  if (const std::type_info* type = c.listedAs(); type != nullptr && c._awoken) _lists.Remove(*type, c);
  for (size_t i = 0; i < _modules.size(); ++i) _modules[i]->OnComponentDestroyed(c);
}

void World::DestroyObjectTree(SceneObject& top) {
  // Children first, the last one first, so that a parent's OnDestroy still sees its own
  // components; the path down is a list, not a recursion as deep as the hierarchy.
  std::vector<SceneObject*> path{&top};
  top._destroyRequested = true;
  while (!path.empty()) {
    SceneObject& object = *path.back();
    if (!object.transform().children().empty()) {
      SceneObject& child = object.transform().children().back()->gameObject();
      child._destroyRequested = true;
      path.push_back(&child);
      continue;
    }
    path.pop_back();
    for (auto it = object._components.rbegin(); it != object._components.rend(); ++it)
      if (it->get() != object._transform) DestroyComponentNow(**it);
    // Leaving the parent shortens its child list, which is what lets the loop advance. For A with
    // children B and C, C is deleted, then B, and A once its list is empty.
    object.transform().Detach();
    std::unique_ptr<SceneObject> owned = object._scene ? object._scene->Release(object) : nullptr;
    // owned goes out of scope here: the object and its components are deleted.
  }
}

void World::FlushDestroyed(bool all) {
  // Destroying may queue more destruction (OnDestroy hooks): loop until nothing is due.
  for (;;) {
    std::vector<PendingDestroy> due;
    // Entries to keep move to the front and due ones to the back, both in queue order. Entries
    // whose target is already gone count as due, so they are dropped too.
    auto split = std::stable_partition(_destroyQueue.begin(), _destroyQueue.end(), [&](const PendingDestroy& d) {
      return !(all || d.dueTime <= _clock.time || d.target.get() == nullptr);
    });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(_destroyQueue.end()));
    _destroyQueue.erase(split, _destroyQueue.end());
    if (due.empty()) return;
    for (const PendingDestroy& d : due)
      if (Object* o = d.target.get()) DestroyNow(*o);
  }
}

void World::ApplyPendingLoad() {
  if (!_startupDone) {
    _startupDone = true;
    for (const auto& hook : _startupHooks) hook();
  }
  if (_pendingLoad < 0) return;
  const int index = _pendingLoad;
  _pendingLoad = -1;

  // Build the new scene first: if it fails, the running scene goes on untouched.
  auto next = std::make_unique<Scene>(_buildList.NameAt(index), index);
  BeginBuild(next.get());
  const Result<void> built = _buildList.BuilderAt(index)(*this, *next);
  if (built.HasError()) {
    // Drop what the builder made without waking anything.
    _buildDepth = 0;
    _buildTarget = nullptr;
    _enclosingBuildTargets.clear();
    _pendingWake.clear();
    while (!next->objects().empty()) next->_objects.pop_back();
    Debug::LogError("Scene " + JsonText::TextExcerpt(_buildList.NameAt(index)) +
                    " was not loaded: " + built.GetError());
    return;
  }
  // Tear down the old scene (objects kept across loads live in the persistent scene).
  while (!_active->objects().empty()) DestroyObjectTree(_active->objects().back()->transform().root().gameObject());
  _active = std::move(next);
  EndBuild();
}

const std::vector<Ref<Component>>& World::BeginWalk() {
  // A nested walk may add a list here; growing a deque at its end leaves references to the outer
  // walks' lists valid.
  if (_walkDepth == _walks.size()) _walks.emplace_back();
  std::vector<Ref<Component>>& list = _walks[_walkDepth++];
  list.clear();
  for (Scene* s : {_persistent.get(), _active.get()})
    for (const auto& o : s->objects())
      if (o->IsAlive() && o->activeInHierarchy())
        for (const auto& c : o->_components)
          if (c.get() != o->_transform && c->_enabled && c->_awoken && c->IsAlive()) list.push_back(c.get());
  return list;
}

void World::EndWalk() { _walks[--_walkDepth].clear(); }

bool World::Walked(const Component& c) const {
  const SceneObject& o = *c._owner;
  return c.IsAlive() && c._enabled && o.IsAlive() && o.activeInHierarchy() &&
         (o._scene == _persistent.get() || o._scene == _active.get());
}

// Unlike RunPhase, this includes components whose Start has not run yet.
void World::ForEachActiveComponent(const std::function<void(Component&)>& fn) {
  for (const Ref<Component>& r : BeginWalk())
    if (Component* c = r.get(); c && c->IsAlive() && c->isActiveAndEnabled()) fn(*c);
  EndWalk();
}

void World::RunStarts() {
  // Start runs once, before the first Update (or FixedUpdate), for components that are active.
  while (!_pendingStart.empty()) {
    std::vector<Ref<Component>> batch;
    // Components woken by a Start land in the emptied queue, and the outer loop starts them in
    // this same call.
    batch.swap(_pendingStart);
    std::vector<Ref<Component>> later;
    for (const Ref<Component>& r : batch) {
      Component* c = r.get();
      if (c == nullptr || !c->IsAlive() || c->_started) continue;
      if (!c->isActiveAndEnabled()) {
        later.push_back(r);
        continue;
      }
      c->_started = true;
      c->Start();
    }
    if (_pendingStart.empty()) {
      // Nothing new arrived, so the inactive ones are put back to be tried at the next RunStarts.
      _pendingStart = std::move(later);
      return;
    }
    _pendingStart.insert(_pendingStart.end(), later.begin(), later.end());
    if (later.size() == _pendingStart.size()) return;
  }
}

void World::RunPhase(void (Component::*hook)()) {
  for (const Ref<Component>& r : BeginWalk())
    if (Component* c = r.get(); c && c->IsAlive() && c->_started && c->isActiveAndEnabled()) (c->*hook)();
  EndWalk();
}

void World::Step(float unscaledDeltaTime) {
  Scope scope(*this);
  // Clock. Frames count from 1; work done before the first frame belongs to frame 0.
  ++_clock.frameCount;
  _clock.unscaledDeltaTime = unscaledDeltaTime;
  // With a timeScale of 0.5, a frame of 0.04 s advances time by 0.02 s and unscaledTime by 0.04 s.
  _clock.deltaTime = unscaledDeltaTime * _clock.timeScale;
  _clock.unscaledTime += unscaledDeltaTime;
  _clock.time += _clock.deltaTime;
  _realtime = _wallClock >= 0.0 ? _wallClock : _realtime + unscaledDeltaTime;
  _clock.realtimeSinceStartup = _realtime;
  _routines.frame = _clock.frameCount;
  _routines.time = _clock.time;

  // 1. Scene load.
  ApplyPendingLoad();

  // 2. Input: edges of the last frame cleared, then the platform and the script.
  _input.BeginFrame();
  for (size_t i = 0; i < _modules.size(); ++i) _modules[i]->PollInput(*this);
  if (_inputSource) _inputSource->Poll(_input, _clock.frameCount, _clock.unscaledTime);
  for (size_t i = 0; i < _modules.size(); ++i) _modules[i]->DispatchEvents(*this);

  // 3. Physics steps.
  _fixedAccumulator += _clock.deltaTime;
  int steps = 0;
  // Time left over carries into the next frame: with a 0.02 s step, 0.05 s gives two steps and
  // leaves 0.01 s. The test for a positive step prevents an endless loop, as subtracting zero
  // would never use up the accumulator.
  while (_fixedAccumulator >= _clock.fixedDeltaTime && _clock.fixedDeltaTime > 0.0f) {
    _fixedAccumulator -= _clock.fixedDeltaTime;
    if (++steps > kMaxPhysicsStepsPerFrame) {
      _fixedAccumulator = 0.0f;  // drop the backlog rather than spiral
      break;
    }
    // Repeated for each step, so that components created during the previous one are started and
    // take part in this FixedUpdate.
    RunStarts();
    _clock.inFixedStep = true;
    ++_routines.physicsStep;
    _routines.inPhysicsStep = true;
    RunPhase(&Component::FixedUpdate);
    for (size_t i = 0; i < _modules.size(); ++i) _modules[i]->PhysicsStep(*this, _clock.fixedDeltaTime);
    _routines.ResumeAfterPhysicsStep();
    _routines.inPhysicsStep = false;
    _clock.inFixedStep = false;
  }

  // 4. Update and routines.
  RunStarts();
  RunPhase(&Component::Update);
  _routines.ResumeFrameWaits();

  // 5. LateUpdate.
  RunPhase(&Component::LateUpdate);

  // 6. Render.
  for (size_t i = 0; i < _modules.size(); ++i) _modules[i]->Render(*this);

  // 7. Deferred destruction.
  FlushDestroyed(false);
}

}  // namespace sg
