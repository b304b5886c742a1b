/*
 * Checks how a collision receiver passes trigger and collision events to its subscribers. The
 * fixture puts a receiver on a trigger box at the origin and parks a bar at z = 10; moving the bar
 * in and out makes physics raise the trigger events, while collision events are raised by direct
 * calls. Listeners A and B and a free function append to one shared log, so its order is the call
 * order. Each test subscribes, causes events and compares the log.
 */
#include "game/CollisionReceiver.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sg {
namespace {

/// Writes "<listener>:<event> <receiver> <other>" for each callback it receives.
struct Listener : Component {
  // Has to be set before the first callback, since Note writes through it unchecked; Make does so.
  std::vector<std::string>* out = nullptr;
  void Enter(CollisionReceiver& r, Collider& other) { Note("enter", r, other.gameObject().name); }
  void Exit(CollisionReceiver& r, Collider& other) { Note("exit", r, other.gameObject().name); }
  void Hit(CollisionReceiver& r, const Collision&) { Note("hit", r, "-"); }
  void Leave(CollisionReceiver& r, const Collision&) { Note("leave", r, "-"); }
  void Note(const char* what, CollisionReceiver& r, const std::string& other) {
    out->push_back(gameObject().name + ":" + what + " " + r.gameObject().name + " " + other);
  }
};

// A free function has no object to hold the log, so it finds it here. The fixture's constructor
// points it at the current test's log.
std::vector<std::string>* gFreeLog = nullptr;
void FreeEnter(CollisionReceiver& r, Collider&) { gFreeLog->push_back("free:enter " + r.gameObject().name); }

class CollisionReceiverTest : public ::testing::Test {
 protected:
  CollisionReceiverTest() {
    gFreeLog = &log;
    SceneObject& s = t.Create("Sensor");
    auto& box = s.AddComponent<BoxCollider>();
    box.isTrigger = true;
    receiver = &s.AddComponent<CollisionReceiver>();
    // The listeners have no collider of their own, so they take no part in the overlaps.
    a = &Make("A");
    b = &Make("B");
    other = &t.Create("Bar");
    other->transform().position(Vector3(0.0f, 0.0f, 10.0f));
    other->AddComponent<BoxCollider>();
  }
  Listener& Make(const char* name) {
    Listener& l = t.Create(name).AddComponent<Listener>();
    l.out = &log;
    return l;
  }
  /// Moves the bar into the sensor and out again, one physics step each.
  void EnterAndLeave() {
    other->transform().position(Vector3(0.0f));
    t.Step();
    other->transform().position(Vector3(0.0f, 0.0f, 10.0f));
    t.Step();
  }
  // Builds a new action on each call. Removal still works with it, so actions are matched by
  // listener and method, not by being the same object.
  static CollisionReceiver::TriggerAction Enter(Listener& l) {
    return CollisionReceiver::TriggerAction::Bind<&Listener::Enter>(l);
  }

  // At this frame length one Step gives the single physics step that EnterAndLeave relies on.
  test::TestWorld t{0.02f};
  std::vector<std::string> log;
  CollisionReceiver* receiver = nullptr;
  Listener* a = nullptr;
  Listener* b = nullptr;
  SceneObject* other = nullptr;
};

// Real overlaps reach the trigger events, subscribers in subscription order; nothing
// subscribed, nothing called.
TEST_F(CollisionReceiverTest, TriggerEventsReachSubscribersInOrder) {
  EnterAndLeave();
  EXPECT_TRUE(log.empty());
  // B subscribes before A although A was created first, so a call order taken from creation would
  // show.
  receiver->AddOnTriggerEnterAction(Enter(*b));
  receiver->AddOnTriggerEnterAction(&FreeEnter);
  receiver->AddOnTriggerEnterAction(Enter(*a));
  receiver->AddOnTriggerExitAction(CollisionReceiver::TriggerAction::Bind<&Listener::Exit>(*a));
  EnterAndLeave();
  EXPECT_EQ(log, (std::vector<std::string>{"B:enter Sensor Bar", "free:enter Sensor", "A:enter Sensor Bar",
                                           "A:exit Sensor Bar"}));
}

TEST_F(CollisionReceiverTest, CollisionEventsReachTheirOwnSubscribers) {
  // Enter goes to A and exit to B through different methods, so mixing up the two events would
  // change the log.
  receiver->AddOnCollisionEnterAction(CollisionReceiver::CollisionAction::Bind<&Listener::Hit>(*a));
  receiver->AddOnCollisionExitAction(CollisionReceiver::CollisionAction::Bind<&Listener::Leave>(*b));
  const Collision c{};
  receiver->OnCollisionEnter(c);
  receiver->OnCollisionExit(c);
  EXPECT_EQ(log, (std::vector<std::string>{"A:hit Sensor -", "B:leave Sensor -"}));
}

// Unsubscribing removes the most recently added occurrence; an absent callback changes nothing.
TEST_F(CollisionReceiverTest, UnsubscribeRemovesTheLastOccurrence) {
  struct Case {
    const char* name;
    std::vector<char> subscribe;    ///< 'a' or 'b', in order
    std::vector<char> unsubscribe;
    std::vector<std::string> heard;
  };
  // Subscribing a, b, a and removing a once leaves a, b, heard as A, B. Removing the first
  // occurrence instead would leave b, a and be heard as B, A.
  const Case cases[] = {
      {"last of two", {'a', 'b', 'a'}, {'a'}, {"A", "B"}},
      {"both of two", {'a', 'b', 'a'}, {'a', 'a'}, {"B"}},
      {"absent", {'a'}, {'b'}, {"A"}},
      {"more than there are", {'b'}, {'b', 'b'}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one receiver, so the subscribers left by the case before must go first.
    receiver->onTriggerEnterAction = {};
    for (char who : c.subscribe) receiver->AddOnTriggerEnterAction(Enter(who == 'a' ? *a : *b));
    for (char who : c.unsubscribe) receiver->RemoveOnTriggerEnterAction(Enter(who == 'a' ? *a : *b));
    log.clear();
    EnterAndLeave();
    std::vector<std::string> heard;
    // Listener names are one letter long, so the first character of a line tells who heard the
    // event.
    for (const std::string& line : log) heard.push_back(line.substr(0, 1));
    EXPECT_EQ(heard, c.heard);
  }
}

// A destroyed subscriber is skipped, not called.
TEST_F(CollisionReceiverTest, DestroyedSubscriberIsSkipped) {
  receiver->AddOnTriggerEnterAction(Enter(*a));
  receiver->AddOnTriggerEnterAction(Enter(*b));
  // A is first in the list, so the test also shows that skipping it does not stop the call to B.
  // The pointer a must not be used after this.
  t.world.DestroyImmediate(&a->gameObject());
  EnterAndLeave();
  EXPECT_EQ(log, (std::vector<std::string>{"B:enter Sensor Bar"}));
}

}  // namespace
}  // namespace sg
