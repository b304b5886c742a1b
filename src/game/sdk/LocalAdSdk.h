#pragma once
// The advertising SDK's stand-in on machines without it: it keeps the key in memory and,
// a few frames after InitializeSdk, calls the initialisation handlers on the main thread.
#include "game/sdk/AdSdk.h"

#include <vector>

namespace sg {

class LocalAdSdk final : public AdSdk {
 public:
  /// Frames between InitializeSdk and the end-of-initialisation event.
  static constexpr int kInitializationFrames = 3;

  std::string_view VendorName() const override { return "StandInAds"; }
  void AddOnSdkInitializedEvent(InitializedHandler handler) override;
  void SetSdkKey(std::string sdkKey) override;
  void InitializeSdk() override;
  /// Counts the frames after InitializeSdk down and then calls the handlers, once.
  void DispatchEvents(World& world) override;

  /// Whether a key was handed over (the key itself is not shown to anyone).
  bool hasSdkKey() const { return !_sdkKey.empty(); }
  /// InitializeSdk was called.
  bool initializeRequested() const { return _initializeRequested; }
  /// The end-of-initialisation event was delivered.
  bool initialized() const { return _initialized; }

 private:
  std::vector<InitializedHandler> _handlers;
  std::string _sdkKey;
  bool _initializeRequested = false;
  bool _initialized = false;
  int _framesLeft = 0;
};

}  // namespace sg
