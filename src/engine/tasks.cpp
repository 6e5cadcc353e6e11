#include "engine/tasks.h"

#include "base/log.h"
#include "engine/detail/generation.h"
#include "engine/detail/slot_index.h"
#include "engine/engine.h"

namespace engine {
namespace {
constexpr double kTimeEpsilon = 1e-5;  // frame times summed in float drift a little
}

TaskId Tasks::Add(Task task) {
    if (!task.owner.IsNull() && !engine_.IsAlive(task.owner)) {
        base::log::Warning("a timed task was not started: its owner node is already destroyed");
        return {};
    }
    if (!task.action) {
        base::log::Warning("a timed task without an action was ignored");
        return {};
    }
    const uint32_t index =
        detail::TakeSlotIndex(free_, tasks_.size(), [this] { tasks_.emplace_back(); });
    task.generation = detail::NextGeneration();
    task.alive = true;
    task.createdFrame = engine_.clock().frameCount;
    tasks_[index] = std::move(task);
    // Newest first in the owner's list.
    auto [head, first] = owned_.try_emplace(OwnerKey(tasks_[index].owner), index);
    if (!first) {
        tasks_[index].nextOwned = head->second;
        tasks_[head->second].prevOwned = index;
        head->second = index;
    }
    return TaskId{index, tasks_[index].generation};
}

void Tasks::Release(uint32_t index) {
    Task& t = tasks_[index];
    if (t.prevOwned != kNoTask) {
        tasks_[t.prevOwned].nextOwned = t.nextOwned;
    } else if (t.nextOwned != kNoTask) {
        owned_[OwnerKey(t.owner)] = t.nextOwned;
    } else {
        owned_.erase(OwnerKey(t.owner));
    }
    if (t.nextOwned != kNoTask)
        tasks_[t.nextOwned].prevOwned = t.prevOwned;
    t = Task{};
    free_.push_back(index);
}

TaskId Tasks::After(NodeId owner, float seconds, std::function<void()> action) {
    Task t;
    t.kind = Kind::Scaled;
    t.owner = owner;
    t.due = engine_.clock().time + seconds;
    t.action = std::move(action);
    return Add(std::move(t));
}

TaskId Tasks::AfterRealtime(NodeId owner, float seconds, std::function<void()> action) {
    Task t;
    t.kind = Kind::Unscaled;
    t.owner = owner;
    t.due = engine_.clock().unscaledTime + seconds;
    t.action = std::move(action);
    return Add(std::move(t));
}

TaskId Tasks::NextFrame(NodeId owner, std::function<void()> action) {
    Task t;
    t.kind = Kind::Frame;
    t.owner = owner;
    t.action = std::move(action);
    return Add(std::move(t));
}

TaskId Tasks::WaitUntil(NodeId owner, std::function<bool()> ready, std::function<void()> action) {
    if (!ready) {
        base::log::Warning("WaitUntil without a condition was ignored");
        return {};
    }
    Task t;
    t.kind = Kind::Until;
    t.owner = owner;
    t.ready = std::move(ready);
    t.action = std::move(action);
    return Add(std::move(t));
}

TaskId Tasks::WaitFor(NodeId owner, Completion done, std::function<void()> action) {
    if (done.IsNull()) {
        base::log::Warning("WaitFor with a null completion was ignored; use Completion::Make()");
        return {};
    }
    return WaitUntil(
        owner, [done] { return done.IsDone(); }, std::move(action));
}

void Tasks::Cancel(TaskId id) {
    if (id.IsNull() || id.index >= tasks_.size())
        return;
    Task& t = tasks_[id.index];
    if (!t.alive || t.generation != id.generation)
        return;
    Release(id.index);
}

int Tasks::CancelOwned(NodeId owner) {
    int n = 0;
    for (auto it = owned_.find(OwnerKey(owner)); it != owned_.end();
         it = owned_.find(OwnerKey(owner))) {
        Release(it->second);
        ++n;
    }
    return n;
}

bool Tasks::IsPending(TaskId id) const {
    return !id.IsNull() && id.index < tasks_.size() && tasks_[id.index].alive &&
           tasks_[id.index].generation == id.generation;
}

size_t Tasks::PendingCount() const {
    return tasks_.size() - free_.size();
}

void Tasks::Run() {
    const Clock& clock = engine_.clock();
    const size_t count = tasks_.size();
    for (uint32_t i = 0; i < count; ++i) {
        Task& t = tasks_[i];
        if (!t.alive || t.createdFrame >= clock.frameCount)
            continue;
        bool due = false;
        switch (t.kind) {
            case Kind::Scaled:
                due = clock.time + kTimeEpsilon >= t.due;
                break;
            case Kind::Unscaled:
                due = clock.unscaledTime + kTimeEpsilon >= t.due;
                break;
            case Kind::Frame:
                due = true;
                break;
            case Kind::Until:
                due = t.ready();
                break;
        }
        // The condition may have cancelled this very task.
        if (!due || !tasks_[i].alive)
            continue;
        std::function<void()> action = std::move(tasks_[i].action);
        Release(i);
        action();
    }
}

}  // namespace engine
