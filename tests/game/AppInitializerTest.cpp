/*
 * Runs the app's start-up in a test world and checks through the log and the local ad and
 * attribution SDKs what was started. The fixture registers the initializer, adds a one-object
 * level and requests it, but start-up itself runs in the first Step. A test can therefore still
 * change the environment in its body, which the bad-key cases do before they step. Later steps
 * give the ad SDK the frames it needs to report that it is ready.
 */
#include "game/AppInitializer.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/sdk/LocalAdSdk.h"
#include "game/sdk/LocalAttributionSdk.h"
#include "game/sdk/SdkKeys.h"
#include "support/CaseNames.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace sg {
namespace {

using test::PrintTo;

/// Sets an environment variable for the test's lifetime.
class ScopedVariable {
 public:
  // Remembers the old value, so the destructor can put it back. Only the pointer to the name is
  // kept, so the name must outlive this object; the cases pass string literals.
  ScopedVariable(const char* name, const char* value) : _name(name) {
    // The old value is copied because setenv may invalidate the pointer that getenv returned. An
    // empty optional means the variable was not set, which differs from set to an empty text.
    if (const char* old = std::getenv(name)) _old = old;
    ::setenv(name, value, 1);
  }
  ~ScopedVariable() {
    if (_old)
      ::setenv(_name, _old->c_str(), 1);
    else
      ::unsetenv(_name);
  }
  // A copy would restore the variable a second time, perhaps after someone else had changed it.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* _name;
  std::optional<std::string> _old;
};

class AppInitializerTest : public ::testing::Test {
 protected:
  AppInitializerTest() {
    AppInitializer::Register(t.world);
    t.world.buildList().Add("Level", [this](World& w, Scene&) {
      // Evaluated while the scene is being built, so it is true only if the initializer's line was
      // logged exactly once before that moment. Checking after the step could not tell the order.
      sawFirstScene = log.Count(LogLevel::Info, "AppInitializer:Initialize") == 1;
      w.CreateObject("Level");
      return Result<void>{};
    });
    t.world.LoadScene("Level");
  }
  LocalAdSdk& ads() { return *t.world.GetModule<LocalAdSdk>(); }
  LocalAttributionSdk& attribution() { return *t.world.GetModule<LocalAttributionSdk>(); }

  test::TestWorld t;  // first: the capture hears the world's own context
  LogCapture log;
  bool sawFirstScene = false;
};

// Once, before the first scene: the log line, 60 frames per second, one touch, the ad SDK's
// event handler, key and initialisation, attribution in production with its own log suppressed.
// The ad SDK's event comes a few frames later, on a frame of the main loop.
TEST_F(AppInitializerTest, StartsOnceBeforeTheFirstScene) {
  t.Step();
  EXPECT_TRUE(sawFirstScene);
  EXPECT_EQ(Time::targetFrameRate(), 60);
  EXPECT_FALSE(Input::multiTouchEnabled());
  // ads() dereferences the module without a check, so a missing one has to stop the test here.
  ASSERT_NE(t.world.GetModule<LocalAdSdk>(), nullptr);
  EXPECT_TRUE(ads().hasSdkKey());
  EXPECT_TRUE(ads().initializeRequested());
  // After one frame the initialisation is requested but not finished; the later step by
  // kInitializationFrames + 2 completes it.
  EXPECT_FALSE(ads().initialized());
  ASSERT_TRUE(attribution().config());
  const AttributionConfig& config = *attribution().config();
  EXPECT_EQ(config.appToken, SdkKeys::kDevelopmentAttributionToken);
  EXPECT_EQ(config.environment, AttributionEnvironment::Production);
  EXPECT_TRUE(config.allowSuppressLogLevel);
  EXPECT_EQ(config.logLevel, AttributionLogLevel::Suppress);

  t.Step(LocalAdSdk::kInitializationFrames + 2);
  EXPECT_TRUE(ads().initialized());
  // The whole list is compared, so an extra info line or another order fails too. The SDK's line
  // is matched letter for letter, spelling included.
  EXPECT_EQ(log.texts(LogLevel::Info),
            (std::vector<std::string>{"AppInitializer:Initialize", "StandInAds SDK iniitialized."}));
  EXPECT_TRUE(log.texts(LogLevel::Error).empty());
  // A second load of the same level must not run the start-up again, so the count stays at 1.
  t.world.LoadScene("Level");
  t.Step(2);
  EXPECT_EQ(log.Count(LogLevel::Info, "AppInitializer:Initialize"), 1);
}

// One malformed value for one variable, and which of the two SDKs should still start.
struct BadKeyCase {
  const char* name;
  const char* variable;
  const char* value;
  bool adStarted;
  bool attributionStarted;
};

class AppInitializerBadKey : public AppInitializerTest, public ::testing::WithParamInterface<BadKeyCase> {};

// A value of the wrong shape: one error line that does not show it, and that SDK alone unstarted.
TEST_P(AppInitializerBadKey, LeavesThatSdkUnstarted) {
  const BadKeyCase& c = GetParam();
  // Set after the fixture's constructor but before the first Step, which is when the start-up
  // reads it. The destructor restores it even when an ASSERT leaves the test early.
  ScopedVariable variable(c.variable, c.value);
  t.Step(LocalAdSdk::kInitializationFrames + 2);
  const std::vector<std::string> errors = log.texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(c.variable), std::string::npos) << errors[0];
  // Lines of every level are searched, not just the error, so the value may not leak through an
  // info line either.
  for (const LogLine& line : log.lines()) EXPECT_EQ(line.text.find(c.value), std::string::npos) << line.text;
  // ads() is used even when the ad key is bad, so the ad module has to exist in that case and
  // merely stay uninitialised.
  EXPECT_EQ(ads().initialized(), c.adStarted);
  EXPECT_EQ(ads().hasSdkKey(), c.adStarted);
  EXPECT_EQ(log.Count(LogLevel::Info, "SDK iniitialized."), c.adStarted ? 1 : 0);
  // The null check comes first because attribution() dereferences the module. No module and a
  // module without a config both count as not started.
  EXPECT_EQ(t.world.GetModule<LocalAttributionSdk>() != nullptr && attribution().config().has_value(),
            c.attributionStarted);
}

// Each value has its own defect: the upper-case token has 12 characters, the long one 13 in lower
// case. In each row exactly one SDK stays unstarted, which shows that the two do not depend on
// each other.
INSTANTIATE_TEST_SUITE_P(
    Shapes, AppInitializerBadKey,
    ::testing::Values(BadKeyCase{"ShortAdKey", "SLIMEGATE_AD_SDK_KEY", "tooShortAdKey", false, true},
                      BadKeyCase{"AdKeyWithDash",
                                 "SLIMEGATE_AD_SDK_KEY",
                                 "abcdefghij-abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij12345",
                                 false, true},
                      BadKeyCase{"UpperCaseToken", "SLIMEGATE_ATTRIBUTION_TOKEN", "ABCDEF123456", true, false},
                      BadKeyCase{"LongToken", "SLIMEGATE_ATTRIBUTION_TOKEN", "abcdef1234567", true, false}),
    test::CaseName());

}  // namespace
}  // namespace sg
