// The stored settings file: whatever it holds, the store loads without a crash, saves, and what it
// saved loads back to the same values.
#include "FuzzCheck.h"
#include "engine/core/SettingsStore.h"

#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace sg;
  fuzz::Quiet();
  const std::filesystem::path& dir = fuzz::ScratchFolder();
  {
    std::ofstream out(dir / SettingsStore::FileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    fuzz::Check(static_cast<bool>(out), "cannot write the scratch settings file");
  }
  SettingsStore store(dir);
  const auto loaded = store.values();
  fuzz::Check(store.Save().IsValid(), "a save to a scratch folder failed");
  fuzz::Check(SettingsStore(dir).values() == loaded, "saved settings read back different");
  // Damaged inputs are kept aside under a new name each time; the next input starts clean.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
  return 0;
}
