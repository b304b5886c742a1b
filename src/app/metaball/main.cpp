// The metaball tool: builds, sculpts, exports and previews metaball meshes without the game.
// Every failure prints one line "metaball <command>: <message>" and exits with status 1.
#include "app/metaball/BuildCommand.h"
#include "app/metaball/CasesCommand.h"
#include "app/metaball/RenderCommand.h"
#include "app/metaball/SculptCommand.h"
#include "metaball/builder/MetaballBuilder.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The tool builds meshes whose lists run to tens of megabytes, often one after the other
// (--repeat, a sculpt's strokes). Left to glibc's defaults, a freed list goes back to the kernel
// (its own mapping, or trimmed off the heap's top), and the next build's lists fault in fresh
// zeroed pages, which on a loaded machine cost more than the build itself. Lists up to 32 MiB
// come from the heap, and up to 256 MiB of free heap stays for the next build.
void KeepFreedListsForTheNextBuild() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  KeepFreedListsForTheNextBuild();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  CLI::App app{"metaball: build, sculpt, export and preview metaball meshes"};
  app.set_version_flag("--version", "metaball " SLIMEGATE_VERSION);
  app.require_subcommand(1);
  // Given before or after the subcommand (subcommands made after this pass it up).
  app.fallthrough();
  int threads = 0;
  app.add_option("--threads", threads, "Threads of a mesh build: 0 for all cores, 1 for one (the same mesh)")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  sg::BuildCommand build;
  sg::SculptCommand sculpt;
  sg::CasesCommand cases;
  sg::RenderCommand render;
  CLI::App* buildCmd = build.Register(app);
  CLI::App* sculptCmd = sculpt.Register(app);
  CLI::App* casesCmd = cases.Register(app);
  CLI::App* renderCmd = render.Register(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    std::fprintf(stderr, "metaball: %s (see metaball --help)\n", e.what());
    return 1;
  }

  sg::MetaballBuilder::Instance().threadCount(threads);
  sg::Result<void> ran;
  const char* name = "";
  try {
    if (buildCmd->parsed()) name = "build", ran = build.Run();
    if (sculptCmd->parsed()) name = "sculpt", ran = sculpt.Run();
    if (casesCmd->parsed()) name = "cases", ran = cases.Run();
    if (renderCmd->parsed()) name = "render", ran = render.Run();
  } catch (const std::exception& e) {
    ran = sg::Failure{e.what()};
  }
  if (ran.HasError()) {
    std::fprintf(stderr, "metaball %s: %s\n", name, ran.GetError().c_str());
    return 1;
  }
  return 0;
}
