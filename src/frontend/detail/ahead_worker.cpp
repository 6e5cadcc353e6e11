#include "frontend/detail/ahead_worker.h"

// The browser build has no threads: the texture cache draws ahead itself
// there, and no thread is started.
#ifndef __EMSCRIPTEN__

namespace frontend::detail {
namespace {
// Drawn and not taken: a background at 720 x 1280 is 3.5 MB, so the worker
// waits for the main thread rather than holding all of them at once.
constexpr size_t kMaxDone = 4;
}  // namespace

AheadWorker::AheadWorker(const PictureBook& book) : book_(book), thread_([this] { Run(); }) {}

AheadWorker::~AheadWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void AheadWorker::Ask(std::vector<std::string> names, float scale) {
    {
        std::lock_guard lock(mutex_);
        todo_.assign(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
        scale_ = scale;
    }
    wake_.notify_all();
}

std::optional<AheadWorker::Done> AheadWorker::Take() {
    std::optional<Done> out;
    {
        std::lock_guard lock(mutex_);
        if (done_.empty())
            return out;
        out.emplace(std::move(done_.front()));
        done_.pop_front();
    }
    wake_.notify_all();  // room again
    return out;
}

int AheadWorker::Left() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(todo_.size() + done_.size()) + (drawing_ ? 1 : 0);
}

void AheadWorker::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || (!todo_.empty() && done_.size() < kMaxDone); });
        if (stop_)
            return;
        std::string name = std::move(todo_.front());
        todo_.pop_front();
        const float scale = scale_;
        drawing_ = true;
        lock.unlock();
        auto picture = PreparePicture(book_, name, 0, 0, scale, 0xFFFFFFFFu);
        lock.lock();
        drawing_ = false;
        done_.push_back(Done{std::move(name), scale, std::move(picture)});
    }
}

}  // namespace frontend::detail

#else
namespace frontend::detail {
// Never started there (base::kHasThreads is false): these only link.
AheadWorker::AheadWorker(const PictureBook& book) : book_(book) {}
AheadWorker::~AheadWorker() = default;
void AheadWorker::Ask(std::vector<std::string>, float) {}
std::optional<AheadWorker::Done> AheadWorker::Take() { return std::nullopt; }
int AheadWorker::Left() const { return 0; }
}  // namespace frontend::detail
#endif  // __EMSCRIPTEN__
