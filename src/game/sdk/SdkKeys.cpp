/*
 * Picks the two SDK keys at start and checks their shape. Load gathers the sources from the
 * process and the asset folder, and Read decides from those alone, so it can run on sources built
 * by hand. Each key is chosen independently by Choose, but a broken file empties both.
 */
#include "game/sdk/SdkKeys.h"

#include "engine/core/Log.h"
#include "engine/io/AssetLoader.h"
#include "engine/io/FileText.h"
#include "engine/io/JsonText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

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

/// One value from the first source that has it; the error names the source, never the value.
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
  std::optional<std::string> fileAdKey;
  std::optional<std::string> fileToken;
  std::string fileName;
  bool fileBroken = false;
  // A missing file is no error and leaves both file values unset; only one that exists can be
  // broken.
  if (sources.configFile && std::filesystem::exists(*sources.configFile)) {
    fileName = sources.configFile->filename().string();
    const Result<std::string> text = FileText::Read(*sources.configFile);
    const Result<nlohmann::json> parsed =
        text.IsValid() ? JsonText::Parse<nlohmann::json>(text.Get()) : Result<nlohmann::json>(Failure{text.GetError()});
    // A failed read or parse becomes a JSON null, which the object test below rejects together
    // with arrays and plain values.
    const nlohmann::json doc = parsed.IsValid() ? parsed.Get() : nlohmann::json();
    if (!doc.is_object()) {
      Debug::LogError(fileName + " is not a JSON object; neither SDK is started");
      fileBroken = true;
    } else {
      // Present but not text counts as a value of the wrong shape.
      if (auto it = doc.find("adSdkKey"); it != doc.end()) fileAdKey = it->is_string() ? it->get<std::string>() : "";
      if (auto it = doc.find("attributionToken"); it != doc.end())
        fileToken = it->is_string() ? it->get<std::string>() : "";
    }
  }
  SdkKeys keys;
  // Returns before the variables are looked at, so a broken file leaves both keys unset even when
  // the environment supplies them.
  if (fileBroken) return keys;
  keys.adSdkKey = Choose(sources.adSdkKeyVariable, kAdSdkKeyVariable, fileAdKey, fileName, kDevelopmentAdSdkKey,
                         &IsAdSdkKey, "The ad SDK key");
  keys.attributionToken = Choose(sources.attributionTokenVariable, kAttributionTokenVariable, fileToken, fileName,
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
