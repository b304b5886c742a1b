#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/io/BuildListFile.h"
#include "engine/io/SceneFile.h"
#include "engine/io/TemplateLibrary.h"
#include "engine/math/Rotation.h"
#include "support/FieldComponents.h"
#include "support/ResultChecks.h"
#include "support/TempAssets.h"
#include "support/TestWorld.h"

namespace sg {
namespace {

using test::Probe;
using test::Sensor;

// Main holds the full sample scene. Other starts as a single object and is rewritten by later
// tests, which then load it by its listed name.
constexpr const char* kBuildList = R"({"scenes": [
  {"index": 0, "name": "Main", "file": "scenes/Main.json"},
  {"index": 1, "name": "Other", "file": "scenes/Other.json"}]})";

// Objects listed out of order (a child before its parent), every field kind, references
// forwards and backwards, a template by asset name and a template clone.
constexpr const char* kScene = R"({"objects": [
  {"id": 10, "name": "Root", "layer": "Slime", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0],
   "scale": [2, 2, 2], "components": [{"type": "Probe", "fields": {
     "speed": 2.5, "bReverse": true, "label": "hello", "shape": "sphere", "v2": [3, 4], "offset": [1, 2, 3],
     "v4": [1, 2, 3, 4], "turn": [0, 0, 90], "color": [0.5, 0.25, 0],
     "fixedBounds": {"center": [1, 1, 1], "size": [4, 6, 8]},
     "effect": "Puff", "target": 20, "slime": 30, "sensor": 30, "any": {"object": 30, "type": "Sensor", "index": 1},
     "gateList": [20, null, 30], "sensors": [{"object": 30, "type": "Sensor"}, {"object": 30, "index": 1}],
     "first": {"length": 2, "at": 20},
     "_brushHistory": [{"shape": "box", "inv": [[1, 0, 0, 5], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]}, {}]}}]},
  {"id": 30, "name": "Sensors", "parent": 20, "components": [
     {"type": "Sensor", "fields": {"owner": 10}}, {"type": "Sensor", "enabled": false}]},
  {"id": 20, "name": "Gate", "parent": 10},
  {"id": 40, "name": "Hidden", "parent": 10, "active": false, "components": [{"type": "Sensor"}]},
  {"id": 50, "template": "Crate", "name": "Crate A", "position": [4, 0, 0]},
  {"id": 60, "name": "Points at the crate", "components": [{"type": "Probe", "fields": {
     "slime": 50, "target": {"template": "Puff"}, "sensor": {"template": "Puff"}}}]}
]})";

// A template whose references point inside it.
constexpr const char* kCrate = R"({"objects": [
  {"id": 1, "name": "Crate", "components": [{"type": "Probe", "fields": {"slime": 2, "gateList": [1, 2]}}]},
  {"id": 2, "name": "Lid", "parent": 1, "position": [0, 1, 0],
   "components": [{"type": "Sensor", "fields": {"owner": 1}}]}
]})";
// The smallest useful template, one object with a Sensor; its awake count shows whether a template
// was ever run.
constexpr const char* kPuff = R"({"objects": [{"id": 1, "name": "Puff", "components": [{"type": "Sensor"}]}]})";

class SceneFileTest : public ::testing::Test {
 protected:
  // The component types are registered before any scene is loaded, because the files refer to them
  // by name. The build list is only written here, not registered.
  SceneFileTest() {
    test::RegisterFieldComponents(t.world.componentRegistry());
    assets.Write("build-list.json", kBuildList);
    assets.Write("scenes/Main.json", kScene);
    assets.Write("scenes/Other.json", R"({"objects": [{"id": 1, "name": "Other"}]})");
    assets.Write("templates/Crate.json", kCrate);
    assets.Write("templates/Puff.json", kPuff);
  }
  // Kept out of the constructor because ASSERT macros return from the enclosing function, which a
  // constructor does not allow. The save test builds its own worlds and does without it.
  void Register() { ASSERT_TRUE(test::Succeeded(BuildListFile::Register(t.world, assets.loader()))); }
  SceneObject& Find(const char* name) {
    SceneObject* o = t.world.Find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }

  // Declared before the world and so destroyed after it: the asset folder and its loader outlive
  // the world that was given them.
  test::TempAssets assets;
  test::TestWorld t;
};

