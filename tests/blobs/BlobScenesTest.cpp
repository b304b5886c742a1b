// The three blob scenes of the project's build list: each loads by name, shows its hint and
// answers a scripted drag over its blob.
#include "blobs/BlobComponents.h"
#include "blobs/Metaball_old.h"
#include "blobs/ScreenHint.h"
#include "engine/core/CoreComponents.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Screen.h"
#include "engine/input/InputSource.h"
#include "engine/io/BuildListFile.h"
#include "engine/io/SceneFile.h"
#include "engine/physics/PhysicsComponents.h"
#include "metaball/model/MetaballComponents.h"
#include "support/ResultChecks.h"
#include "support/TempAssets.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>

namespace sg {
namespace {

// One table entry of the drag test. The test presses on the grab object and calls state before the
// press, while held still, after the drag and after R, then compares the float lists. This lets
// one test body cover blobs whose shape is in a mesh and one whose shape is in shader values.
struct SceneCase {
  const char* scene;
  const char* grab;  ///< object under the pointer at the start of the drag
  /// A fingerprint of what the drag changes.
  std::function<std::vector<float>(World&)> state;
};

// Keeps the vertex order, three floats to a vertex, so two vertices give six floats and a
// differing index i belongs to vertex i / 3.
std::vector<float> Flatten(const std::vector<Vector3>& v) {
  std::vector<float> out;
  for (const Vector3& p : v) out.insert(out.end(), {p.x, p.y, p.z});
  return out;
}

/// Presses R in the first frame it is polled for.
class PressR final : public InputSource {
 public:
  void Poll(InputState& state, int, float) override {
    // The first poll sends the key down and later polls send it up, so R is held for a single
    // poll.
    if (!_pressed)
      state.KeyDown(KeyCode::R);
    else
      state.KeyUp(KeyCode::R);
    _pressed = true;
  }

