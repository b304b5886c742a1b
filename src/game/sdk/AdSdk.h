#pragma once
// The advertising mediation SDK as the game sees it. On a phone the real SDK plugs in behind
// this interface; on these machines LocalAdSdk stands in. Its end-of-initialisation event
// arrives later, on the main thread, with the SDK's configuration record.
#include "engine/core/World.h"

#include <functional>
#include <string>
#include <string_view>

namespace sg {

/// What the SDK reports once it has initialised.
struct AdSdkConfiguration {
  std::string countryCode;           ///< two letters, as the SDK determined it
  bool consentDialogRequired = false;
  bool testMode = false;             ///< the SDK runs without a network (the local stand-in)
};

class AdSdk : public WorldModule {
 public:
  using InitializedHandler = std::function<void(const AdSdkConfiguration&)>;

  /// The SDK vendor's name, as the start-up log line shows it.
  virtual std::string_view VendorName() const = 0;
  /// Adds a handler of the end-of-initialisation event (called on the main thread).
  virtual void AddOnSdkInitializedEvent(InitializedHandler handler) = 0;
  /// Hands the account key to the SDK (never logged).
  virtual void SetSdkKey(std::string sdkKey) = 0;
  /// Starts the initialisation, without a list of ad units.
  virtual void InitializeSdk() = 0;

  /// The current world's SDK: the one installed, else the local stand-in, installed now.
  static AdSdk& Current();
};

}  // namespace sg