// Everything that makes up the loaded state, as text: names, hierarchy, pose, components and
// every field (references by name).
std::string Dump(const Scene& scene) {
  std::string out;
  // A std::function, captured by reference, so that the lambda can call itself for the children.
  std::function<void(const SceneObject&, int)> walk = [&](const SceneObject& o, int depth) {
    const Transform& tr = o.transform();
    Vector3 position = tr.localPosition(), scale = tr.localScale();
    Quaternion rotation = tr.localRotation();
    // The indent carries the hierarchy: at depth 1 an object gets 2 spaces, its components 3 and
    // their fields 4. An object under another parent thus changes the text even if its own values
    // are the same.
    out += std::string(depth * 2, ' ') + o.name + " layer " + std::to_string(o.layer) + " tag '" + o.tag + "'" +
           (o.activeSelf() ? "" : " inactive") + " at " + FieldText(&position) + " turn " + FieldText(&rotation) +
           " scale " + FieldText(&scale) + "\n";
    for (const auto& c : o.components()) {
      // The Transform is one of the components, but its pose already stands on the object's line.
      if (c.get() == &tr) continue;
      out += std::string(depth * 2 + 1, ' ') + c->TypeName() + (c->enabled() ? "" : " disabled") + "\n";
      for (const NamedField& f : CollectFields(*c))
        out += std::string(depth * 2 + 2, ' ') + f.name + " = " + FieldText(f.field) + "\n";
    }
    // Children are visited in sibling order, so a changed order shows up as a difference too.
    for (const Transform* child : tr.children()) walk(child->gameObject(), depth + 1);
  };
  for (const SceneObject* root : scene.GetRootGameObjects()) walk(*root, 0);
  return out;
}

