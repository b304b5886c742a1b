// The game played on a copy of the asset folder with one hostile field value or one
// self-destroying list member: each gives its one line, nothing crashes, hangs or aborts, the
// game plays on and exits 0; --check-scenes reports the faults its first frame meets.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/CaseNames.h"
#include "support/RunProgram.h"
#include "support/TempAssets.h"

namespace sg {
namespace {

using test::PrintTo;

const std::filesystem::path kAssets = std::filesystem::path(SLIMEGATE_SOURCE_DIR) / "assets";

struct HostileCase {
  const char* name;
  const char* file;    ///< the asset file changed
  const char* type;    ///< its component whose fields are replaced, or null
  const char* change;  ///< those fields; without a type, keys of object `object` ("components" are added)
  int object;
  const char* run;   ///< the program's arguments after --scene
  const char* line;  ///< the one error line the run gives
  bool firstFrame;   ///< --check-scenes meets it in the scene's first frame
};

nlohmann::json ReadJson(const std::filesystem::path& p) {
  std::ifstream in(p);
  return nlohmann::json::parse(in);
}

void Change(const std::filesystem::path& file, const HostileCase& c) {
  nlohmann::json doc = ReadJson(file);
  const nlohmann::json change = nlohmann::json::parse(c.change);
  bool changed = false;
  for (nlohmann::json& o : doc["objects"]) {
    if (c.type == nullptr && o["id"] == c.object) {
      for (const auto& [key, value] : change.items())
        if (key == "components")
          for (const nlohmann::json& component : value) o[key].push_back(component);
        else
          o[key] = value;
      changed = true;
    }
    if (c.type == nullptr || !o.contains("components")) continue;
    for (nlohmann::json& component : o["components"])
      if (component["type"] == c.type) {
        component["fields"].update(change);
        changed = true;
      }
  }
  ASSERT_TRUE(changed) << c.file;
  std::ofstream(file, std::ios::trunc) << doc.dump(1);
}

std::vector<std::string> ErrorLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("error: ", 0) == 0) lines.push_back(line.substr(7));
  return lines;
}

class HostileFields : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFields, OneLineAndTheGamePlaysOn) {
  const HostileCase& c = GetParam();
  test::TempAssets copy;
  std::filesystem::copy(kAssets, copy.root, std::filesystem::copy_options::recursive);
  Change(copy.root / c.file, c);
  const std::string env = "SLIMEGATE_ASSETS='" + copy.root.string() + "' ";
  test::TempDir settings;
  const std::string common = "--headless --settings-dir '" + settings.path().string() + "' ";

  const test::ProgramResult played =
      test::RunShell(env + "'" + (test::BinDir() / "slimegate").string() + "' " + common + "--scene " + c.run);
  EXPECT_EQ(played.exitCode, 0) << played.output;
  EXPECT_EQ(ErrorLines(played.output), std::vector<std::string>{c.line}) << played.output;

  const std::string scene = std::string(c.run).substr(0, std::string(c.run).find(' '));
  const test::ProgramResult checked =
      test::RunShell(env + "'" + (test::BinDir() / "slimegate").string() + "' --check-scenes");
  const std::string failed = "FAILED " + scene + ": in its first frame: " + c.line + "\n";
  EXPECT_EQ(checked.exitCode, c.firstFrame ? 1 : 0) << checked.output;
  EXPECT_EQ(checked.output.find(failed) != std::string::npos, c.firstFrame) << checked.output;
  EXPECT_NE(checked.output.find(c.firstFrame ? "ok Launch\n" : "ok " + scene + "\n"), std::string::npos)
      << checked.output;
}

// A gate, ghost or pass effect of level 1 that removes itself a second after it comes alive
// (gate 1 is passed after two seconds, gate 2 after four; ghost 2 comes alive at gate 1, and
// the pass effect is made active from the start).
constexpr const char* kSelfDestroying =
    R"({"components": [{"type": "ParticleSystem", "fields": {"duration": 1.0, "looping": false}},
                       {"type": "HitPSControl"}]})";
