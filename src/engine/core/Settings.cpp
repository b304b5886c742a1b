#include "engine/core/Settings.h"

#include "engine/core/Log.h"

namespace sg {
namespace {

SettingsStore* gCurrent = nullptr;
// A write with no store installed is reported once until a store is installed or removed,
// so that a loop of writes does not flood the log.
bool gReportedMissing = false;

SettingsStore* StoreForWrite() {
  if (!gCurrent && !gReportedMissing) {
    gReportedMissing = true;
    Debug::LogError("Settings: no settings store is installed; the change is not kept");
  }
  return gCurrent;
}

}  // namespace

// The scope lives here, beside the facade it serves.
SettingsStore::Scope::Scope(SettingsStore& store) : _previous(gCurrent) {
  gCurrent = &store;
  gReportedMissing = false;
}

SettingsStore::Scope::~Scope() {
  gCurrent = _previous;
  gReportedMissing = false;
}

SettingsStore* Settings::current() { return gCurrent; }

int Settings::GetInt(std::string_view key, int defaultValue) {
  return gCurrent ? gCurrent->GetInt(key, defaultValue) : defaultValue;
}

bool Settings::HasKey(std::string_view key) { return gCurrent && gCurrent->HasKey(key); }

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
  return s && s->Save();
}

}  // namespace sg