TEST_F(SceneFileTest, LoadsFieldsReferencesAndHierarchy) {
  Register();
  ASSERT_TRUE(t.world.LoadScene("Main"));
  t.Step();
  SceneObject& root = Find("Root");
  SceneObject& gate = Find("Gate");
  SceneObject& sensors = Find("Sensors");
  const Probe& p = *root.GetComponent<Probe>();
  const std::vector<Sensor*> s = sensors.GetComponents<Sensor>();
  ASSERT_EQ(s.size(), 2u);

  // Values, and the defaults of what the file leaves out.
  EXPECT_EQ(p.speed, 2.5f);
  // "count" is not in the file, so this is the default of a new Probe.
  EXPECT_EQ(p.count, 3);
  EXPECT_TRUE(p.bReverse);
  EXPECT_EQ(p.label, "hello");
  EXPECT_EQ(p.shape, Probe::Step::Shape::sphere);
  EXPECT_EQ(p.v2, Vector2(3, 4));
  EXPECT_EQ(p.offset, Vector3(1, 2, 3));
  EXPECT_EQ(p.v4, Vector4(1, 2, 3, 4));
  EXPECT_LT(Rot::Angle(p.turn, Rot::Euler(0, 0, 90)), 1e-3f);
  // The file gives three numbers; the alpha left out becomes 1.
  EXPECT_EQ(p.color, Color(0.5f, 0.25f, 0.0f, 1.0f));
  EXPECT_EQ(p.fixedBounds.center, Vector3(1));
  // The file holds the full size [4, 6, 8], the bounds hold half of it: [2, 3, 4].
  EXPECT_EQ(p.fixedBounds.extents, Vector3(2, 3, 4));
  EXPECT_EQ(p.first.length, 2.0f);
  // The record in the file sets only "length" and "at", so the shape keeps its default.
  EXPECT_EQ(p.first.shape, Probe::Step::Shape::sphere);
  ASSERT_EQ(p._brushHistory.size(), 2u);
  EXPECT_EQ(p._brushHistory[0].shape, Probe::Step::Shape::box);
  // The first index is the column: the 5 closes the first row in the file and so lands in column
  // 3, row 0.
  EXPECT_EQ(p._brushHistory[0].inv[3][0], 5.0f) << "rows as written: translation in the last column";
  // The second entry is an empty record, which still adds an element, filled with defaults.
  EXPECT_EQ(p._brushHistory[1].length, 0.5f);

  // References: objects, transforms, components by type and index, lists, forward ids.
  EXPECT_EQ(p.target.get(), &gate);
  // The file gives just the id 30; the type of the field decides what it stands for, here the
  // Transform of that object, for "target" the object itself.
  EXPECT_EQ(p.slime.get(), &sensors.transform());
  // A plain id in a component field picks the first component of the field's type; the second
  // Sensor needs an "index".
  EXPECT_EQ(p.sensor.get(), s[0]);
  EXPECT_EQ(p.any.get(), s[1]);
  // The null in the list keeps its place as an empty reference instead of being dropped.
  EXPECT_EQ(p.gateList, (std::vector<Ref<SceneObject>>{&gate, nullptr, &sensors}));
  // The second entry names no "type" and falls back on Sensor, the type of the list's elements.
  EXPECT_EQ(p.sensors, (std::vector<Ref<Sensor>>{s[0], s[1]}));
  EXPECT_EQ(p.first.at.get(), &gate.transform());
  // Sensors refers back to Root while Root refers forward to it, so references cannot all be
  // resolved while the objects are being made in file order.
  EXPECT_EQ(s[0]->owner.get(), &p);
  EXPECT_EQ(s[1]->owner.get(), nullptr);

  // Header and hierarchy: a child listed before its parent, siblings in file order.
  EXPECT_EQ(root.layer, LayerMask::NameToLayer("Slime"));
  EXPECT_EQ(root.tag, "Player");
  EXPECT_EQ(root.transform().localPosition(), Vector3(1, 2, 3));
  EXPECT_NEAR(root.transform().localEulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(root.transform().localScale(), Vector3(2));
  ASSERT_EQ(root.transform().childCount(), 2);
  // Gate (id 20) stands after its own child Sensors (id 30) in the file but before Hidden (id 40),
  // which makes it the first child of Root.
  EXPECT_EQ(root.transform().GetChild(0), &gate.transform());
  EXPECT_EQ(root.transform().GetChild(1)->gameObject().name, "Hidden");
  EXPECT_EQ(sensors.transform().parent(), &gate.transform());

  // Lifecycle: Awake for objects active in the hierarchy (disabled components too), Start
  // for enabled ones; templates never run.
  EXPECT_EQ(s[0]->awakes + s[0]->starts, 2);
  EXPECT_EQ(s[1]->awakes, 1);
  EXPECT_EQ(s[1]->starts, 0);
  EXPECT_EQ(root.transform().GetChild(1)->gameObject().GetComponent<Sensor>()->awakes, 0);
  ASSERT_NE(p.effect.get(), nullptr);
  // The asset name is kept next to the pointer; saving writes this name instead of an object id.
  EXPECT_EQ(p.effect.assetName, "Puff");
  EXPECT_EQ(p.effect.get()->GetComponent<Sensor>()->awakes, 0);
  EXPECT_EQ(t.world.Find("Puff"), nullptr) << "templates are not in the running scenes";
}

TEST_F(SceneFileTest, TemplateCloneEntryPointsIntoItsCopy) {
  Register();
  t.world.LoadScene("Main");
  t.Step();
  SceneObject& crate = Find("Crate A");
  const Probe& cp = *crate.GetComponent<Probe>();
  Transform* lid = crate.transform().Find("Lid");
  ASSERT_NE(lid, nullptr);
  // The position comes from the scene's entry, while the Lid, which the entry does not mention,
  // keeps the one from the template.
  EXPECT_EQ(crate.transform().localPosition(), Vector3(4, 0, 0));
  EXPECT_EQ(lid->localPosition(), Vector3(0, 1, 0));
  // Id 2 in the template means its Lid. In the clone it must mean the clone's own Lid, not the one
  // in the template and not an object of the scene.
  EXPECT_EQ(cp.slime.get(), lid);
  EXPECT_EQ(cp.gateList, (std::vector<Ref<SceneObject>>{&crate, &lid->gameObject()}));
  const Sensor& ls = *lid->gameObject().GetComponent<Sensor>();
  EXPECT_EQ(ls.owner.get(), &cp);
  EXPECT_EQ(ls.awakes + ls.starts, 2);
  const Probe& pointer = *Find("Points at the crate").GetComponent<Probe>();
  // The id 50 belongs to the scene entry and stands for the root of the clone, so other objects
  // can refer to it like any plain object.
  EXPECT_EQ(pointer.slime.get(), &crate.transform());
  // References to a template's root: its object and its components.
  ASSERT_NE(pointer.target.get(), nullptr);
  EXPECT_EQ(pointer.target->name, "Puff");
  // Both references name "Puff" and must reach the same template object, so the template is not
  // built anew for each reference.
  EXPECT_EQ(pointer.sensor.get(), pointer.target->GetComponent<Sensor>());
  EXPECT_EQ(pointer.sensor->awakes, 0);
}

TEST_F(SceneFileTest, SavedSceneReloadsToTheSameState) {
  Register();
  t.world.LoadScene("Main");
  t.Step();
  // Taken before saving, so that the later comparison would also show a change made by Save
  // itself.
  const std::string loaded = Dump(t.world.activeScene());

  const Result<Json> saved = SceneFile::Save(t.world, t.world.activeScene());
  ASSERT_TRUE(test::Succeeded(saved));
  // Only what differs from a new object or component is written.
  const Json& objects = saved.Get()["objects"];
  // Objects are written depth first and numbered anew from 1: Root becomes 1, Gate 2 and Crate A
  // 5, whatever ids the loaded file used. The indices below rely on this order.
  ASSERT_EQ(objects.size(), 7u);  // six entries and the Lid: the template clone is written out
  EXPECT_EQ(objects[0]["name"], "Root");
  // Gate has the default pose, layer and tag and no further components, so only these three keys
  // remain.
  EXPECT_EQ(objects[1].dump(), R"({"id":2,"name":"Gate","parent":1})");
  EXPECT_EQ(objects[2]["components"][1].dump(), R"({"type":"Sensor","enabled":false})");
  // The count still has its default of 3 and is left out.
  EXPECT_FALSE(objects[0]["components"][0]["fields"].contains("count"));
  EXPECT_EQ(objects[0]["components"][0]["fields"]["effect"], "Puff");
  // A record keeps only its members that differ (the Gate is object 2 in the saved file).
  EXPECT_EQ(objects[0]["components"][0]["fields"]["first"].dump(), R"({"length":2.0,"at":2})");
  // Points at the crate is the last root, hence index 6. Its "slime" was 50 in the loaded file and
  // is now 5, the new id of Crate A, while template references keep their names.
  EXPECT_EQ(objects[6]["components"][0]["fields"].dump(),
            R"({"target":{"template":"Puff"},"slime":5,"sensor":{"template":"Puff"}})");

  // Reloading the saved text gives the same objects, fields and references.
  assets.Write("scenes/Other.json", SceneFile::ToText(saved.Get()));
  t.world.LoadScene("Other");
  t.Step();
  // The ids in the two files differ, but Dump prints references by name and leaves out the scene's
  // name, so the texts can be equal.
  EXPECT_EQ(Dump(t.world.activeScene()), loaded);
  EXPECT_TRUE(test::Succeeded(SceneFile::CheckRoundTrip(t.world, SceneFile::ToText(saved.Get()), "scenes/Other.json")));
}

TEST_F(SceneFileTest, GeneratedObjectsAreLeftOutAndReferencesToThemSavedAsNone) {
  // A maker keeps a list of what it generated, one of them with a child below it, and one
  // reference to an object it did not generate.
  Probe& maker = t.Create("Maker").AddComponent<Probe>();
  SceneObject& made = t.Create("Made");
  made.generated = true;
  made.transform().SetParent(&maker.transform(), false);
  SceneObject& below = t.Create("Below made");
  below.transform().SetParent(&made.transform(), false);
  SceneObject& kept = t.Create("Kept");
  kept.transform().SetParent(&maker.transform(), false);
  maker.gateList = {&made, &below, &kept};
  maker.slime = &below.transform();

  const Result<Json> saved = SceneFile::Save(t.world, t.world.activeScene());
  ASSERT_TRUE(test::Succeeded(saved));
  const Json& objects = saved.Get()["objects"];
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1]["name"], "Kept");
  const Json& fields = objects[0]["components"][0]["fields"];
  EXPECT_EQ(fields["gateList"].dump(), "[null,null,2]");
  EXPECT_TRUE(!fields.contains("slime") || fields["slime"].is_null());
}

