// The inspector opened over a headless frame and driven with the pointer, as a user would:
// a click on a field's checkbox edits the component, a click on a command button runs the
// editor command.
#include "engine/inspector/ScenePanel.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/inspector/ScenePanelFields.h"
#include "engine/render/GlRenderer.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace sg {
namespace {

struct Lamp : Component {
  float brightness = 1.0f;
  bool lit = false;
  int flashes = 0;  ///< times the Flash command ran
  std::string TypeName() const override { return "Lamp"; }
  void VisitFields(FieldVisitor& v) override {
    v.Field("brightness", brightness);
    v.Field("lit", lit);
  }
};

class ScenePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SurfaceOptions o;
    o.width = 640;
    o.height = 480;
    o.headless = true;
    renderer = &t.world.GetOrAddModule<GlRenderer>(o);
    ASSERT_FALSE(renderer->started().HasError()) << renderer->started().GetError();
    ASSERT_NE(renderer->imgui(), nullptr);
    ComponentRegistry& registry = t.world.componentRegistry();
    registry.Register<Lamp>();
    registry.AddCommand<Lamp>("Flash", [](Lamp& l) { ++l.flashes; });
    ConnectScenePanel(inspector, registry);
    // Where the lamp's widgets are: its last field (the lit checkbox) and, right after its
    // fields, the row of its command buttons.
    inspector.drawFields = [this, draw = inspector.drawFields](Component& c) {
      draw(c);
      if (&c != lamp) return;
      litCenter = Center(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
      const ImVec2 row = ImGui::GetCursorScreenPos();
      firstCommand = ImVec2(row.x + 8.0f, row.y + 8.0f);
    };
    renderer->onToolUi = [this](World& w) { inspector.Draw(w); };
    lamp = &t.Create("Lamp").AddComponent<Lamp>();
  }

  static ImVec2 Center(const ImVec2& lo, const ImVec2& hi) {
    return ImVec2((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
  }

  /// Moves the pointer there, presses and releases it: one frame each.
  void Click(const ImVec2& at) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    t.Step();
    io.MouseDown[0] = true;
    t.Step();
    io.MouseDown[0] = false;
    t.Step();
  }

  test::TestWorld t;
  GlRenderer* renderer = nullptr;
  ScenePanel inspector;
  Lamp* lamp = nullptr;
  ImVec2 litCenter{-1.0f, -1.0f};
  ImVec2 firstCommand{-1.0f, -1.0f};
};

TEST_F(ScenePanelTest, ClickEditsAFieldAndRunsACommand) {
  // Hidden, it draws nothing: the lamp's fields are never laid out.
  t.Step();
  EXPECT_LT(litCenter.x, 0.0f);

  inspector.visible = true;
  inspector.selected = &lamp->gameObject();
  t.Step();
  ASSERT_GT(litCenter.x, 0.0f) << "the selected lamp's fields are drawn";
  EXPECT_EQ(inspector.listCommands(*lamp), (std::vector<std::string>{"Flash"}));

  Click(litCenter);
  EXPECT_TRUE(lamp->lit);
  EXPECT_EQ(lamp->flashes, 0);
  EXPECT_EQ(lamp->brightness, 1.0f);

  Click(firstCommand);
  EXPECT_EQ(lamp->flashes, 1);
  EXPECT_TRUE(lamp->lit) << "the button is not the checkbox";
  EXPECT_TRUE(inspector.visible);
}

}  // namespace
}  // namespace sg
