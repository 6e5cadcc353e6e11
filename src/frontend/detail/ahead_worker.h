#pragma once
// Draws the pictures a texture cache wants ahead on a thread of its own, so a
// frame on the main thread only uploads them (librsvg takes milliseconds a
// picture). The book is only read; it must outlive the worker.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frontend/detail/prepared_picture.h"

namespace frontend::detail {

class AheadWorker {
  public:
    struct Done {
        std::string name;
        float scale = 0;  // the scale it was asked at: older ones are dropped
        base::Result<PreparedPicture> picture;
    };

    explicit AheadWorker(const PictureBook& book);
    ~AheadWorker();  // stops and joins; what is drawn and not taken goes
    AheadWorker(const AheadWorker&) = delete;
    AheadWorker& operator=(const AheadWorker&) = delete;

    // Replaces what is left to draw with `names` at `scale`.
    void Ask(std::vector<std::string> names, float scale);
    // The next picture drawn, if one is ready (never waits).
    std::optional<Done> Take();
    // Names asked and not yet taken (drawing or drawn).
    int Left() const;

  private:
    void Run();

    const PictureBook& book_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> todo_;
    float scale_ = 1.0f;
    std::deque<Done> done_;
    bool drawing_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: started once the rest is set
};

}  // namespace frontend::detail
