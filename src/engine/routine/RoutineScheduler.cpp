/*
 * Keeps started routines in a map by id and runs their steps only in Resume, which Start and both
 * wake passes call. A pass asks a wake test about each waiting routine and resumes those that
 * pass. Finish alone destroys frames; a stop during a step just sets a mark, which Resume acts on
 * once the step returns.
 */
#include "engine/routine/RoutineScheduler.h"

namespace sg {

// The map holds bare coroutine handles, so erasing entries alone would leak the frames.
RoutineScheduler::~RoutineScheduler() { StopAll(); }

RoutineHandle RoutineScheduler::Start(Routine routine, const Object* owner) {
  auto handle = routine.Release();
  if (!handle) return {};
  const std::uint64_t id = _nextId++;
  handle.promise().scheduler = this;
  auto entry = std::make_unique<Entry>();
  entry->handle = handle;
  entry->owner = owner;
  _entries.emplace(id, std::move(entry));
  // The entry must be in the map by now, since Resume looks it up. If the first step runs to the
  // end, the returned id already names nothing.
  Resume(id);
  return {id};
}

void RoutineScheduler::Stop(RoutineHandle h) {
  auto it = _entries.find(h.id);
  if (it == _entries.end()) return;
  it->second->stopped = true;
  if (!it->second->running) Finish(h.id);
}

void RoutineScheduler::StopAllOwnedBy(const Object* owner) {
  std::vector<std::uint64_t> ids;
  // Ids are collected first because Stop can erase entries, which would break this iteration.
  for (const auto& [id, e] : _entries)
    if (e->owner == owner) ids.push_back(id);
  for (std::uint64_t id : ids) Stop({id});
}

void RoutineScheduler::StopAll() {
  std::vector<std::uint64_t> ids;
  for (const auto& [id, e] : _entries) ids.push_back(id);
  for (std::uint64_t id : ids) Stop({id});
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
  auto it = _entries.find(h.id);
  return it != _entries.end() && !it->second->stopped;
}

void RoutineScheduler::Resume(std::uint64_t id) {
  auto it = _entries.find(id);
  if (it == _entries.end()) return;
  Entry& e = *it->second;  // entries are heap nodes: stable while others start or stop
  e.handle.promise().wait = RoutineWait::None;
  e.running = true;
  e.handle.resume();
  e.running = false;
  if (e.stopped || e.handle.done()) Finish(id);
}

void RoutineScheduler::Finish(std::uint64_t id) {
  auto it = _entries.find(id);
  if (it == _entries.end()) return;
  auto handle = it->second->handle;
  _entries.erase(it);
  handle.destroy();  // may run destructors that stop other routines: the entry is gone already
}

bool RoutineScheduler::WakesAfterStep(const Routine::promise_type& p) const {
  return p.wait == RoutineWait::FixedUpdate && physicsStep >= p.resumeAfterStep;
}

bool RoutineScheduler::WakesThisFrame(const Routine::promise_type& p) const {
  if (p.suspendFrame >= frame) return false;  // suspended in this frame: not before the next
  switch (p.wait) {
    case RoutineWait::NextFrame:
      return true;
    case RoutineWait::Seconds:
      return time >= p.resumeAt;
    case RoutineWait::Custom:
      return !p.custom->keepWaiting();
    case RoutineWait::Routine:
      // A handle that names no entry counts as ended.
      return !IsRunning(p.awaited);
    default:
      return false;
  }
}

void RoutineScheduler::ResumeWhere(Wake wake) {
  // Routines started during this pass wait for the next one.
  _snapshot.clear();
  for (const auto& [id, e] : _entries) _snapshot.push_back(id);
  const std::vector<std::uint64_t> ids = _snapshot;
  // Ids ascend, so a routine awaiting an earlier-started one can wake in the same pass that ends
  // it. Each is looked up again, as an earlier step may have removed it.
  for (std::uint64_t id : ids) {
    auto it = _entries.find(id);
    if (it == _entries.end() || it->second->stopped || it->second->running) continue;
    if ((this->*wake)(it->second->handle.promise())) Resume(id);
  }
}

void RoutineScheduler::ResumeAfterPhysicsStep() { ResumeWhere(&RoutineScheduler::WakesAfterStep); }
void RoutineScheduler::ResumeFrameWaits() { ResumeWhere(&RoutineScheduler::WakesThisFrame); }

}  // namespace sg
