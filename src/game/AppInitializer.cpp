#include "game/AppInitializer.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/sdk/AdSdk.h"
#include "game/sdk/AttributionSdk.h"
#include "game/sdk/SdkKeys.h"

namespace sg {

void AppInitializer::Register(World& world) { world.AddStartupHook(&AppInitializer::Initialize); }

void AppInitializer::Initialize() {
  Debug::Log("AppInitializer:Initialize");
  Time::targetFrameRate(60);
  Input::multiTouchEnabled(false);

  // The handler goes in before the key and the initialisation, so that no event is missed.
  AdSdk& ads = AdSdk::Current();
  ads.AddOnSdkInitializedEvent([vendor = std::string(ads.VendorName())](const AdSdkConfiguration& /*configuration*/) {
    Debug::Log(vendor + " SDK iniitialized.");
  });
  // A key of the wrong shape has been reported; that SDK stays unstarted.
  const SdkKeys keys = SdkKeys::Load();
  if (keys.adSdkKey) {
    ads.SetSdkKey(*keys.adSdkKey);
    ads.InitializeSdk();
  }
  if (keys.attributionToken) {
    AttributionConfig config(*keys.attributionToken, AttributionEnvironment::Production, true);
    config.setLogLevel(AttributionLogLevel::Suppress);
    AttributionSdk::Current().Start(config);
  }
}

}  // namespace sg
