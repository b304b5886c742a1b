// Scene files: a clear error, or a scene that saves, loads and saves again to the same document.
#include "FuzzCheck.h"
#include "FuzzWorld.h"
#include "engine/io/SceneFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace sg;
  fuzz::Quiet();
  World world;
  World::Scope scope(world);
  fuzz::RegisterEngineCoreTypes(world);
  const Result<void> trip = SceneFile::CheckRoundTrip(world, fuzz::Text(data, size), "scene.json");
  if (trip.HasError()) fuzz::CheckErrorLine(trip.GetError());
  return 0;
}
