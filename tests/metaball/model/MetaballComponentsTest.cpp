// Registration of the toolkit's components: names, declared defaults and editor commands.
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/graphics/MeshFilter.h"
#include "metaball/model/IMBrushSphere.h"
#include "metaball/model/IncrementalModeling.h"
#include "metaball/model/MetaballComponents.h"
#include "metaball/model/MetaballRootNode.h"
#include "metaball/model/StaticMetaballSeed.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sg {
namespace {

// Reads a declared default as text from the registry's default instance of the type. A missing
// type or field gives a marker string instead of a crash, so the comparison in the table test
// fails with a readable value and the remaining rows still run.
std::string DefaultText(const ComponentRegistry& r, const std::string& type, const std::string& field) {
  const Component* defaults = r.Defaults(type);
  if (defaults == nullptr) return "<no type>";
  // CollectFields takes a non-const component, hence the cast. The fields are only turned into
  // text here, so the registry's defaults stay as they were.
  for (const NamedField& f : CollectFields(const_cast<Component&>(*defaults)))
    if (f.name == field) return FieldText(f.field);
  return "<no field>";
}

// Compares defaults as text, so one table can hold numbers, flags, vectors, references and lists.
// An unset reference reads "None" and an empty list "[]".
TEST(MetaballComponents, TypesAndDeclaredDefaults) {
  ComponentRegistry r;
  RegisterMetaballComponents(r);
  struct Case {
    const char* type;
    const char* field;
    const char* text;
  };
  const Case cases[] = {
      {"StaticMetaballSeed", "gridSize", "0.2"},
      {"StaticMetaballSeed", "bAutoGridSize", "false"},
      {"StaticMetaballSeed", "autoGridQuarity", "0.2"},
      {"StaticMetaballSeed", "uvProjectNode", "None"},
      {"StaticMetaballSeed", "powerThreshold", "0.15"},
      {"StaticMetaballSeed", "bReverse", "false"},
      {"StaticMetaballSeed", "baseRadius", "1"},
      {"StaticMetaballSeed", "bUseFixedBounds", "false"},
      {"StaticMetaballSeed", "bUseColor", "true"},
      {"StaticMetaballSeed", "_boneNodes", "[]"},
      {"StaticMetaballSeed", "meshFilter", "None"},
      {"SkinnedMetaballSeed", "skinnedMesh", "None"},
      {"MetaballNode", "baseRadius", "1"},
      {"MetaballNode", "bSubtract", "false"},
      {"MetaballRootNode", "baseRadius", "1"},
      {"MetaballUVGuide", "uScale", "1"},
      {"MetaballUVGuide", "vScale", "1"},
      {"ImplicitSurface", "meshFilter", "None"},
      {"IncrementalModeling", "bSaveBrushHistory", "true"},
      {"IncrementalModeling", "_brushHistory", "[]"},
      {"IMBrushSphere", "fadeRadius", "0.2"},
      {"IMBrushSphere", "bSubtract", "false"},
      {"IMBrushSphere", "radius", "1"},
      {"IMBrushBox", "extents", "(1, 1, 1)"},
      {"ImplicitSurface", "fixedBounds", "Center: (0, 0, 0), Extents: (5, 5, 5)"},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultText(r, c.type, c.field), c.text) << c.type << "." << c.field;
  // No field of these two types is checked, only that they are registered.
  for (const char* type : {"AutoUpdate", "MetaballCellObject"}) EXPECT_TRUE(r.Has(type)) << type;
}

TEST(MetaballComponents, EditorCommands) {
  test::TestWorld t;
  // The commands are looked up in this local registry, filled just below.
  ComponentRegistry r;
  RegisterMetaballComponents(r);
  SceneObject& o = t.Create("Blob");
  StaticMetaballSeed& seed = o.AddComponent<StaticMetaballSeed>();
  IncrementalModeling& surface = o.AddComponent<IncrementalModeling>();
  // The surface needs a mesh filter to put its mesh in; the final Rebuild reads that mesh back.
  surface.meshFilter = &o.AddComponent<MeshFilter>();
  IMBrushSphere& brush = o.AddComponent<IMBrushSphere>();
  MetaballNode& node = o.AddComponent<MetaballNode>();
  using Names = std::vector<std::string>;
  EXPECT_EQ(r.CommandNames(seed), Names{"CreateMesh"});
  // The order of the names is checked too. The extra parentheses keep the commas of the list from
  // splitting the macro's arguments.
  EXPECT_EQ(r.CommandNames(surface), (Names{"Rebuild", "ClearHistory", "Undo", "Redo"}));
  EXPECT_EQ(r.CommandNames(brush), Names{"Draw"});
  // A component without commands gives an empty list.
  EXPECT_TRUE(r.CommandNames(node).empty());

  (*r.FindCommand(brush, "Draw"))(brush);
  // The command was run on the brush, yet the stroke lands in the history of the surface on the
  // same object.
  EXPECT_EQ(surface.BrushHistory().size(), 1u);
  (*r.FindCommand(surface, "Undo"))(surface);
  // Undo takes the stroke out of BrushHistory() but does not lose it: the Redo that follows brings
  // it back.
  EXPECT_TRUE(surface.BrushHistory().empty());
  (*r.FindCommand(surface, "Redo"))(surface);
  EXPECT_EQ(surface.BrushHistory().size(), 1u);
  (*r.FindCommand(surface, "ClearHistory"))(surface);
  (*r.FindCommand(surface, "Rebuild"))(surface);
  // Rebuilding from an empty history still leaves a mesh object, one with no vertices, so Mesh()
  // can be followed here.
  EXPECT_EQ(surface.Mesh()->vertexCount(), 0);
}

}  // namespace
}  // namespace sg
