// make-levels: writes the gate-run levels into an asset folder: scenes/GameScene_N.json and
// the level's hit effect, templates/GateHit_N.json. Every gate's frame, opening outline,
// ghost and pass effect are placed from its GateShape and the slime's figure, so that the
// files agree with what the game and the autopilot compute; a test compares the committed
// files with this program's output.
//
//   make-levels ASSETS_DIR    (scripts/make-levels writes assets/)
#include "app/levels/LevelDesigns.h"
#include "app/levels/LevelWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (out.flush()) return true;
  std::fprintf(stderr, "make-levels: cannot write %s\n", file.string().c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-levels ASSETS_DIR\n");
    return 2;
  }
  const std::filesystem::path assets = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(assets / "scenes", ec);
  std::filesystem::create_directories(assets / "templates", ec);
  for (const sg::LevelDesign& level : sg::LevelDesigns()) {
    const std::string n = std::to_string(level.number);
    if (!WriteFile(assets / "scenes" / ("GameScene_" + n + ".json"), sg::WriteLevel(level)) ||
        !WriteFile(assets / "templates" / ("GateHit_" + n + ".json"), sg::WriteHitEffect(level)))
      return 1;
    std::printf("GameScene_%s: %zu gates\n", n.c_str(), level.gates.size());
  }
  return 0;
}
