// One object carrying a sound source, a particle effect and an animator, through a scene
// file, a save and a clone.
#include "engine/animation/Animator.h"
#include "engine/core/CoreComponents.h"
#include "engine/core/Instantiate.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/io/BuildListFile.h"
#include "engine/io/SceneFile.h"
#include "engine/sound/AudioClipLibrary.h"
#include "engine/sound/AudioSource.h"
#include "support/ResultChecks.h"
#include "support/TempAssets.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

// Body (id 2) is the animator's target before the file has defined it, so loading has to resolve a
// reference to an object listed later. Body is also the only child of Gun, which the clone check
// at the end relies on.
constexpr const char* kScene = R"({"objects": [
  {"id": 1, "name": "Gun", "components": [
    {"type": "AudioSource", "fields": {"clip": {"path": "sounds/beep.wav"}, "volume": 0.5, "loop": true}},
    {"type": "ParticleSystem", "fields": {"duration": 0.5, "looping": false, "burstCount": 4,
                                          "startColor": [1, 0.5, 0, 1], "playOnAwake": false}},
    {"type": "Animator", "fields": {"boolTransforms": [
      {"parameter": "EQUIP", "target": 2, "onPosition": [0, 0.5, 0], "onRotation": [-30, 0, 0],
       "transitionTime": 0.2}]}}]},
  {"id": 2, "name": "Body", "parent": 1}
]})";

TEST(SoundFxScene, ComponentsLoadSaveAndClone) {
  test::TestWorld t;
  // The scene names its components by type text, so the types are registered before any scene text
  // is checked or loaded.
  RegisterEngineCoreComponents(t.world.componentRegistry());
  test::TempAssets assets;
  assets.Write("build-list.json", R"({"scenes": [{"index": 0, "name": "Fx", "file": "scenes/Fx.json"}]})");
  assets.Write("scenes/Fx.json", kScene);
  // 100 samples in one channel at 1000 per second last 100 / 1000 = 0.1 seconds, the length
  // expected of the loaded clip below.
  assets.Write("sounds/beep.wav", AudioClip::Create("beep", 1, 1000, std::vector<float>(100))->EncodeWav());
  ASSERT_TRUE(test::Succeeded(BuildListFile::Register(t.world, assets.loader())));
  // The library reads through the same loader as the scenes, so the path "sounds/beep.wav" leads
  // to the file written above.
  t.world.GetOrAddModule<AudioClipLibrary>(assets.loader());
  EXPECT_TRUE(test::Succeeded(SceneFile::CheckRoundTrip(t.world, kScene, "scenes/Fx.json")));
  ASSERT_TRUE(t.world.LoadScene("Fx"));
  t.Step();

  SceneObject* gun = t.world.Find("Gun");
  ASSERT_NE(gun, nullptr);
  auto* audio = gun->GetComponent<AudioSource>();
  auto* ps = gun->GetComponent<ParticleSystem>();
  auto* anim = gun->GetComponent<Animator>();
  ASSERT_TRUE(audio && ps && anim);
  EXPECT_EQ(audio->clip.path, "sounds/beep.wav");
  // The path above is only text taken from the scene. This asks for the clip itself, and stops the
  // test before the next line would dereference a missing one.
  ASSERT_TRUE(audio->clip);
  EXPECT_FLOAT_EQ(audio->clip.get()->length(), 0.1f);
  EXPECT_FLOAT_EQ(audio->volume, 0.5f);
  EXPECT_TRUE(audio->loop);
  EXPECT_FLOAT_EQ(ps->duration, 0.5f);
  EXPECT_FALSE(ps->looping);
  EXPECT_FALSE(ps->isPlaying()) << "playOnAwake off";
  EXPECT_EQ(ps->burstCount, 4);
  ASSERT_EQ(anim->boolTransforms.size(), 1u);
  EXPECT_EQ(anim->boolTransforms[0].target.get(), &t.world.Find("Body")->transform());

  // Saved from the live world after a frame has run, not from kScene, so the round trip on the
  // next lines covers the text that Save itself produces.
  const Result<Json> saved = SceneFile::Save(t.world, t.world.activeScene());
  ASSERT_TRUE(test::Succeeded(saved));
  EXPECT_TRUE(test::Succeeded(SceneFile::CheckRoundTrip(t.world, SceneFile::ToText(saved.Get()), "scenes/Fx.json")));

  SceneObject* copy = Instantiate(*gun, Vector3(1.0f, 0.0f, 0.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
  ASSERT_NE(copy, nullptr);
  auto* copiedAnim = copy->GetComponent<Animator>();
  // GetChild(0) is the clone of Body. A clone that kept the reference unchanged would still point
  // at the original Body, and its animator would move the wrong object.
  EXPECT_EQ(copiedAnim->boolTransforms[0].target.get(), copy->transform().GetChild(0))
      << "the copy's animator moves the copy's body";
  EXPECT_EQ(copy->GetComponent<AudioSource>()->clip.path, "sounds/beep.wav");
  EXPECT_FLOAT_EQ(copy->GetComponent<ParticleSystem>()->duration, 0.5f);
}

}  // namespace
}  // namespace sg