TEST_F(SceneFileTest, SaveRefusesWhatAFileCannotHold) {
  struct Case {
    const char* what;
    // Gets the Probe that will be saved and an object that lives outside its scene, and plants the
    // one thing the file cannot hold.
    std::function<void(Probe&, SceneObject& outside)> set;
    const char* error;
  };
  // The errors name object 1, the number "A" gets in the saved file. In the record row the
  // reference sits in the second element, so the path must read [1].
  const Case cases[] = {
      {"reference out of the scene", [](Probe& p, SceneObject& o) { p.target = &o; },
       "object 1 \"A\": component Probe: field 'target': refers to \"Kept\", which is neither"},
      {"live object as template",
       [](Probe& p, SceneObject& o) {
         p.effect = {"", &o};
       },
       "field 'effect': holds the live object \"Kept\", not a template asset"},
      {"record holding an outside ref",
       [](Probe& p, SceneObject& o) { p._brushHistory.resize(2), p._brushHistory[1].at = &o.transform(); },
       "field '_brushHistory[1].at': refers to \"Kept\""},
      {"unregistered component", [](Probe& p, SceneObject&) { p.gameObject().AddComponent<Component>(); },
       "object 1 \"A\": a component of an unregistered type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row spoils its Probe, so each gets a world of its own, with the component types
    // registered again.
    test::TestWorld w;
    test::RegisterFieldComponents(w.world.componentRegistry());
    SceneObject& kept = w.Create("Kept");
    // This takes the object out of the active scene but keeps it alive: a reference to it is valid
    // in memory, yet no object in the saved file could stand for it.
    w.world.DontDestroyOnLoad(kept);
    Probe& p = w.Create("A").AddComponent<Probe>();
    c.set(p, kept);
    const Result<Json> saved = SceneFile::Save(w.world, w.world.activeScene());
    ASSERT_TRUE(saved.HasError());
    EXPECT_NE(saved.GetError().find(c.error), std::string::npos) << saved.GetError();
  }
}

// Each file is loaded over a running scene: one error naming the file, the object and the
// field; the running scene goes on and nothing of the broken file is left.
TEST_F(SceneFileTest, MalformedFilesAreRefusedWithOneClearError) {
  struct Case {
    const char* what;
    std::string scene;
    const char* error;
  };
  // Object 1 "A" with a Probe and these fields.
  auto ProbeWith = [](const char* fields) {
    return std::string(R"({"objects": [{"id": 1, "name": "A", "components": [{"type": "Probe", "fields": )") + fields +
           "}]}]}";
  };
  const Case cases[] = {
      {"not JSON", R"({"objects": [{"id": 1,]})", "scenes/Other.json: not valid JSON ("},
      {"id beyond the number range", R"({"objects": [{"id": 1e999}]})",
       "scenes/Other.json: not valid JSON (number overflow parsing '1e999' at objects[0].id)"},
      {"key twice", R"({"objects": [{"id": 1, "name": "A", "name": "B"}]})",
       "scenes/Other.json: duplicate key \"name\" at objects[0].name"},
      {"not a scene", R"([1, 2])", "scenes/Other.json: expected an object with \"objects\""},
      {"unknown top key", R"({"objects": [], "object": []})", "unknown key \"object\""},
      {"no id", R"({"objects": [{"name": "A"}]})", "object entry 0: needs an integer \"id\""},
      {"duplicate id", R"({"objects": [{"id": 1, "name": "A"}, {"id": 1, "name": "B"}]})",
       "object 1 \"B\": duplicate id 1 (also object 1 \"A\")"},
      {"unknown object key", R"({"objects": [{"id": 1, "name": "A", "positon": [0, 0, 0]}]})",
       "object 1 \"A\": unknown key \"positon\""},
      {"dangling parent", R"({"objects": [{"id": 1, "name": "A", "parent": 7}]})",
       "object 1 \"A\": parent 7 is not in the file"},
      {"parent cycle", R"({"objects": [{"id": 1, "name": "A", "parent": 2}, {"id": 2, "name": "B", "parent": 1}]})",
       "object 1 \"A\": is its own ancestor"},
      {"unknown layer", R"({"objects": [{"id": 1, "name": "A", "layer": "Slim"}]})",
       "object 1 \"A\": unknown layer \"Slim\""},
      {"wrong pose", R"({"objects": [{"id": 1, "name": "A", "rotation": [0, 90]}]})",
       "object 1 \"A\": field 'rotation': expected an array of 3 numbers, got array [0,90]"},
      {"unknown component type", R"({"objects": [{"id": 1, "name": "A", "components": [{"type": "Prob"}]}]})",
       "object 1 \"A\": unknown component type \"Prob\""},
      {"Transform as a component", R"({"objects": [{"id": 1, "name": "A", "components": [{"type": "Transform"}]}]})",
       "object 1 \"A\": component Transform: every object has one"},
      {"unknown field", ProbeWith(R"({"sped": 1})"), "object 1 \"A\": component Probe: unknown field \"sped\""},
      {"string for a float", ProbeWith(R"({"speed": "fast"})"),
       "component Probe: field 'speed': expected a number, got string \"fast\""},
      {"fraction for an int", ProbeWith(R"({"count": 1.5})"), "field 'count': expected an integer, got number 1.5"},
      {"unknown enum member", ProbeWith(R"({"shape": "cube"})"),
       "field 'shape': expected one of sphere, box, got string \"cube\""},
      {"bad field inside a record list", ProbeWith(R"({"_brushHistory": [{}, {"lenght": 1}]})"),
       "field '_brushHistory[1]': unknown field \"lenght\""},
      {"dangling reference", ProbeWith(R"({"gateList": [1, 9]})"),
       "field 'gateList[1]': refers to object 9, which is not in the file"},
      {"missing component", ProbeWith(R"({"sensor": 1})"),
       "field 'sensor': object 1 \"A\" has no component \"Sensor\""},
      {"component of the wrong type", ProbeWith(R"({"sensor": {"object": 1, "type": "Probe"}})"),
       "field 'sensor': the Probe of object 1 \"A\" is not a \"Sensor\""},
      {"component index out of range",
       R"({"objects": [{"id": 1, "name": "A", "components": [{"type": "Sensor"},)"
       R"({"type": "Probe", "fields": {"any": {"object": 1, "type": "Sensor", "index": 1}}}]}]})",
       "field 'any': object 1 \"A\" has no component \"Sensor\" at index 1"},
      {"unknown template", ProbeWith(R"({"effect": "Poof"})"), "field 'effect': templates/Poof.json: cannot be read"},
      {"template name that is a path", R"({"objects": [{"id": 1, "name": "A", "template": "../scenes/Main"}]})",
       "object 1 \"A\": \"../scenes/Main\" is not a template name"},
      {"broken template", R"({"objects": [{"id": 1, "name": "A", "template": "Broken"}]})",
       "templates/Broken.json: object 1 \"B\": component Sensor: field 'owner': refers to object 5"},
      {"template with two roots", R"({"objects": [{"id": 1, "template": "Twins"}]})",
       "templates/Twins.json: a template has one root object, this one has 2"},
      {"template that contains itself", R"({"objects": [{"id": 1, "template": "Loop"}]})",
       "template \"Loop\" contains itself"},
  };
  assets.Write("templates/Broken.json",
               R"({"objects": [{"id": 1, "name": "B", "components": [{"type": "Sensor", "fields": {"owner": 5}}]}]})");
  assets.Write("templates/Twins.json", R"({"objects": [{"id": 1, "name": "A"}, {"id": 2, "name": "B"}]})");
  assets.Write(
      "templates/Loop.json",
      R"({"objects": [{"id": 1, "name": "L", "components": [{"type": "Probe", "fields": {"effect": "Loop"}}]}]})");
  Register();
  t.world.LoadScene("Main");
  t.Step();
  const std::string running = Dump(t.world.activeScene());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    assets.Write("scenes/Other.json", c.scene);
    LogCapture log;
    ASSERT_TRUE(t.world.LoadScene("Other"));
    t.Step();
    const std::vector<std::string> errors = log.texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Scene \"Other\" was not loaded: "), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Main");
    EXPECT_EQ(Dump(t.world.activeScene()), running);
  }
}

