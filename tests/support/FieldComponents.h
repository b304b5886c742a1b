/*
 * Both components hand their members by name and reference to whatever FieldVisitor calls
 * VisitFields, so one list serves every visitor. The visit reaches nested Step values through
 * Step's own VisitFields, and EnumNames supplies the text for Step::Shape. Probe and Sensor can
 * point at each other, which lets a test build a reference cycle. A registry knows neither type
 * until RegisterFieldComponents has run on it.
 */
#pragma once
// Components for tests of fields, scene files and cloning: Probe declares a field of every
// kind; Sensor counts its hooks and refers back.
#include <span>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Rotation.h"

namespace sg::test {

// Needed because Probe holds Ref<Sensor> while Sensor, defined further down, holds Ref<Probe>.
struct Sensor;

struct Probe : Component {
  // A plain struct, not a Component; Probe holds it both singly and in a vector.
  struct Step {
    enum class Shape { sphere = 0, box = 1 };
    float length = 0.5f;
    Shape shape = Shape::sphere;
    Matrix4x4 inv{0.0f};
    Ref<Transform> at;
    void VisitFields(FieldVisitor& v) {
      v.Field("length", length);
      v.Field("shape", shape);
      v.Field("inv", inv);
      v.Field("at", at);
    }
  };

  float speed = 8.0f;
  int count = 3;
  bool bReverse = false;
  std::string label = "probe";
  // Starts as box (1), whereas a Step's own shape starts as sphere (0).
  Step::Shape shape = Step::Shape::box;
  Vector2 v2{1.0f, 2.0f};
  Vector3 offset{0.0f, 0.0f, -1.0f};
  Vector4 v4{0.0f};
  Quaternion turn = Rot::identity;
  Color color = Color::white();
  Bounds fixedBounds{Vector3(0.0f), Vector3(10.0f)};
  ObjectTemplate effect;
  Ref<SceneObject> target;
  Ref<Transform> slime;
  Ref<Sensor> sensor;
  Ref<Component> any;
  std::vector<Ref<SceneObject>> gateList;
  std::vector<Ref<Sensor>> sensors;
  Step first;
  std::vector<Step> _brushHistory;

  std::string TypeName() const override { return "Probe"; }
  // A member added to Probe stays invisible to visitors until it is listed here too.
  void VisitFields(FieldVisitor& v) override {
    v.Field("speed", speed);
    v.Field("count", count);
    v.Field("bReverse", bReverse);
    v.Field("label", label);
    v.Field("shape", shape);
    v.Field("v2", v2);
    v.Field("offset", offset);
    v.Field("v4", v4);
    v.Field("turn", turn);
    v.Field("color", color);
    v.Field("fixedBounds", fixedBounds);
    v.Field("effect", effect);
    v.Field("target", target);
    v.Field("slime", slime);
    v.Field("sensor", sensor);
    v.Field("any", any);
    v.Field("gateList", gateList);
    v.Field("sensors", sensors);
    v.Field("first", first);
    v.Field("_brushHistory", _brushHistory);
  }
};

}  // namespace sg::test

// Stands outside sg::test because a specialisation must be declared in a namespace that encloses
// its template.
template <>
struct sg::EnumNames<sg::test::Probe::Step::Shape> {
  using Shape = sg::test::Probe::Step::Shape;
  static constexpr std::string_view typeName = "sg::test::Probe::Step::Shape";
  static constexpr EnumMember<Shape> members[] = {{Shape::sphere, "sphere"}, {Shape::box, "box"}};
};

namespace sg::test {

struct Sensor : Component {
  Ref<Probe> owner;
  int awakes = 0;  ///< not a field: run-time state
  // Also left out of VisitFields, so visitors see neither counter.
  int starts = 0;
  std::string TypeName() const override { return "Sensor"; }
  void VisitFields(FieldVisitor& v) override { v.Field("owner", owner); }
  void Awake() override { ++awakes; }
  void Start() override { ++starts; }
};

inline void RegisterFieldComponents(ComponentRegistry& registry) {
  registry.Register<Probe>();
  registry.Register<Sensor>();
}

}  // namespace sg::test
