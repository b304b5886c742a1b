#include "engine/core/Settings.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"

namespace sg {
namespace {

SettingsStore* Current() { return EngineContext::Current().settings; }

// A write with no store installed is reported once until a store is installed or removed,
// so that a loop of writes does not flood the log.
SettingsStore* StoreForWrite() {
  EngineContext& context = EngineContext::Current();
  if (!context.settings && !context.settingsMissingReported) {
    context.settingsMissingReported = true;
    Debug::LogError("Settings: no settings store is installed; the change is not kept");
  }
  return context.settings;
}

}  // namespace

void ForgetMissingStoreReport(EngineContext& context) { context.settingsMissingReported = false; }

SettingsStore* Settings::current() { return Current(); }

int Settings::GetInt(std::string_view key, int defaultValue) {
  const SettingsStore* s = Current();
  return s ? s->GetInt(key, defaultValue) : defaultValue;
}

bool Settings::HasKey(std::string_view key) {
  const SettingsStore* s = Current();
  return s && s->HasKey(key);
}

void Settings::SetInt(std::string_view key, int value) {
  if (SettingsStore* s = StoreForWrite()) s->SetInt(key, value);
}

void Settings::DeleteKey(std::string_view key) {
  if (SettingsStore* s = StoreForWrite()) s->DeleteKey(key);
}

void Settings::DeleteAll() {
  if (SettingsStore* s = StoreForWrite()) s->DeleteAll();
}

bool Settings::Save() {
  SettingsStore* s = StoreForWrite();
  return s && s->Save().IsValid();
}

}  // namespace sg
