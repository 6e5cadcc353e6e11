#include "frontend/detail/raster_worker.h"

// The browser build has no threads: the texture cache draws itself there,
// and no worker is made.
#ifndef __EMSCRIPTEN__

#include <algorithm>

namespace frontend::detail {
namespace {
// Drawn ahead and not taken: a background at 720 x 1280 is 3.5 MB, so the
// worker waits for the main thread (one upload a frame) rather than holding
// all of them at once. Pictures asked for now are drawn whatever is waiting.
constexpr size_t kMaxDoneAhead = 4;
}  // namespace

RasterWorker::RasterWorker(const PictureBook& book) : book_(book), thread_([this] { Run(); }) {}

RasterWorker::~RasterWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void RasterWorker::Ask(RasterJob job) {
    {
        std::lock_guard lock(mutex_);
        now_.push_back(std::move(job));
    }
    wake_.notify_all();
}

void RasterWorker::AskAhead(std::vector<std::string> names, float scale) {
    {
        std::lock_guard lock(mutex_);
        ahead_.assign(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
        aheadScale_ = scale;
    }
    wake_.notify_all();
}

std::optional<RasterWorker::Done> RasterWorker::Take(bool sizedOnly) {
    std::optional<Done> out;
    {
        std::lock_guard lock(mutex_);
        auto it =
            std::find_if(done_.begin(), done_.end(), [](const Done& d) { return d.job.key != 0; });
        if (it == done_.end() && !sizedOnly)
            it = done_.begin();
        if (it == done_.end())
            return out;
        out.emplace(std::move(*it));
        done_.erase(it);
    }
    wake_.notify_all();  // room again
    return out;
}

int RasterWorker::Left() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(now_.size() + ahead_.size() + done_.size()) + (drawing_ ? 1 : 0);
}

void RasterWorker::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] {
            return stop_ || !now_.empty() || (!ahead_.empty() && done_.size() < kMaxDoneAhead);
        });
        if (stop_)
            return;
        RasterJob job;
        if (!now_.empty()) {
            job = std::move(now_.front());
            now_.pop_front();
        } else {
            job.name = std::move(ahead_.front());
            job.scale = aheadScale_;
            ahead_.pop_front();
        }
        drawing_ = true;
        lock.unlock();
        auto picture = job.compose ? ComposePicture(book_, job.name, job.width, job.height,
                                                    job.scale, job.tint, job.cornerX, job.cornerY)
                                   : PreparePicture(book_, job.name, job.width, job.height,
                                                    job.scale, job.tint);
        lock.lock();
        drawing_ = false;
        done_.push_back(Done{std::move(job), std::move(picture)});
    }
}

}  // namespace frontend::detail

#else
namespace frontend::detail {
// Never made there (base::kHasThreads is false): these only link.
RasterWorker::RasterWorker(const PictureBook& book) : book_(book) {}
RasterWorker::~RasterWorker() = default;
void RasterWorker::Ask(RasterJob) {}
void RasterWorker::AskAhead(std::vector<std::string>, float) {}
std::optional<RasterWorker::Done> RasterWorker::Take(bool) {
    return std::nullopt;
}
int RasterWorker::Left() const {
    return 0;
}
}  // namespace frontend::detail
#endif  // __EMSCRIPTEN__
