#pragma once
// Draws the texture cache's pictures on a thread of its own, so a frame on
// the main thread only uploads them (librsvg takes milliseconds a picture, a
// scene background more): first the pictures wanted at an exact size now
// (drawn scaled meanwhile), then those drawn ahead of their first use. The
// book is only read; it must outlive the worker. Not in the browser build
// (no threads there): the cache draws on the main thread instead.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frontend/detail/prepared_picture.h"

namespace frontend::detail {

struct RasterJob {
    uint64_t key = 0;  // the cache's key of a sized picture (0: at its own size)
    std::string name;
    int width = 0;  // pixels; 0: at `scale` pixels a unit
    int height = 0;
    float scale = 1;  // the cache's pixel scale when asked: older ones are dropped
    uint32_t tint = 0xFFFFFFFFu;
    int cornerX = 0;  // composed from its own picture with these corners
    int cornerY = 0;
    bool compose = false;
};

class RasterWorker {
  public:
    struct Done {
        RasterJob job;
        base::Result<PreparedPicture> picture;
    };

    explicit RasterWorker(const PictureBook& book);
    ~RasterWorker();  // stops and joins; what is drawn and not taken goes
    RasterWorker(const RasterWorker&) = delete;
    RasterWorker& operator=(const RasterWorker&) = delete;

    // Drawn before anything asked ahead.
    void Ask(RasterJob job);
    // Replaces what is left to draw ahead with `names` at their own size.
    void AskAhead(std::vector<std::string> names, float scale);
    // The next picture drawn, if one is ready (never waits): those asked at
    // a size before those drawn ahead; with `sizedOnly`, only those.
    std::optional<Done> Take(bool sizedOnly = false);
    // Jobs asked and not yet taken (drawing or drawn).
    int Left() const;

  private:
    void Run();

    const PictureBook& book_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<RasterJob> now_;
    std::deque<std::string> ahead_;
    float aheadScale_ = 1.0f;
    std::deque<Done> done_;
    bool drawing_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: started once the rest is set
};

}  // namespace frontend::detail
