// Required companions: a component that needs another type on its object gets a default one,
// or is refused when the type is abstract; builds check once everything is attached.
#include "engine/core/RequiredCompanion.h"

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

// Counts its wake-ups so that NeedsHelper can tell an awake companion from one merely attached.
struct Helper : Component {
  int awakes = 0;
  void Awake() override { ++awakes; }
  std::string TypeName() const override { return "Helper"; }
};

// Needs a Helper, which can be made.
struct NeedsHelper : Component {
  bool helperAwakeFirst = false;
  void Awake() override {
    const Helper* h = gameObject().GetComponent<Helper>();
    helperAwakeFirst = h != nullptr && h->awakes == 1;
  }
  const RequiredCompanion* requiredCompanion() const override {
    // Static because the caller gets a pointer to it, which must stay valid after the return.
    static constexpr RequiredCompanion kHelper = RequiredCompanion::Of<Helper>("Helper");
    return &kHelper;
  }
  std::string TypeName() const override { return "NeedsHelper"; }
};

// The pure virtual Made makes this abstract, so no default companion can be built from it.
struct Producer : Component {
  virtual int Made() const = 0;
};
struct BoxProducer : Producer {
  int Made() const override { return 1; }
  std::string TypeName() const override { return "BoxProducer"; }
};

// Needs some Producer, which cannot be made.
struct NeedsProducer : Component {
  bool awoken = false;
  void Awake() override { awoken = true; }
  const RequiredCompanion* requiredCompanion() const override {
    static constexpr RequiredCompanion kProducer = RequiredCompanion::Of<Producer>("Producer");
    return &kProducer;
  }
  std::string TypeName() const override { return "NeedsProducer"; }
};

TEST(RequiredCompanion, AConcreteCompanionIsAddedOnceAndAwakeFirst) {
  test::TestWorld t;
  SceneObject& bare = t.Create("bare");
  const NeedsHelper& needy = bare.AddComponent<NeedsHelper>();
  EXPECT_EQ(bare.GetComponents<Helper>().size(), 1u);
  EXPECT_TRUE(needy.helperAwakeFirst);

  SceneObject& helped = t.Create("helped");
  helped.AddComponent<Helper>();
  helped.AddComponent<NeedsHelper>();
  // Two needy components on one object, and neither adds a second Helper.
  helped.AddComponent<NeedsHelper>();
  EXPECT_EQ(helped.GetComponents<Helper>().size(), 1u) << "one present companion serves them all";
}

TEST(RequiredCompanion, AnAbstractCompanionThatIsMissingRefusesTheComponent) {
  test::TestWorld t;
  SceneObject& bare = t.Create("bare");
  LogCapture log;
  // AddComponent returns a reference even when it refuses, so the caller holds a component that is
  // not on the object and never woke.
  const NeedsProducer& refused = bare.AddComponent<NeedsProducer>();
  EXPECT_EQ(log.Count(LogLevel::Error, "cannot add NeedsProducer to \"bare\": it needs a component of type Producer"),
            1);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(bare.GetComponent<NeedsProducer>(), nullptr);
  EXPECT_FALSE(refused.awoken);
  t.Step();
  // A new object already holds its transform, so 1 means that nothing else stayed.
  EXPECT_EQ(bare.components().size(), 1u) << "only the transform is left";

  SceneObject& produced = t.Create("produced");
  produced.AddComponent<BoxProducer>();
  EXPECT_TRUE(produced.AddComponent<NeedsProducer>().awoken) << "a concrete subclass is a companion";
}

// Scene files and clones attach in their own order and are checked once the build is done.
TEST(RequiredCompanion, BuildsCheckOnceEverythingIsAttached) {
  test::TestWorld t;
  // Instantiate further down refuses unregistered components, so both types are registered first.
  t.world.componentRegistry().Register<NeedsProducer>();
  t.world.componentRegistry().Register<BoxProducer>();
  // Between here and EndBuild, AttachComponent adds components without refusing any for a missing
  // companion; EndBuild then checks them, which lets a companion follow the component that needs
  // it.
  t.world.BeginBuild();
  SceneObject& listed = t.Create("listed");
  listed.AttachComponent(std::make_unique<NeedsProducer>());  // its companion comes later in the list
  listed.AttachComponent(std::make_unique<BoxProducer>());
  SceneObject& alone = t.Create("alone");
  alone.AttachComponent(std::make_unique<NeedsProducer>());
  // Opened before EndBuild, where the refusal is logged.
  LogCapture log;
  t.world.EndBuild();

  ASSERT_NE(listed.GetComponent<NeedsProducer>(), nullptr);
  // It stands before its BoxProducer in the list, so a check made on attaching would have refused
  // it.
  EXPECT_TRUE(listed.GetComponent<NeedsProducer>()->awoken);
  EXPECT_EQ(alone.GetComponent<NeedsProducer>(), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error, "cannot add NeedsProducer to \"alone\""), 1);

  SceneObject* clone = Instantiate(listed);
  ASSERT_NE(clone, nullptr);
  // Transform, NeedsProducer and BoxProducer make 3, so the clone too was checked only once
  // complete.
  EXPECT_EQ(clone->components().size(), 3u);
  EXPECT_TRUE(clone->GetComponent<NeedsProducer>()->awoken);
}

}  // namespace
}  // namespace sg
