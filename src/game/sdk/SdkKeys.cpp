#include "game/sdk/SdkKeys.h"

#include "engine/core/Log.h"
#include "engine/io/AssetLoader.h"
#include "engine/io/FileText.h"
#include "engine/io/JsonText.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

namespace sg {

const char* const SdkKeys::kAdSdkKeyVariable = "SLIMEGATE_AD_SDK_KEY";
const char* const SdkKeys::kAttributionTokenVariable = "SLIMEGATE_ATTRIBUTION_TOKEN";
const char* const SdkKeys::kConfigFileName = "sdk-keys.json";
const char* const SdkKeys::kDevelopmentAdSdkKey =
    "DEVELOPMENT_ONLY_FAKE_AD_SDK_KEY_00000000000000000000000000000000000000000000000000000";
const char* const SdkKeys::kDevelopmentAttributionToken = "devfake00000";

namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to empty text counts as unset, so the next source gets its turn.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// What the key file gives: nothing when it is absent, or the reason it cannot be used.
struct FileValues {
  std::optional<std::string> adSdkKey;
  std::optional<std::string> attributionToken;
  std::optional<std::string> broken;
};

// A key file is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kMaxKeyFileBytes = 64 * 1024;

FileValues ReadFile(const std::filesystem::path& file) {
  FileValues values;
  std::error_code ec;
  if (std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::not_found) return values;
  const Result<std::string> text = FileText::Read(file, kMaxKeyFileBytes);
  if (text.HasError()) {
    values.broken = text.GetError();
    return values;
  }
  const Result<nlohmann::json> parsed = JsonText::Parse<nlohmann::json>(text.Get());
  if (parsed.HasError()) {
    values.broken = parsed.GetError();
  } else if (!parsed.Get().is_object()) {
    values.broken = "is not a JSON object";
  } else {
    // Present but not text counts as a value of the wrong shape.
    const nlohmann::json& doc = parsed.Get();
    if (auto it = doc.find("adSdkKey"); it != doc.end())
      values.adSdkKey = it->is_string() ? it->get<std::string>() : "";
    if (auto it = doc.find("attributionToken"); it != doc.end())
      values.attributionToken = it->is_string() ? it->get<std::string>() : "";
  }
  return values;
}

// One value from the first source that has it; the error names the source, never the value.
std::optional<std::string> Choose(const std::optional<std::string>& variable, const char* variableName,
                                  const std::optional<std::string>& fromFile, const std::string& fileName,
                                  const char* fallback, bool (*valid)(std::string_view), const char* what) {
  // Tests the sources in the same order as the value below; the two must stay in step or the error
  // names the wrong source.
  const std::string source = variable   ? std::string("the variable ") + variableName
                             : fromFile ? fileName
                                        : std::string("the development default");
  const std::string value = variable ? *variable : fromFile ? *fromFile : fallback;
  // Only the chosen value is checked, with no falling back: an 11-character token in the variable
  // gives none, even when the file holds a good one.
  if (valid(value)) return value;
  Debug::LogError(std::string(what) + " from " + source + " has the wrong shape; that SDK is not started");
  return std::nullopt;
}

}  // namespace

bool SdkKeys::IsAdSdkKey(std::string_view key) {
  // The character is taken as unsigned because std::isalnum is undefined for negative values other
  // than EOF.
  return key.size() == 86 &&
         std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c) != 0 || c == '_'; });
}

bool SdkKeys::IsAttributionToken(std::string_view token) {
  return token.size() == 12 && std::all_of(token.begin(), token.end(), [](unsigned char c) {
           return std::isdigit(c) != 0 || (c >= 'a' && c <= 'z');
         });
}

SdkKeys SdkKeys::Read(const Sources& sources) {
  // The file is read only for a value no variable gives, so a broken file never overrides a
  // variable; the value it would have given is then missing, and that SDK is not started.
  const bool adFromFile = !sources.adSdkKeyVariable, tokenFromFile = !sources.attributionTokenVariable;
  FileValues file;
  std::string fileName;
  if (sources.configFile && (adFromFile || tokenFromFile)) {
    fileName = sources.configFile->filename().string();
    file = ReadFile(*sources.configFile);
  }
  SdkKeys keys;
  if (file.broken) {
    const char* dropped = adFromFile && tokenFromFile ? "neither SDK is started"
                          : adFromFile                ? "the ad SDK is not started"
                                                      : "the attribution SDK is not started";
    Debug::LogError(fmt::format("{}: {}; {}", fileName, *file.broken, dropped));
  }
  if (!file.broken || !adFromFile)
    keys.adSdkKey = Choose(sources.adSdkKeyVariable, kAdSdkKeyVariable, file.adSdkKey, fileName, kDevelopmentAdSdkKey,
                           &IsAdSdkKey, "The ad SDK key");
  if (!file.broken || !tokenFromFile)
    keys.attributionToken =
        Choose(sources.attributionTokenVariable, kAttributionTokenVariable, file.attributionToken, fileName,
               kDevelopmentAttributionToken, &IsAttributionToken, "The attribution app token");
  return keys;
}

SdkKeys SdkKeys::Load() {
  Sources sources;
  sources.adSdkKeyVariable = Variable(kAdSdkKeyVariable);
  sources.attributionTokenVariable = Variable(kAttributionTokenVariable);
  // Without an asset folder the path stays unset and Read goes from the variables straight to the
  // development values.
  if (std::optional<AssetLoader> assets = AssetLoader::Locate()) sources.configFile = assets->root() / kConfigFileName;
  return Read(sources);
}

}  // namespace sg
