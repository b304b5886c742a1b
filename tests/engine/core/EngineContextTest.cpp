/*
 * Checks that engine-wide state such as the screen, gizmo colour, log, clock, object ids and
 * shared meshes belongs to the current EngineContext and not to the process. The first test runs
 * one read-then-disturb routine in two successive worlds and expects the second to start as
 * untouched as the first. The second follows which context, world, clock and input are current as
 * scopes nest and unwind, and the third logs from several threads into one context.
 */
#include "engine/core/EngineContext.h"

#include "engine/core/ContextBinding.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/graphics/Gizmos.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/Screen.h"
#include "engine/input/Input.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace sg {
namespace {

// What a test leaves behind in its context, read back in a fresh one.
struct Footprint {
  int screenWidth, screenHeight;
  float screenDpi;
  int missingStoreReports, unknownAxisReports;
  bool echo;
  Color gizmoColor;
  std::int64_t firstObjectId;
  int sphereVertices;
};

// Reads the engine-wide state of the current context, then changes every piece of it.
Footprint ReadAndDisturb(test::TestWorld& t) {
  // Must exist before the calls below that log, since the two report counts are read from it.
  LogCapture log;
  Footprint f{};
  f.screenWidth = Screen::width();
  f.screenHeight = Screen::height();
  f.screenDpi = Screen::dpi();
  f.echo = EngineContext::Current().logEcho;
  f.gizmoColor = Gizmos::color();
  f.firstObjectId = t.Create("First").GetInstanceID();
  f.sphereVertices = Primitives::SharedMesh(PrimitiveType::Sphere)->vertexCount();
  Debug::SetEcho(false);
  Settings::SetInt("level", 2);
  Input::GetAxis("Sideways");
  f.missingStoreReports = log.Count(LogLevel::Error, "no settings store");
  f.unknownAxisReports = log.Count(LogLevel::Error, "unknown axis");
  Screen::SetSize(320, 200, 96.0f);
  Gizmos::color(Color{1.0f, 0.0f, 0.0f, 1.0f});
  // Uses up another id, so a counter shared between contexts would give the next context a
  // different first id.
  t.Create("Second");
  // The vertices were counted above; if contexts shared this mesh, the second run would count 0.
  Primitives::SharedMesh(PrimitiveType::Sphere)->MutableVertices().clear();  // what no one should do
  t.Step(2);
  return f;
}

TEST(EngineContext, WhatATestChangesStaysInItsContext) {
  // Captures in the outer context, so it stays empty only if the inner worlds' errors do not leak
  // out.
  LogCapture outside;
  Footprint first{}, second{};
  {
    test::TestWorld t;
    first = ReadAndDisturb(t);
  }
  {
    test::TestWorld t;
    second = ReadAndDisturb(t);
  }
  for (const Footprint& f : {first, second}) {
    EXPECT_EQ(f.screenWidth, Screen::kDefaultWidth);
    EXPECT_EQ(f.screenHeight, Screen::kDefaultHeight);
    EXPECT_EQ(f.screenDpi, 0.0f);
    EXPECT_TRUE(f.echo);
    EXPECT_EQ(f.gizmoColor, Color::white());
    EXPECT_EQ(f.missingStoreReports, 1) << "each context reports a missing store once";
    EXPECT_EQ(f.unknownAxisReports, 1) << "each context reports an unknown axis once";
  }
  EXPECT_EQ(second.firstObjectId, first.firstObjectId) << "object ids start afresh in each context";
  EXPECT_GT(second.sphereVertices, 0) << "each context has its own shared primitive meshes";
  EXPECT_EQ(second.sphereVertices, first.sphereVertices);
  EXPECT_TRUE(outside.lines().empty()) << "lines logged in a test's context stay there";
  EXPECT_EQ(Screen::width(), Screen::kDefaultWidth);
  EXPECT_TRUE(EngineContext::Current().logEcho);
  EXPECT_EQ(World::current(), nullptr);
}

TEST(EngineContext, WorldScopeSwitchesToTheWorldsContextAndBindsIt) {
  // Declared before the world so that it is destroyed after it.
  EngineContext context;
  std::optional<World> world;
  {
    // The world is built while this context is current, which ties the two together; the scope
    // then ends, so later switches must come from the world.
    EngineContext::Scope scope(context);
    world.emplace();
  }
  EngineContext& outer = EngineContext::Current();
  ASSERT_NE(&outer, &context);
  Clock& outerClock = Time::current();
  {
    World::Scope scope(*world);
    EXPECT_EQ(&EngineContext::Current(), &context);
    EXPECT_EQ(World::current(), &*world);
    EXPECT_EQ(&Time::current(), &world->clock());
    EXPECT_EQ(&Input::current(), &world->input());
    Clock local;
    {
      // Rebinds only the clock; when it ends, the world's clock is current again, not the outer
      // one.
      ContextBinding<&EngineContext::clock> clockScope(local);
      EXPECT_EQ(&Time::current(), &local);
    }
    EXPECT_EQ(&Time::current(), &world->clock());
  }
  EXPECT_EQ(&EngineContext::Current(), &outer);
  EXPECT_EQ(World::current(), nullptr);
  EXPECT_EQ(&Time::current(), &outerClock);
  // A frame switches to the world's context by itself.
  world->Step(0.1f);
  EXPECT_EQ(world->clock().frameCount, 1);
  EXPECT_EQ(Time::frameCount(), 0) << "the outer clock did not move";
  world.reset();
}

TEST(EngineContext, WorkerThreadsLogWholeLinesIntoTheContext) {
  test::TestWorld t;
  Debug::SetEcho(false);
  LogCapture log;
  constexpr int kThreads = 8, kLines = 400;
  std::vector<std::thread> workers;
  for (int w = 0; w < kThreads; ++w)
    workers.emplace_back([] {
      for (int i = 0; i < kLines; ++i) {
        Debug::LogError("invalid boneweight");
        Debug::LogErrorOnce("said once");
      }
    });
  // Join before counting: the totals are final only then, and destroying a joinable std::thread
  // ends the program.
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(log.Count(LogLevel::Error, "invalid boneweight"), kThreads * kLines);
  EXPECT_EQ(log.Count(LogLevel::Error, "said once"), 1);
  // 8 * 400 = 3200 repeated lines plus the single once-only line make 3201.
  EXPECT_EQ(log.lines().size(), static_cast<size_t>(kThreads * kLines + 1)) << "no line lost or torn";
}

}  // namespace
}  // namespace sg
