#pragma once
// The install-attribution SDK as the game sees it. On a phone the real SDK plugs in behind
// this interface; on these machines LocalAttributionSdk stands in.
#include "engine/core/World.h"

#include <string>

namespace sg {

enum class AttributionEnvironment { Sandbox, Production };
enum class AttributionLogLevel { Verbose, Debug, Info, Warn, Error, Assert, Suppress };

/// How the SDK is to run: the app token, the environment and its own logging.
struct AttributionConfig {
  AttributionConfig(std::string token, AttributionEnvironment env, bool allowSuppress)
      : appToken(std::move(token)), environment(env), allowSuppressLogLevel(allowSuppress) {}

  std::string appToken;  ///< 12 lower-case letters and digits; never logged
  AttributionEnvironment environment;
  /// Suppress is a valid log level only when this was set at construction.
  bool allowSuppressLogLevel;
  AttributionLogLevel logLevel = AttributionLogLevel::Info;

  /// Suppress falls back to Assert unless the configuration allows it.
  void setLogLevel(AttributionLogLevel level) {
    logLevel = level == AttributionLogLevel::Suppress && !allowSuppressLogLevel ? AttributionLogLevel::Assert : level;
  }
};

class AttributionSdk : public WorldModule {
 public:
  /// Starts tracking with the configuration.
  virtual void Start(const AttributionConfig& config) = 0;

  /// The current world's SDK: the one installed, else the local stand-in, installed now.
  static AttributionSdk& Current();
};

}  // namespace sg