constexpr const char* kSelfDestroyingEffect = R"({"active": true, "components": [{"type": "HitPSControl"}]})";

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileFields,
    ::testing::Values(
        HostileCase{"LoopingParticlesOfNoDuration", "scenes/Effects.json", "ParticleSystem",
                    R"({"duration": 1e-30, "looping": true})", 0, "Effects --frames 5",
                    "ParticleSystem on \"Hit Effect\": duration 1e-30 is outside 0.001 to 1000000; a looping system "
                    "does not play",
                    true},
        HostileCase{"ParticleRateBeyondCounting", "scenes/Effects.json", "ParticleSystem", R"({"rateOverTime": 1e30})",
                    0, "Effects --frames 5",
                    "ParticleSystem on \"Hit Effect\": rateOverTime 1e+30 is outside 0 to 1000000; the system does "
                    "not play",
                    true},
        HostileCase{"HugeShaderBlob", "scenes/ShaderMetaball.json", "Metaball_old", R"({"radius": 100000})", 0,
                    "ShaderMetaball --frames 5",
                    "Metaball_old on \"Blob\": radius 100000 is outside 0 to 10; no spheres are made", true},
        HostileCase{"FineShadowGrid", "scenes/ShaderMetaball.json", "BlobShadow", R"({"resolution": 3000})", 0,
                    "ShaderMetaball --frames 5",
                    "BlobShadow on \"Blob Shadow\": resolution 3000 is outside 1 to 256; no shadow grid is made", true},
        HostileCase{"ShadowGridBeyondMemory", "scenes/ShaderMetaball.json", "BlobShadow", R"({"resolution": 50000})", 0,
                    "ShaderMetaball --frames 5",
                    "BlobShadow on \"Blob Shadow\": resolution 50000 is outside 1 to 256; no shadow grid is made",
                    true},
        HostileCase{"DomeOfManyVertices", "scenes/JellySlime.json", "SlimeDome", R"({"rings": 1000, "segments": 2000})",
                    0, "JellySlime --frames 5",
                    "SlimeDome on \"Slime\": rings 1000 is outside 1 to 64; no dome is made", true},
        HostileCase{"DomeBeyondMemory", "scenes/JellySlime.json", "SlimeDome", R"({"rings": 50000, "segments": 50000})",
                    0, "JellySlime --frames 5",
                    "SlimeDome on \"Slime\": rings 50000 is outside 1 to 64; no dome is made", true},
        HostileCase{"DomeCountOverflowingAnInt", "scenes/JellySlime.json", "SlimeDome",
                    R"({"rings": 1, "segments": 65537})", 0, "JellySlime --frames 5",
                    "SlimeDome on \"Slime\": segments 65537 is outside 3 to 128; no dome is made", true},
        // Two hits (a slime left alone meets the first gate it does not fit), one line.
        HostileCase{"HitEffectOfTwoBillionParticles", "templates/GateHit_1.json", "ParticleSystem",
                    R"({"maxParticles": 2000000000})", 0, "GameScene_1 --frames 700",
                    "ParticleSystem on \"Gate Hit\": maxParticles 2000000000 is outside 0 to 100000; the system does "
                    "not play",
                    false},
        HostileCase{
            "SelfDestroyingGate", "scenes/GameScene_1.json", nullptr, kSelfDestroying, 80,
            "GameScene_1 --frames 300 --autopilot",
            "warning: GameController on \"Game Controller\": gateList[0] was destroyed; the run skips that gate",
            false},
        HostileCase{"SelfDestroyingGhost", "scenes/GameScene_1.json", nullptr, kSelfDestroying, 103,
                    "GameScene_1 --frames 300 --autopilot",
                    "warning: GameController on \"Game Controller\": goastList[1] was destroyed; no ghost at that gate",
                    false},
        HostileCase{
            "SelfDestroyingPassEffect", "scenes/GameScene_1.json", nullptr, kSelfDestroyingEffect, 105,
            "GameScene_1 --frames 300 --autopilot",
            "warning: GameController on \"Game Controller\": effectList[1] was destroyed; no pass effect at that "
            "gate",
            false}),
    test::CaseName());

}  // namespace
}  // namespace sg