// A component whose saved value moves with every visit of its fields, so that a scene saved,
// reloaded and saved again differs: the round-trip check, the judge of the scene tests and the
// scene fuzz targets, must see it. A scene without one passes.
class Drifting final : public Component {
 public:
  int visits = 0;
  void VisitFields(FieldVisitor& v) override {
    ++visits;
    v.Field("visits", visits);
  }
  std::string TypeName() const override { return "Drifting"; }
};

TEST_F(SceneFileTest, RoundTripCheckReportsASceneThatSavesDifferentlyAfterReloading) {
  t.world.componentRegistry().Register<Drifting>();
  const std::string same = R"({"objects": [{"id": 1, "name": "Still", "components": [{"type": "Sensor"}]}]})";
  EXPECT_TRUE(test::Succeeded(SceneFile::CheckRoundTrip(t.world, same, "scenes/Still.json")));
  const std::string drifting = R"({"objects": [{"id": 1, "name": "Drift", "components": [{"type": "Drifting"}]}]})";
  const Result<void> checked = SceneFile::CheckRoundTrip(t.world, drifting, "scenes/Drift.json");
  ASSERT_TRUE(checked.HasError());
  const std::string prefix = "scenes/Drift.json: saved again after reloading, it differs from line ";
  ASSERT_EQ(checked.GetError().rfind(prefix, 0), 0u) << checked.GetError();
  EXPECT_GT(std::stoi(checked.GetError().substr(prefix.size())), 1) << checked.GetError();
}

}  // namespace
}  // namespace sg
