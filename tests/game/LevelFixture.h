#pragma once
// A gate-run level built in code, for the game's tests: the slime with its four trigger
// sensors, the following camera, a full-screen joystick, gates (optionally with a frame bar
// that only the top sensor meets), a ghost and a pass effect per gate, and a hit effect
// template. Levels "GameScene_1" and "GameScene_2" are in the build list; the stored
// settings live in a folder of the test's own; the pointer is scripted frame by frame.
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Canvas.h"
#include "engine/graphics/Joystick.h"
#include "engine/graphics/Screen.h"
#include "engine/physics/BoxCollider.h"
#include "game/CollisionReceiver.h"
#include "game/Fade.h"
#include "game/GameController.h"
#include "game/Gate.h"
#include "game/SlimeFigure.h"
#include "support/ScriptedPointer.h"
#include "support/TempPath.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sg::test {

struct GateSpec {
  float z = 10.0f;
  bool frame = false;  ///< a bar at the top sensor's height (meets only colliderT)
};

struct LevelLayout {
  std::vector<GateSpec> gates{{10.0f, false}};
  /// A trigger wall across the track at this z (none when 0): meets every sensor.
  float wallZ = 0.0f;
};

class LevelFixture : public ::testing::Test {
 protected:
  explicit LevelFixture(float frameTime = 1.0f / 64.0f)
      : t(frameTime), _settingsDir(SettingsDir()), settings(_settingsDir), _settingsScope(settings) {
    Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
    auto input = std::make_unique<ScriptedPointer>();
    pointer = input.get();
    t.world.SetInputSource(std::move(input));
    t.world.BeginBuild(&templates);
    hitEffect = &t.world.CreateObject("Hit Effect");
    hitEffect->transform().eulerAngles(Vector3(0.0f, 45.0f, 0.0f));
    t.world.EndBuild();
  }
  ~LevelFixture() override { std::filesystem::remove_all(_settingsDir); }

  /// Registers both level scenes with this layout and loads "GameScene_1" (its first frame
  /// runs in the next Step).
  void UseLevel(const LevelLayout& layout) {
    for (const char* name : {"GameScene_1", "GameScene_2"})
      t.world.buildList().Add(name, [this, layout, name](World& w, Scene&) {
        ++loads[name];
        Build(w, layout);
        return Result<void>{};
      });
    t.world.LoadScene("GameScene_1");
  }

  GameController& controller() {
    return *t.world.activeScene().Find("Game Controller")->GetComponent<GameController>();
  }
  Transform& slime() { return t.world.activeScene().Find("Slime")->transform(); }
  SceneObject& object(const std::string& name) const { return *t.world.Find(name); }
  /// Clones of the hit effect in the running level.
  std::vector<SceneObject*> hitEffects() {
    std::vector<SceneObject*> out;
    for (const auto& o : t.world.activeScene().objects())
      if (o->IsAlive() && o->name == "Hit Effect") out.push_back(o.get());
    return out;
  }
  /// Presses at the screen centre (this frame), then deflects the joystick by (x, y) of its
  /// radius (the next frame).
  void Deflect(float x, float y) {
    const Vector2 centre(Screen::width() * 0.5f, Screen::height() * 0.5f);
    const float radius = controller().joystick->RadiusPixels(
        Vector2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())));
    pointer->held = true;
    pointer->position = centre;
    t.Step();
    pointer->position = centre + Vector2(x, y) * radius;
    t.Step();
  }
  /// Steps until pred holds (at most limit frames); the number of frames stepped, or -1.
  template <class Pred>
  int StepUntil(Pred pred, int limit = 2000) {
    for (int i = 1; i <= limit; ++i) {
      t.Step();
      if (pred()) return i;
    }
    return -1;
  }
  /// The level stored on disk (what a restart would read), or -1 when the file has none.
  int LevelOnDisk() const { return SettingsStore(_settingsDir).GetInt("level", -1); }

  TestWorld t;
  ScriptedPointer* pointer = nullptr;
  Scene templates{"templates", -1};
  SceneObject* hitEffect = nullptr;
  std::map<std::string, int> loads;

 private:
  static std::filesystem::path SettingsDir() {
    return test::FreshTempPath("slimegate-game");
  }

  CollisionReceiver& Sensor(World& w, Transform& parent, const char* name, Vector3 local, Vector3 size) {
    SceneObject& o = w.CreateObject(name);
    o.transform().SetParent(&parent, false);
    o.transform().localPosition(local);
    auto& box = o.AddComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = size;
    return o.AddComponent<CollisionReceiver>();
  }

  void Build(World& w, const LevelLayout& layout) {
    SceneObject& camera = w.CreateObject("Main Camera");
    camera.transform().position(Vector3(0.0f, 3.0f, -6.0f));
    Camera& cam = camera.AddComponent<Camera>();

    SceneObject& slimeObject = w.CreateObject("Slime");
    Transform& s = slimeObject.transform();
    GameController& gc = w.CreateObject("Game Controller").AddComponent<GameController>();
    gc.mainCamera = &cam;
    gc.slime = &s;
    // The sensors where the level files put them: the slime's figure says where.
    using F = SlimeFigure;
    gc.colliderT = &Sensor(w, s, "Sensor T", F::TopSensorPosition(), F::kEndSensorSize);
    gc.colliderB = &Sensor(w, s, "Sensor B", F::BottomSensorPosition(), F::kEndSensorSize);
    gc.colliderL = &Sensor(w, s, "Sensor L", F::SideSensorPosition(0.0f, -1.0f), F::kSideSensorSize);
    gc.colliderR = &Sensor(w, s, "Sensor R", F::SideSensorPosition(0.0f, 1.0f), F::kSideSensorSize);

    SceneObject& canvas = w.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    SceneObject& stick = w.CreateObject("Joystick");
    stick.transform().SetParent(&canvas.transform(), false);
    gc.joystick = &stick.AddComponent<Joystick>();

    for (std::size_t i = 0; i < layout.gates.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      SceneObject& gate = w.CreateObject("Gate " + n);
      gate.transform().position(Vector3(0.0f, 0.0f, layout.gates[i].z));
      gate.AddComponent<Gate>();
      if (layout.gates[i].frame) {
        SceneObject& bar = w.CreateObject("Frame " + n);
        bar.transform().SetParent(&gate.transform(), false);
        bar.transform().localPosition(Vector3(0.0f, 2.0f, 0.0f));
        bar.AddComponent<BoxCollider>().size = Vector3(1.0f, 0.5f, 0.2f);
      }
      SceneObject& ghost = w.CreateObject("Ghost " + n);
      ghost.transform().position(gate.transform().position());
      ghost.SetActive(i == 0);
      SceneObject& effect = w.CreateObject("Effect " + n);
      effect.SetActive(false);
      gc.gateList.push_back(&gate);
      gc.goastList.push_back(&ghost);
      gc.effectList.push_back(&effect);
    }
    if (layout.wallZ != 0.0f) {
      SceneObject& wall = w.CreateObject("Wall");
      wall.transform().position(Vector3(0.0f, 1.0f, layout.wallZ));
      auto& box = wall.AddComponent<BoxCollider>();
      box.isTrigger = true;
      box.size = Vector3(4.0f, 4.0f, 0.2f);
    }
    gc.hitEffectPrefab.object = hitEffect;
  }

  std::filesystem::path _settingsDir;

 public:
  SettingsStore settings;

 private:
  SettingsStore::Scope _settingsScope;
};

}  // namespace sg::test
