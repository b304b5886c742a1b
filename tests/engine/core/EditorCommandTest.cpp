/*
 * Runs editor commands written as an object path and a command name against a small scene, and
 * checks both what ran and how refusals are worded. Commands are registered per component type,
 * one step lets the components start, and a table of command strings then goes through
 * RunEditorCommand. Counters bumped by the registered callbacks show afterwards how often a
 * command reached its component.
 */
#include <gtest/gtest.h>

#include "engine/core/EditorCommand.h"
#include "support/FieldComponents.h"
#include "support/ResultChecks.h"
#include "support/TestWorld.h"

namespace sg {
namespace {

using test::Probe;
using test::Sensor;

TEST(EditorCommand, RunsByObjectNameOrPathAndNamesWhatIsMissing) {
  test::TestWorld t;
  ComponentRegistry& r = t.world.componentRegistry();
  test::RegisterFieldComponents(r);
  r.AddCommand<Probe>("Rebuild", [](Probe& p) { ++p.count; });
  // The callback gets a plain Component here; the cast holds because the command is registered
  // under Sensor.
  r.AddCommand("Sensor", "Draw", [](Component& c) { ++static_cast<Sensor&>(c).starts; });
  SceneObject& blob = t.Create("Blob");
  SceneObject& node = t.Create("Node");
  node.transform().SetParent(&blob.transform());
  blob.AddComponent<Sensor>();
  Probe& p = blob.AddComponent<Probe>();
  Sensor& ns = node.AddComponent<Sensor>();
  t.Step();

  struct Case {
    const char* command;
    const char* error;  ///< null: runs
  };
  const Case cases[] = {
      {"Blob/Rebuild", nullptr},
      {"Blob/Node/Draw", nullptr},
      {"Node/Draw", nullptr},
      {"Blob/Nope",
       "editor command \"Blob/Nope\": object \"Blob\" offers no command \"Nope\" (it offers Draw, Rebuild)"},
      {"Node/Rebuild", "object \"Node\" offers no command \"Rebuild\" (it offers Draw)"},
      {"Ghost/Draw", "editor command \"Ghost/Draw\": no object named \"Ghost\" in the scene"},
      {"Blob/Ghost/Draw", "no object named \"Blob/Ghost\""},
      {"Rebuild", "editor command \"Rebuild\" is not of the form OBJECT/COMMAND"},
      {"Blob/", "is not of the form OBJECT/COMMAND"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const Result<void> ran = RunEditorCommand(t.world, c.command);
    if (c.error == nullptr) {
      EXPECT_TRUE(test::Succeeded(ran));
    } else {
      ASSERT_TRUE(ran.HasError());
      EXPECT_NE(ran.GetError().find(c.error), std::string::npos) << ran.GetError();
    }
  }
  EXPECT_EQ(p.count, 4);
  // One start from the step, then one from "Blob/Node/Draw" and one from "Node/Draw": 3.
  EXPECT_EQ(ns.starts, 1 + 2);
  EXPECT_EQ(blob.GetComponent<Sensor>()->starts, 1) << "the first component offering it runs, once";
}

}  // namespace
}  // namespace sg