 private:
  // It isn't set back, so an instance presses R once; the test installs a new one for each scene.
  bool _pressed = false;
};

// The state functions look their object up again on every call and don't check for null, so the
// scenes must keep these object names. In DraggableMetaball the grabbed node and the object whose
// mesh is compared are different objects.
const SceneCase kScenes[] = {
    {"JellySlime", "Slime",
     [](World& w) { return Flatten(w.Find("Slime")->GetComponent<MeshFilter>()->sharedMesh()->vertices()); }},
    {"DraggableMetaball", "Node 8",
     [](World& w) { return Flatten(w.Find("Blob")->GetComponent<MeshFilter>()->sharedMesh()->vertices()); }},
    {"ShaderMetaball", "Blob",
     [](World& w) {
       std::vector<float> out;
       // The vectors have four components, but x, y and z alone enter the fingerprint, so a change
       // in w goes unnoticed.
       for (const Vector4& p : w.Find("Blob")->GetComponent<MeshRenderer>()->propertyBlock().GetVectorArray("_Positions"))
         out.insert(out.end(), {p.x, p.y, p.z});
       return out;
     }},
};

TEST(BlobScenes, EachLoadsByNameWithItsHintAndFollowsADrag) {
  const AssetLoader assets(std::filesystem::path(SLIMEGATE_SOURCE_DIR) / "assets");
  for (const SceneCase& c : kScenes) {
    SCOPED_TRACE(c.scene);
    // A new world for each scene keeps the input and objects of one case out of the next.
    test::TestWorld t(0.02f);
    // The screen size is static state that other tests also set, so it is fixed here before the
    // camera maps world points to pixels.
    Screen::SetSize(540, 960);
    // The component types must be registered before the scene is loaded, because loading looks
    // them up by type name.
    RegisterEngineCoreComponents(t.world.componentRegistry());
    RegisterPhysicsComponents(t.world.componentRegistry());
    RegisterMetaballComponents(t.world.componentRegistry());
    RegisterBlobComponents(t.world.componentRegistry());
    // This makes the scene names known to the world, so it has to come before LoadScene.
    ASSERT_TRUE(test::Succeeded(BuildListFile::Register(t.world, assets)));
    ASSERT_TRUE(t.world.LoadScene(c.scene));
    t.Step();
    ASSERT_NE(t.world.Find("Hint"), nullptr);
    EXPECT_EQ(t.world.Find("Hint")->GetComponent<ScreenHint>()->text, "drag the blob, R resets it");
    const std::vector<float> before = c.state(t.world);
    // Two empty lists would compare equal below and prove nothing.
    ASSERT_FALSE(before.empty());

    // Press on the blob (a little off its centre, away from the world origin) and drag up
    // and to the right in small steps.
    const Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    // Shifts the aim 0.2 along -z from the object's centre. For an object at the origin, the point
    // pressed is (0.05, 0.05, -0.2).
    const Vector3 grab = t.world.Find(c.grab)->transform().position() + Vector3(0.0f, 0.0f, -0.2f);
    const Vector3 s = camera->WorldToScreenPoint(grab + Vector3(0.05f, 0.05f, 0.0f));
    t.world.input().PointerDown(Vector2(s.x, s.y));
    t.Step(2);
    // The comparison is exact, so the blob must be at rest before the press and holding the
    // pointer still must not disturb it.
    EXPECT_EQ(c.state(t.world), before) << "the grabbing pass changes nothing";
    for (int i = 1; i <= 10; ++i) {
      // Offsets count from the pressed point, not from the last position, so the drag ends 60
      // pixels right and 40 up. One large jump could be refused: MetaballTest expects a drag step
      // longer than 0.6 to move nothing.
      t.world.input().PointerMove(Vector2(s.x + 6.0f * static_cast<float>(i), s.y + 4.0f * static_cast<float>(i)));
      t.Step();
    }
    // Released before the reset, so that no drag is pulling at the blob when its rest shape is
    // compared.
    t.world.input().PointerUp();
    t.Step();
    EXPECT_NE(c.state(t.world), before);
    // R puts the blob back into its rest shape (a key goes down at the start of a frame).
    t.world.SetInputSource(std::make_unique<PressR>());
    // The first of the two frames takes the key down, the second the key up.
    t.Step(2);
    const std::vector<float> reset = c.state(t.world);
    // The loop below indexes both lists with one counter, so their sizes must agree first. The
    // values may differ by 1e-5, unlike in the exact check of the held blob.
    ASSERT_EQ(reset.size(), before.size());
    for (size_t i = 0; i < reset.size(); ++i) ASSERT_NEAR(reset[i], before[i], 1e-5f) << i;
  }
}

// Saves the scene after it has run, when the blob already has its spheres. If loading kept saved
// spheres and the blob made its own as well, 42 would turn up instead of 21.
TEST(BlobScenes, SavedShaderMetaballComesBackWithItsOwnSpheresOnce) {
  const std::filesystem::path assets = std::filesystem::path(SLIMEGATE_SOURCE_DIR) / "assets";
  test::TempAssets saved;
  // ASSERT macros need a function returning void, which this lambda is; a failure in it leaves the
  // lambda, not the test.
  auto open = [](test::TestWorld& t, const AssetLoader& from, const char* scene) {
    Screen::SetSize(540, 960);
    RegisterEngineCoreComponents(t.world.componentRegistry());
    RegisterPhysicsComponents(t.world.componentRegistry());
    RegisterMetaballComponents(t.world.componentRegistry());
    RegisterBlobComponents(t.world.componentRegistry());
    ASSERT_TRUE(test::Succeeded(BuildListFile::Register(t.world, from)));
    ASSERT_TRUE(t.world.LoadScene(scene));
    t.Step(3);
  };
  {
    // The inner block destroys this world before the reloading one is created, so the two don't
    // exist at once.
    test::TestWorld t(0.02f);
    open(t, AssetLoader(assets), "ShaderMetaball");
    const Result<Json> document = SceneFile::Save(t.world, t.world.activeScene());
    ASSERT_TRUE(test::Succeeded(document));
    saved.Write("Saved.json", SceneFile::ToText(document.Get()));
  }
  saved.Write("build-list.json", R"({"scenes": [{"index": 0, "name": "Saved", "file": "Saved.json"}]})");
  test::TestWorld t(0.02f);
  open(t, saved.loader(), "Saved");
  const SceneObject& blob = *t.world.Find("Blob");
  const Metaball_old& shader = *blob.GetComponent<Metaball_old>();
  ASSERT_EQ(shader.sphereList.size(), 21u);
  int spheres = 0;
  // Counts the children themselves, because sphereList alone wouldn't show stray spheres left
  // under the blob. Children that are no longer alive are skipped.
  for (const Transform* child : blob.transform().children()) spheres += child->gameObject().IsAlive() ? 1 : 0;
  EXPECT_EQ(spheres, 21) << "every sphere below the blob is one of its own";
  // The count handed to the shader must agree with the list as well.
  EXPECT_EQ(blob.GetComponent<MeshRenderer>()->propertyBlock().GetInt("_SphereNum"), 21);
}

}  // namespace
}  // namespace sg
