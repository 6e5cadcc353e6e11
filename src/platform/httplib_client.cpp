#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/http_client.h"
#include "platform/reachability.h"

namespace platform {

namespace {

[[maybe_unused]] constexpr const char* kCaBundle = "/etc/ssl/certs/ca-certificates.crt";

std::string FormatSeconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", s);
    return buf;
}

// Requests in flight when the app began to close carry an older number.
std::atomic<uint64_t> g_abandonGeneration{0};

// One request, run on a thread of its own so that its caller can stop
// waiting: a connect or a read blocks in the socket, and only closing the
// socket ends it. Everything the thread touches lives here, shared, so an
// abandoned request may outlive its caller.
struct Job {
    HttpClientDef def;
    httplib::Client client;
    httplib::Request req;
    bool oversizedBodyIsError = true;

    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool reachedServer = false;  // an answer began, whatever became of it
    std::optional<base::Result<HttpResponse>> result;

    Job(const HttpClientDef& d, const std::string& origin) : def(d), client(origin) {}

    void Run() {
        std::string body;
        bool overCap = false;
        const size_t cap = def.bodyCapBytes;
        req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
            if (body.size() + n > cap) {
                overCap = true;
                return false;
            }
            body.append(data, n);
            return true;
        };
        httplib::Response res;
        httplib::Error err = httplib::Error::Success;
        const bool sent = client.send(req, res, err);
        base::Result<HttpResponse> out = Finish(sent, err, res, std::move(body), overCap);
        {
            std::lock_guard lock(mutex);
            result = std::move(out);
            reachedServer = sent || overCap;
            done = true;
        }
        cv.notify_all();
    }

    base::Result<HttpResponse> Finish(bool sent, httplib::Error err, httplib::Response& res,
                                      std::string body, bool overCap) {
        const size_t cap = def.bodyCapBytes;
        const std::string tooLong = "the answer is longer than " + std::to_string(cap) + " bytes";
        // Stopping at the cap ends the transfer, so an answer cut there has
        // its status and headers but counts as "not sent" for the library.
        if (!sent && !overCap)
            return base::MakeError("HTTP request failed: " + httplib::to_string(err));
        if (overCap && (oversizedBodyIsError || res.status == 0))
            return base::MakeError(tooLong);
        HttpResponse out;
        out.status = res.status;
        for (const auto& [k, v] : res.headers) {
            std::string lower = k;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            out.headers[lower] = v;
        }
        out.body = body.empty() ? std::move(res.body) : std::move(body);
        if (overCap || out.body.size() > cap) {
            if (oversizedBodyIsError)
                return base::MakeError(tooLong);
            out.body.clear();
            out.bodyTooLong = true;
        }
        return out;
    }
};

class HttplibClient final : public IHttpClient {
  public:
    explicit HttplibClient(const HttpClientDef& def) : def_(def) {}

    base::Result<HttpResponse> Send(const HttpRequest& request) override {
        const uint64_t generation = g_abandonGeneration.load();
        auto abandoned = [&] {
            return g_abandonGeneration.load() != generation ||
                   (request.cancel && request.cancel->Tripped());
        };
        if (abandoned())
            return base::MakeError(kAbandoned);
        auto parts = SplitUrl(request.url);
        if (!parts)
            return base::MakeError(parts.error());
        auto job = std::make_shared<Job>(def_, parts->origin);
        httplib::Client& client = job->client;
        if (!client.is_valid())
            return base::MakeError("the HTTP client cannot use " + parts->origin);
        auto seconds = [](double s) {
            return std::chrono::microseconds(static_cast<int64_t>(s * 1e6));
        };
        client.set_connection_timeout(seconds(def_.connectTimeoutSeconds));
        client.set_read_timeout(seconds(def_.readTimeoutSeconds));
        client.set_write_timeout(seconds(def_.readTimeoutSeconds));
        client.set_keep_alive(false);
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
        // Peers are always checked, against the system's certificate bundle.
        client.enable_server_certificate_verification(true);
        if (std::filesystem::exists(kCaBundle))
            client.set_ca_cert_path(kCaBundle);
#endif
        httplib::Request& req = job->req;
        req.method = request.method;
        req.path = parts->pathAndQuery;
        for (const auto& [k, v] : request.headers)
            req.headers.emplace(k, v);
        if (!request.body.empty() || request.method == "POST") {
            req.body = request.body;
            req.headers.emplace("Content-Type", request.contentType);
        }
        job->oversizedBodyIsError = request.oversizedBodyIsError;

        const double deadline = def_.deadlineSeconds > 0
                                    ? def_.deadlineSeconds
                                    : def_.connectTimeoutSeconds + def_.readTimeoutSeconds;
        const auto until = std::chrono::steady_clock::now() + seconds(deadline);
        std::thread worker([job] { job->Run(); });
        std::unique_lock lock(job->mutex);
        // Woken by the answer; looks at the cancel switches and the deadline
        // every few milliseconds (the switches have no way to wake this wait).
        bool late = false;
        while (!job->done && !abandoned() && !(late = std::chrono::steady_clock::now() >= until))
            job->cv.wait_for(lock, std::chrono::milliseconds(10));
        if (!job->done) {
            lock.unlock();
            // Ends a read at once; a connect in progress runs out its own
            // timeout on the worker, which nobody waits for.
            job->client.stop();
            worker.detach();
            if (!late)
                return base::MakeError(kAbandoned);
            // Counts as no answer, as a timeout does.
            ReportReachability(false);
            return base::MakeError("HTTP request failed: no whole answer within " +
                                   FormatSeconds(deadline) + " s (the deadline)");
        }
        base::Result<HttpResponse> out = std::move(*job->result);
        const bool reached = job->reachedServer;
        lock.unlock();
        worker.join();
        ReportReachability(reached);
        return out;
    }

  private:
    HttpClientDef def_;
};

}  // namespace

std::unique_ptr<IHttpClient> MakeHttplibClient(const HttpClientDef& def) {
    return std::make_unique<HttplibClient>(def);
}

std::unique_ptr<IHttpClient> MakeHttpClient(const HttpClientDef& def) {
    return MakeHttplibClient(def);
}

void AbandonRequestsInFlight() {
    g_abandonGeneration.fetch_add(1);
}

}  // namespace platform
