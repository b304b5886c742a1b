// Object templates: the template library gives a clear error or one root object, and a scene
// cloning that template saves, loads and saves again to the same document.
#include "FuzzCheck.h"
#include "FuzzWorld.h"
#include "engine/io/SceneFile.h"
#include "engine/io/TemplateLibrary.h"

#include <fstream>

// Each input goes through the disk, because the library looks a template up by name under its
// asset folder. A refused template ends the run early, so the checks after it judge only templates
// the library accepted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace sg;
  fuzz::Quiet();
  const std::filesystem::path& assets = fuzz::ScratchFolder();
  std::filesystem::create_directories(assets / "templates");
  {
    // The inner scope closes the stream, so the bytes are flushed before the library opens the
    // file. Truncating drops what a longer earlier input left behind.
    std::ofstream out(assets / "templates" / "Fuzzed.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    fuzz::Check(static_cast<bool>(out), "cannot write the scratch template");
  }
  World world;
  World::Scope scope(world);
  fuzz::RegisterEngineCoreTypes(world);
  TemplateLibrary& templates = world.GetOrAddModule<TemplateLibrary>(AssetLoader(assets));
  const Result<SceneObject*> root = templates.Get(world, "Fuzzed");
  if (root.HasError()) {
    fuzz::CheckErrorLine(root.GetError());
    return 0;
  }
  // This comes before the dereference on the next line.
  fuzz::Check(root.Get() != nullptr, "a template without a root object");
  fuzz::Check(templates.NameOf(*root.Get()) == "Fuzzed", "the template's root is not known by its name");
  // The scene holds nothing but the clone, so an error here comes from the accepted template.
  const Result<void> trip = SceneFile::CheckRoundTrip(
      world, R"({"objects": [{"id": 1, "template": "Fuzzed", "position": [1, 2, 3]}]})", "scenes/Clone.json");
  fuzz::Check(trip.IsValid(), "a clone of a loaded template does not round-trip: " +
                                  (trip.HasError() ? trip.GetError() : std::string()));
  return 0;
}
