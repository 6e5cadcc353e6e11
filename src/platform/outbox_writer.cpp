/*
 * Moves outbox rows to the database, either on a thread of its own or directly on the caller's.
 * The threaded writer queues rows under mutex_, and Run takes the whole queue at once and commits
 * it as one batch. Two counters, appended_ and committed_, let Flush know when the rows queued
 * before it are done.
 */
#include "platform/outbox_writer.h"

#include "base/log.h"

namespace platform {

ThreadedOutboxWriter::ThreadedOutboxWriter(std::shared_ptr<Outbox> outbox,
                                           std::function<void()> onCommitted)
    : outbox_(std::move(outbox)), onCommitted_(std::move(onCommitted)) {
    queue_.reserve(256);
    thread_ = std::thread([this] { Run(); });
}

ThreadedOutboxWriter::~ThreadedOutboxWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // Run leaves only when the queue is empty, so rows still queued are handed to the outbox
    // before join returns.
    wake_.notify_one();
    thread_.join();
}

void ThreadedOutboxWriter::Append(OutboxRow row) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(row));
        ++appended_;
    }
    wake_.notify_one();
}

void ThreadedOutboxWriter::Flush() {
    std::unique_lock lock(mutex_);
    // Fixed at entry, so rows that other threads add later do not prolong the wait.
    const uint64_t target = appended_;
    done_.wait(lock, [&] { return committed_ >= target; });
}

uint64_t ThreadedOutboxWriter::Committed() const {
    std::lock_guard lock(mutex_);
    return committed_;
}

void ThreadedOutboxWriter::Run() {
    std::vector<OutboxRow> batch;
    batch.reserve(256);
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (queue_.empty() && stop_)
                return;
            // Swapping keeps the lock short and lets both vectors reuse their storage.
            batch.swap(queue_);
        }
        // Everything queued while the last commit ran goes in this one.
        if (auto ok = outbox_->Append(batch); !ok)
            base::log::Error("{} ({} rows not kept)", ok.error(), batch.size());
        const size_t n = batch.size();
        batch.clear();
        {
            std::lock_guard lock(mutex_);
            // A failed batch counts too; otherwise Flush would wait for it forever.
            committed_ += n;
        }
        done_.notify_all();
        if (onCommitted_)
            onCommitted_();
    }
}

void DirectOutboxWriter::Append(OutboxRow row) {
    std::vector<OutboxRow> rows;
    rows.push_back(std::move(row));
    if (auto ok = outbox_->Append(rows); !ok)
        base::log::Error("{}", ok.error());
}

}  // namespace platform
