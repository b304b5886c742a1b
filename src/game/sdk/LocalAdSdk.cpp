/*
 * Stands in for the ad SDK: handlers are collected, InitializeSdk starts a frame countdown, and
 * DispatchEvents calls them once it runs out.
 */
#include "game/sdk/LocalAdSdk.h"

namespace sg {

AdSdk& AdSdk::Current() {
  World* world = World::current();
  if (AdSdk* installed = world->GetModule<AdSdk>()) return *installed;
  return world->GetOrAddModule<LocalAdSdk>();
}

void LocalAdSdk::AddOnSdkInitializedEvent(InitializedHandler handler) { _handlers.push_back(std::move(handler)); }

void LocalAdSdk::SetSdkKey(std::string sdkKey) { _sdkKey = std::move(sdkKey); }

void LocalAdSdk::InitializeSdk() {
  if (_initializeRequested) return;
  _initializeRequested = true;
  _framesLeft = kInitializationFrames;
}

void LocalAdSdk::DispatchEvents(World& /*world*/) {
  // Short-circuiting keeps the countdown untouched before the request and after completion.
  if (!_initializeRequested || _initialized || --_framesLeft > 0) return;
  _initialized = true;
  const AdSdkConfiguration configuration{"ZZ", false, true};
  // Looping over a copy keeps the iteration valid if a handler adds another.
  const std::vector<InitializedHandler> handlers = _handlers;
  for (const InitializedHandler& h : handlers) h(configuration);
}

}  // namespace sg
