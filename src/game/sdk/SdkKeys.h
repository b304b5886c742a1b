#pragma once
// The two SDK keys are build configuration, read at start: the environment variables
// SLIMEGATE_AD_SDK_KEY and SLIMEGATE_ATTRIBUTION_TOKEN, else the file sdk-keys.json in the
// asset folder ({"adSdkKey": "...", "attributionToken": "..."}), else development values of
// the right shape that are plainly fake. A value of the wrong shape gives one error line
// (never the value itself) and leaves that SDK unstarted. The file is read only for a value
// no variable gives; a file that cannot be used (not a regular file, unreadable, too large,
// not strict JSON, not an object) gives one line with the reason, and the SDKs that needed
// it are not started.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sg {

struct SdkKeys {
  std::optional<std::string> adSdkKey;          ///< none: the ad SDK is not started
  std::optional<std::string> attributionToken;  ///< none: the attribution SDK is not started

  /// Where the values come from; unset members fall through to the next source.
  struct Sources {
    std::optional<std::string> adSdkKeyVariable;
    std::optional<std::string> attributionTokenVariable;
    std::optional<std::filesystem::path> configFile;  ///< read when it exists and a variable is missing
  };

  /// From the process environment and the asset folder's sdk-keys.json.
  static SdkKeys Load();
  static SdkKeys Read(const Sources& sources);

  /// 86 letters, digits or underscores.
  static bool IsAdSdkKey(std::string_view key);
  /// 12 lower-case letters or digits.
  static bool IsAttributionToken(std::string_view token);

  static const char* const kAdSdkKeyVariable;
  static const char* const kAttributionTokenVariable;
  static const char* const kConfigFileName;
  /// Development values: the right shape, accepted by no real service.
  static const char* const kDevelopmentAdSdkKey;
  static const char* const kDevelopmentAttributionToken;
};

}  // namespace sg
