#pragma once
// The running engine: scenes and their objects, time, routines, modules (physics, renderer,
// platform) and the frame loop. One frame, in this order:
//   1. a pending scene load (the old scene torn down, the new one built and woken)
//   2. input polled, platform events delivered
//   3. physics steps (0..n at the fixed step): FixedUpdate, modules simulate and deliver
//      contacts, routines waiting for the step resume
//   4. Update, then routines waiting for the next frame, seconds or a custom wait
//   5. LateUpdate
//   6. render (modules draw cameras, overlay, gizmos; components' OnGui)
//   7. deferred destruction
#include "engine/core/BuildList.h"
#include "engine/core/ComponentLists.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/ContextBinding.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/InputSource.h"
#include "engine/input/InputState.h"
#include "engine/routine/RoutineScheduler.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace sg {

class Component;
class SceneObject;
class World;

/// An engine service that takes part in the frame loop (physics, renderer, platform).
class WorldModule {
 public:
  virtual ~WorldModule() = default;
  /// Step 2: feed the input state (platform backends, scripted input).
  virtual void PollInput(World&) {}
  /// Step 2, after input: deliver events of platform services (SDK callbacks) on the main thread.
  virtual void DispatchEvents(World&) {}
  /// Step 3, once per physics step after FixedUpdate: simulate and deliver contacts.
  virtual void PhysicsStep(World&, float /*fixedDeltaTime*/) {}
  /// Step 6.
  virtual void Render(World&) {}
  /// A component is about to be deleted (release what refers to it).
  virtual void OnComponentDestroyed(Component&) {}
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// The world running a frame, or made current with Scope, in the current engine context;
  /// null when none.
  static World* current();
  /// Makes the world's engine context current and binds the world, its clock and its input
  /// in it for the scope's lifetime, restoring all of it after.
  class Scope {
   public:
    explicit Scope(World& world);

   private:
    // Made in this order, restored in the reverse one.
    EngineContext::Scope _context;
    ContextBinding<&EngineContext::world> _world;
    ContextBinding<&EngineContext::clock> _clock;
    ContextBinding<&EngineContext::input> _input;
  };

  /// The engine context that was current when the world was made.
  EngineContext& context() { return _context; }

  Clock& clock() { return _clock; }
  InputState& input() { return _input; }
  /// Scripted input (tests, replays); polled each frame after the platform modules.
  void SetInputSource(std::unique_ptr<InputSource> source) { _inputSource = std::move(source); }
  RoutineScheduler& routines() { return _routines; }
  BuildList& buildList() { return _buildList; }
  /// Component types and editor commands known to scene files, cloning and the inspector.
  ComponentRegistry& componentRegistry() { return _componentRegistry; }

