#pragma once
// Appending to the outbox without the main thread ever waiting on disk.
// Desktop: a writer thread that commits everything queued since its last
// commit in one transaction (group commit). A build without threads writes
// through a synchronous writer instead.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/outbox.h"

namespace platform {

class IOutboxWriter {
  public:
    virtual ~IOutboxWriter() = default;
    // Takes the row; it is durable once the writer has committed it.
    virtual void Append(OutboxRow row) = 0;
    // Returns once every row appended before the call is committed.
    virtual void Flush() = 0;
};

class ThreadedOutboxWriter final : public IOutboxWriter {
  public:
    // `onCommitted` runs on the writer thread after each commit (the uploader's wake-up).
    explicit ThreadedOutboxWriter(std::shared_ptr<Outbox> outbox,
                                  std::function<void()> onCommitted = {});
    ~ThreadedOutboxWriter() override;  // commits what is queued, then stops

    void Append(OutboxRow row) override;
    void Flush() override;
    // Rows committed since the start (benchmarks).
    uint64_t Committed() const;

  private:
    void Run();

    std::shared_ptr<Outbox> outbox_;
    std::function<void()> onCommitted_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<OutboxRow> queue_;
    uint64_t appended_ = 0;
    uint64_t committed_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

// Writes on the caller's thread (builds without threads, and the tools).
class DirectOutboxWriter final : public IOutboxWriter {
  public:
    explicit DirectOutboxWriter(std::shared_ptr<Outbox> outbox) : outbox_(std::move(outbox)) {}
    void Append(OutboxRow row) override;
    void Flush() override {}

  private:
    std::shared_ptr<Outbox> outbox_;
};

}  // namespace platform
