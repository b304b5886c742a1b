/*
 * Exercises field visiting and the component registry. VisitFields hands each member to a visitor
 * by name, CollectFields turns those visits into a list of named views, and the first test
 * compares kinds and texts and then writes through the views. The second test registers the same
 * component types, creates them by name, and looks up commands by the type of the component given.
 */
#include <gtest/gtest.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/math/Rotation.h"
#include "support/TestWorld.h"

namespace sg {
namespace {

// Slow is 3, so Fast is 4: the values have gaps and differ from the positions in the member table,
// which keeps a lookup by position from passing unnoticed.
enum class Mode { Off, Slow = 3, Fast };
}  // namespace

template <>
struct EnumNames<Mode> {
  static constexpr std::string_view typeName = "sg::Mode";
  static constexpr EnumMember<Mode> members[] = {{Mode::Off, "Off"}, {Mode::Slow, "Slow"}, {Mode::Fast, "Fast"}};
};

namespace {

struct Step {
  float length = 0.5f;
  Mode mode = Mode::Slow;
  void VisitFields(FieldVisitor& v) {
    v.Field("length", length);
    v.Field("mode", mode);
  }
};

struct Probe : Component {
  float speed = 8.0f;
  int count = 2;
  Quaternion turn = Rot::Euler(0, 90, 0);
  Ref<Transform> target;
  std::vector<Ref<SceneObject>> gateList;
  std::vector<Step> steps{Step{}, Step{2.0f, Mode::Fast}};
  std::string TypeName() const override { return "Probe"; }
  // The order of these calls is the order of the collected fields. The test below relies on it by
  // position: target is index 3 and steps is index 5.
  void VisitFields(FieldVisitor& v) override {
    v.Field("speed", speed);
    v.Field("count", count);
    v.Field("turn", turn);
    v.Field("target", target);
    v.Field("gateList", gateList);
    v.Field("steps", steps);
  }
};

struct ProbeChild : Probe {
  bool bFlag = true;
  std::string TypeName() const override { return "ProbeChild"; }
  void VisitFields(FieldVisitor& v) override {
    // The base fields are visited first, so bFlag comes last, at index 6. Without this call the
    // six inherited fields would be missing from the list.
    Probe::VisitFields(v);
    v.Field("bFlag", bFlag);
  }
};

TEST(Fields, CollectsNamesKindsAndTexts) {
  test::TestWorld t;
  SceneObject& gate = t.Create("Gate");
  SceneObject& slime = t.Create("Slime");
  ProbeChild& p = slime.AddComponent<ProbeChild>();
  p.target = &gate.transform();
  // The null entry is deliberate: it must stay in the list and read as None.
  p.gateList = {&gate, nullptr};

  struct Expect {
    const char* name;
    FieldKind kind;
    const char* text;
  };
  const Expect expected[] = {
      {"speed", FieldKind::Float, "8"},
      {"count", FieldKind::Int, "2"},
      {"turn", FieldKind::Quaternion, "(0, 90, 0)"},
      {"target", FieldKind::Ref, "Gate"},
      {"gateList", FieldKind::RefList, "[Gate, None]"},
      {"steps", FieldKind::RecordList, "[{length: 0.5, mode: Slow}, {length: 2, mode: Fast}]"},
      {"bFlag", FieldKind::Bool, "true"},
  };
  const std::vector<NamedField> fields = CollectFields(p);
  // A fatal check, because the loop indexes expected by the position in fields and would run past
  // its end if more fields came back.
  ASSERT_EQ(fields.size(), std::size(expected));
  for (size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(fields[i].name, expected[i].name);
    EXPECT_EQ(KindOf(fields[i].field), expected[i].kind);
    EXPECT_EQ(FieldText(fields[i].field), expected[i].text);
  }

  // The views are live: writing through them changes the component.
  RefField target = std::get<RefField>(fields[3].field);
  EXPECT_FALSE(target.Set(&gate)) << "a scene object is not a Transform";
  EXPECT_TRUE(target.Set(&slime.transform()));
  EXPECT_EQ(p.target.get(), &slime.transform());
  // Index 5 is steps, at(0) is its first Step, and index 1 within that record is mode. That step
  // starts as Slow, so the later check for Fast proves the write reached the component through two
  // levels of views.
  EnumField mode = std::get<EnumField>(CollectFields(std::get<RecordListField>(fields[5].field).at(0))[1].field);
  EXPECT_TRUE(mode.SetName("Fast"));
  EXPECT_FALSE(mode.SetName("fast"));
  EXPECT_EQ(p.steps[0].mode, Mode::Fast);
}

TEST(ComponentRegistry, TypesDefaultsAndCommands) {
  test::TestWorld t;
  LogCapture log;
  ComponentRegistry& r = t.world.componentRegistry();
  EXPECT_TRUE(r.Register<Probe>());
  EXPECT_TRUE(r.Register<Probe>()) << "registering twice is harmless";
  EXPECT_TRUE(r.Register<ProbeChild>());
  // The type differs from Probe but TypeName returns the same text, so the name is already taken
  // by another type and registration is refused.
  struct Impostor : Probe {};  // inherits the name "Probe"
  EXPECT_FALSE(r.Register<Impostor>());
  EXPECT_EQ(log.Count(LogLevel::Error, "'Probe' is already registered"), 1);

  EXPECT_EQ(r.TypeNames(), (std::vector<std::string>{"Probe", "ProbeChild"}));
  EXPECT_EQ(r.NameOf(typeid(ProbeChild)), "ProbeChild");
  EXPECT_EQ(r.Create("Nope"), nullptr);
  auto made = r.Create("ProbeChild");
  ASSERT_NE(dynamic_cast<ProbeChild*>(made.get()), nullptr);
  EXPECT_EQ(static_cast<const Probe*>(r.Defaults("Probe"))->speed, 8.0f);

  int ran = 0;
  r.AddCommand<Probe>("Reset", [&](Probe& p) { p.speed = 0.0f, ++ran; });
  // This form takes the type by name and passes a plain Component. The cast holds because the
  // command is listed for ProbeChild, and looking up Flip on a Probe gives null.
  r.AddCommand("ProbeChild", "Flip", [&](Component& c) { static_cast<ProbeChild&>(c).bFlag ^= true; });
  Probe base;
  ProbeChild child;
  EXPECT_EQ(r.CommandNames(base), (std::vector<std::string>{"Reset"}));
  EXPECT_EQ(r.CommandNames(child), (std::vector<std::string>{"Reset", "Flip"})) << "base commands apply to derived";
  (*r.FindCommand(child, "Flip"))(child);
  (*r.FindCommand(child, "Reset"))(child);
  EXPECT_FALSE(child.bFlag);
  EXPECT_EQ(child.speed, 0.0f);
  EXPECT_EQ(r.FindCommand(base, "Flip"), nullptr);
}

}  // namespace
}  // namespace sg
