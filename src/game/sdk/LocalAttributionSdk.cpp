/*
 * Hands out the world's attribution module, adding the local one when none is installed, and lets
 * the first Start fix the configuration.
 */
#include "game/sdk/LocalAttributionSdk.h"

#include "engine/core/Log.h"

namespace sg {

AttributionSdk& AttributionSdk::Current() {
  World* world = World::current();
  if (AttributionSdk* installed = world->GetModule<AttributionSdk>()) return *installed;
  return world->GetOrAddModule<LocalAttributionSdk>();
}

void LocalAttributionSdk::Start(const AttributionConfig& config) {
  if (_config) return;  // started once per run
  // Stored before the level check, so Suppress silences the log line but the start still counts.
  _config = config;
  if (config.logLevel != AttributionLogLevel::Suppress)
    Debug::Log(config.environment == AttributionEnvironment::Production ? "Attribution started (production)"
                                                                        : "Attribution started (sandbox)");
}

}  // namespace sg
