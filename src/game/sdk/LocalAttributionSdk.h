#pragma once
// The install-attribution SDK's stand-in on machines without it: it keeps the configuration
// and reports its start in the log unless its log level is Suppress.
#include "game/sdk/AttributionSdk.h"

#include <optional>

namespace sg {

class LocalAttributionSdk final : public AttributionSdk {
 public:
  void Start(const AttributionConfig& config) override;

  /// The configuration it was started with, or none.
  const std::optional<AttributionConfig>& config() const { return _config; }

 private:
  std::optional<AttributionConfig> _config;
};

}  // namespace sg
