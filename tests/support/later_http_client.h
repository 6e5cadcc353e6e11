#pragma once
// An HTTP client that answers later, as the browser's does: a request started
// goes at once (through cpp-httplib), its answer waits until the test lets it
// through with Release (on the test's thread). A request whose owner tripped its cancel meanwhile is
// answered kAbandoned, as the browser's client answers it.
#include <mutex>
#include <utility>
#include <vector>

#include "platform/http_client.h"

namespace test_support {

class LaterHttpClient final : public platform::IHttpClient {
  public:
    base::Result<platform::HttpResponse> Send(const platform::HttpRequest& r) override {
        return inner_->Send(r);
    }
    void Start(const platform::HttpRequest& r, Done done) override {
        Held h{inner_->Send(r), r.cancel, std::move(done)};
        std::lock_guard lock(mutex_);
        held_.push_back(std::move(h));
    }
    // Hands every held answer to its caller; returns how many.
    size_t Release() {
        std::vector<Held> held;
        {
            std::lock_guard lock(mutex_);
            held.swap(held_);
        }
        for (Held& h : held) {
            if (h.cancel && h.cancel->Tripped())
                h.done(base::MakeError(platform::kAbandoned));
            else
                h.done(h.answer);
        }
        return held.size();
    }
    size_t held() {
        std::lock_guard lock(mutex_);
        return held_.size();
    }

  private:
    struct Held {
        base::Result<platform::HttpResponse> answer;
        std::shared_ptr<const platform::HttpCancel> cancel;
        Done done;
    };
    std::shared_ptr<platform::IHttpClient> inner_ = platform::MakeHttplibClient();
    std::mutex mutex_;  // a worker may start a request (the desktop's remote config)
    std::vector<Held> held_;
};

}  // namespace test_support
