#pragma once
// All engine-wide state in one record: the running world with its clock and input, the stored
// settings, the log's sinks, the screen size, the gizmo and overlay lists of the frame being
// drawn, the object id counter, the higher libraries' services. The static facades (World::current, Time, Input,
// Settings, Debug, Screen, Gizmos, DebugOverlay) read the current context. A process starts in a default one; a test or
// a tool makes its own and switches to it with EngineContext::Scope, so that nothing it changes leaks out. A World
// belongs to the context current when it is made, and World::Scope switches to that context and binds the world in it;
// one member at a time binds with ContextBinding.
#include "engine/core/ContextServices.h"
#include "engine/core/Time.h"
#include "engine/input/InputState.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vector.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace sg {

class World;
class Mesh;
class SettingsStore;
class LogCapture;
struct GizmoList;
struct DebugLabelList;

class EngineContext {
 public:
  EngineContext();
  EngineContext(const EngineContext&) = delete;
  EngineContext& operator=(const EngineContext&) = delete;

  /// The current context (the process's default one when none was made current).
  static EngineContext& Current();
  /// Makes context current (null: the default one); returns the one it replaces.
  static EngineContext* SetCurrent(EngineContext* context);

  /// Makes a context current for its lifetime, restoring the previous one after.
  class Scope {
   public:
    explicit Scope(EngineContext& context);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    EngineContext* _previous;
  };

  static constexpr int kDefaultScreenWidth = 1280;
  static constexpr int kDefaultScreenHeight = 720;

  // The world running a frame or made current with World::Scope, and what it binds.
  World* world = nullptr;
  Clock* clock;       ///< never null: a world's, one bound with ContextBinding, or the context's own
  InputState* input;  ///< never null, like clock
  // Stored settings (SettingsStore::Scope).
  SettingsStore* settings = nullptr;
  bool settingsMissingReported = false;  ///< a write with no store was reported since the last change of store
  // Log: worker threads may write lines too (under logLock).
  std::vector<LogCapture*> logCaptures;
  bool logEcho = true;  ///< lines also go to standard error
  std::mutex logLock;   ///< held while a line is written, a capture opens or closes, a line is remembered
  // Surface drawn to, in pixels.
  int screenWidth = kDefaultScreenWidth;
  int screenHeight = kDefaultScreenHeight;
  float screenDpi = 0.0f;  ///< 0: unknown
  // Lists filled by the drawing hooks of the frame being drawn (null outside one).
  GizmoList* gizmoList = nullptr;
  Color gizmoColor = Color::white();
  Matrix4x4 gizmoMatrix{1.0f};
  DebugLabelList* debugLabels = nullptr;
  // Objects.
  std::int64_t nextInstanceId = 1;
  /// The built-in primitives' shared meshes, by primitive type, made on first use.
  std::vector<std::shared_ptr<Mesh>> primitiveMeshes;
  std::int64_t worldPoseUpdates = 0;  ///< world poses computed by transforms: their cost, as a count
  /// Axis names already reported as unknown (one line each).
  std::set<std::string, std::less<>> reportedAxes;
  /// Lines written with Debug::LogErrorOnce.
  std::set<std::string, std::less<>> reportedOnce;
  /// Services of the libraries above the core (the mesh builder), one per type.
  ContextServices services;

 private:
  Clock _ownClock;
  InputState _ownInput;
};

}  // namespace sg