  // Scenes.
  Scene& activeScene() { return *_active; }
  /// Objects kept across scene loads live here.
  Scene& persistentScene() { return *_persistent; }
  /// Requests a load by name; it takes effect at the start of the next frame. An unknown
  /// name gives one error line and changes nothing.
  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);
  /// Runs once before the first scene load.
  void AddStartupHook(std::function<void()> hook);

  // Objects.
  /// New active object at the origin in the scene being built, else the active scene.
  SceneObject& CreateObject(const std::string& name = "GameObject");
  /// Destroys at the end of the frame (or once delay seconds of scaled time have passed).
  void Destroy(Object* object, float delay = 0.0f);
  /// Destroys now (tools and tests; never from inside the object's own hooks).
  void DestroyImmediate(Object* object);
  /// Keeps a root object across scene loads.
  void DontDestroyOnLoad(SceneObject& object);
  /// Depth-first over both scenes: first live object with the name.
  SceneObject* Find(const std::string& name) const;

  /// Wakes components added while a scene or a clone is being built all at once, at the end.
  /// Objects are created in target until the matching EndBuild (null: the enclosing build's
  /// target, else the active scene). Builds nest. Only components of objects in the active
  /// or the persistent scene ever wake: a scene that is not running (object templates) sleeps.
  void BeginBuild(Scene* target = nullptr);
  void EndBuild();

  // Modules.
  template <class M>
  M* GetModule() const {
    for (const auto& m : _modules)
      if (auto* p = dynamic_cast<M*>(m.get())) return p;
    return nullptr;
  }
  template <class M, class... Args>
  M& GetOrAddModule(Args&&... args) {
    if (M* m = GetModule<M>()) return *m;
    auto owned = std::make_unique<M>(std::forward<Args>(args)...);
    M& ref = *owned;
    _modules.push_back(std::move(owned));
    return ref;
  }
  const std::vector<std::unique_ptr<WorldModule>>& modules() const { return _modules; }

  // Frame loop.
  /// Runs one frame of unscaledDeltaTime seconds. Real time advances by the same amount unless
  /// the driver reports the wall clock with SetRealtime (frame times are capped, it is not).
  void Step(float unscaledDeltaTime);
  void SetRealtime(double secondsSinceStart) { _wallClock = secondsSinceStart; }
  /// Calls fn for every enabled component on an active object of a loaded scene.
  void ForEachActiveComponent(const std::function<void(Component&)>& fn);
  /// Calls fn(T&) for each component listed under T (the type its listedAs names) that
  /// ForEachActiveComponent would meet, in the same order, without walking the others. fn
  /// may not add, wake or destroy components.
  template <class T, class Fn>
  void ForEachListed(Fn&& fn) {
    for (const ComponentLists::Member& m : _lists.Ordered(typeid(T), *_persistent, *_active))
      if (Component* c = m.component.get(); c != nullptr && Walked(*c)) fn(static_cast<T&>(*c));
  }
  /// True while the platform says the app is in the background (time stands still).
  bool suspended = false;
  /// How many times the world was suspended (a game can pause itself after one).
  int suspensions = 0;

  // Called by SceneObject and Component.
  void OnComponentAttached(Component& c);
  void OnActivationChanged(SceneObject& object);

 private:
  struct PendingDestroy {
    Ref<Object> target;
    float dueTime;
  };
  void ApplyPendingLoad();
  void RunStarts();
  void RunPhase(void (Component::*hook)());
  /// The active components, listed into a walk's own list that stays put while hooks run
  /// (a hook may start another walk); EndWalk hands the list back for the next walk.
  const std::vector<Ref<Component>>& BeginWalk();
  void EndWalk();
  /// Whether a walk of the active components meets c (woken).
  bool Walked(const Component& c) const;
  void FlushDestroyed(bool all);
  void DestroyNow(Object& object);
  void DestroyObjectTree(SceneObject& top);
  void DestroyComponentNow(Component& component);
  void Wake(Component& c);
  /// Gives c the companion its type requires; refuses c (an error, then destroyed) when none
  /// can be made. False when refused.
  bool KeepIfAccompanied(Component& c);
  void SetEnabledState(Component& c, bool on);

  EngineContext& _context;
  Clock _clock;
  InputState _input;
  std::unique_ptr<InputSource> _inputSource;
  RoutineScheduler _routines;
  BuildList _buildList;
  ComponentRegistry _componentRegistry;
  std::unique_ptr<Scene> _active;
  std::unique_ptr<Scene> _persistent;
  std::vector<std::unique_ptr<WorldModule>> _modules;
  std::vector<std::function<void()>> _startupHooks;
  bool _startupDone = false;
  int _pendingLoad = -1;
  int _buildDepth = 0;
  Scene* _buildTarget = nullptr;
  std::vector<Scene*> _enclosingBuildTargets;
  std::vector<Ref<Component>> _pendingWake;
  std::vector<Ref<Component>> _pendingStart;
  ComponentLists _lists;
  std::deque<std::vector<Ref<Component>>> _walks;  ///< one list per nested walk, kept between frames
  size_t _walkDepth = 0;
  std::vector<PendingDestroy> _destroyQueue;
  float _fixedAccumulator = 0.0f;
  double _realtime = 0.0;
  double _wallClock = -1.0;  ///< set by a real-time driver; negative: none
};

}  // namespace sg
