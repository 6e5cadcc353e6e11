#pragma once
// An HTTP server on 127.0.0.1 with an ephemeral port, in the test's process,
// recording every request. Header-only: only suites that link the platform
// module (which brings cpp-httplib) include it.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

struct RecordedRequest {
    std::string method;
    std::string path;  // without the query
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;
    std::string body;
};

class LocalHttpServer {
  public:
    // Answers every request through `handler` (default: 204 No Content).
    using Handler = std::function<void(const RecordedRequest&, httplib::Response&)>;

    explicit LocalHttpServer(Handler handler = {}) : handler_(std::move(handler)) {
        auto any = [this](const httplib::Request& req, httplib::Response& res) {
            RecordedRequest r;
            r.method = req.method;
            r.path = req.path;
            for (const auto& [k, v] : req.params)
                r.query[k] = v;
            for (const auto& [k, v] : req.headers)
                r.headers[k] = v;
            r.body = req.body;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(r);
            }
            changed_.notify_all();
            res.status = 204;
            if (handler_)
                handler_(r, res);
        };
        server_.Post(".*", any);
        server_.Get(".*", any);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // The socket already listens; connections wait in its backlog until then.
        for (int i = 0; i < 5000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalHttpServer() {
        closing_ = true;  // ends every Hold, so stopping does not wait on one
        server_.stop();
        thread_.join();
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    std::vector<RecordedRequest> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Waits (at most `seconds`) until `n` requests have arrived.
    bool WaitForRequests(size_t n, double seconds = 10) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                                 [&] { return requests_.size() >= n; });
    }

    // For handlers that stand for a slow endpoint: keeps the answer back for
    // `seconds`, or until Release() or the server's end.
    void Hold(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 100) && !released_ && !closing_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    void Release() { released_ = true; }

  private:
    std::atomic<bool> released_{false};
    std::atomic<bool> closing_{false};
    Handler handler_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace test_support
