#pragma once
// Timed tasks, the stand-in for coroutines: run an action after game seconds,
// real seconds, the next frame, or once an outside operation has completed.
// Every task has an owner node; destroying the owner cancels it.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/clock.h"
#include "engine/node.h"

namespace engine {

// Completed by whoever runs the outside operation (on the main thread; other
// threads post through the core dispatcher first).
class Completion {
  public:
    static Completion Make() { return Completion(std::make_shared<bool>(false)); }
    Completion() = default;
    void Complete() const {
        if (state_)
            *state_ = true;
    }
    bool IsDone() const { return state_ && *state_; }
    bool IsNull() const { return state_ == nullptr; }

  private:
    explicit Completion(std::shared_ptr<bool> s) : state_(std::move(s)) {}
    std::shared_ptr<bool> state_;
};

struct TaskId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsNull() const { return generation == 0; }
    bool operator==(const TaskId&) const = default;
};

class Engine;

class Tasks {
  public:
    explicit Tasks(Engine& engine) : engine_(engine) {}

    // Runs after `seconds` of game time (never in the frame it was asked in).
    TaskId After(NodeId owner, float seconds, std::function<void()> action);
    TaskId AfterRealtime(NodeId owner, float seconds, std::function<void()> action);
    TaskId NextFrame(NodeId owner, std::function<void()> action);
    // Checked once per frame from the next frame on.
    TaskId WaitUntil(NodeId owner, std::function<bool()> ready, std::function<void()> action);
    TaskId WaitFor(NodeId owner, Completion done, std::function<void()> action);

    void Cancel(TaskId id);
    int CancelOwned(NodeId owner);
    bool IsPending(TaskId id) const;
    size_t PendingCount() const;

    // Called by the engine once per frame, after the updates.
    void Run();

  private:
    enum class Kind { Scaled, Unscaled, Frame, Until };
    static constexpr uint32_t kNoTask = UINT32_MAX;
    struct Task {
        uint32_t generation = 0;
        bool alive = false;
        Kind kind = Kind::Frame;
        NodeId owner;
        double due = 0.0;
        uint64_t createdFrame = 0;
        std::function<bool()> ready;
        std::function<void()> action;
        // The owner's other tasks (a list through the slots, head in owned_).
        uint32_t prevOwned = kNoTask, nextOwned = kNoTask;
    };
    TaskId Add(Task task);
    // Frees slot `index`: out of its owner's list, back to the free slots.
    void Release(uint32_t index);
    static uint64_t OwnerKey(NodeId owner) {
        return (static_cast<uint64_t>(owner.index) << 32) | owner.generation;
    }

    Engine& engine_;
    std::deque<Task> tasks_;  // stable references while an action adds tasks
    std::vector<uint32_t> free_;
    // Owner -> its newest task: CancelOwned visits only that owner's tasks
    // (a scan of every slot made tap + rebuild without frames quadratic).
    std::unordered_map<uint64_t, uint32_t> owned_;
};

}  // namespace engine
