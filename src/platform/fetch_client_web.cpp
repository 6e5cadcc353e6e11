// The browser's HTTP client: emscripten_fetch, asynchronous. Start returns at
// once; the answer comes through the fetch's callbacks, which the page runs
// on its one thread between frames, so no frame waits on the network. The
// callers poll for it (the uploader's steps) or hand it on through the
// dispatcher (remote config, the location check).
#include <emscripten/fetch.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/http_client.h"

namespace platform {
namespace {

std::atomic<uint64_t> g_abandonGeneration{0};

std::map<std::string, std::string> ParseHeaders(emscripten_fetch_t* f) {
    std::map<std::string, std::string> out;
    const size_t n = emscripten_fetch_get_response_headers_length(f);
    std::string raw(n + 1, '\0');
    emscripten_fetch_get_response_headers(f, raw.data(), raw.size());
    size_t at = 0;
    while (at < n) {
        size_t end = raw.find("\r\n", at);
        if (end == std::string::npos)
            end = n;
        const std::string line = raw.substr(at, end - at);
        at = end + 2;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ')
            ++v;
        out[name] = line.substr(v);
    }
    return out;
}

// One request on its way: what the browser's fetch reads until it ends,
// and who wants the answer.
struct InFlight {
    IHttpClient::Done done;
    std::shared_ptr<const HttpCancel> cancel;
    uint64_t generation = 0;
    size_t bodyCap = 0;
    bool oversizedBodyIsError = true;
    std::string method;
    std::string body;
    std::vector<std::string> strings;
    std::vector<const char*> headers;
};

base::Result<HttpResponse> Read(emscripten_fetch_t* f, const InFlight& req) {
    if (f->status == 0)
        return base::MakeError("no answer (offline, timed out, refused or blocked by the browser)");
    HttpResponse res;
    res.status = f->status;
    res.headers = ParseHeaders(f);
    if (f->numBytes > req.bodyCap) {
        if (req.oversizedBodyIsError)
            return base::MakeError("the answer is longer than the body cap");
        res.bodyTooLong = true;
        return res;
    }
    res.body.assign(f->data, static_cast<size_t>(f->numBytes));
    return res;
}

// The fetch's end, a success or not (any HTTP status is an answer): on the
// main thread, from the page's event loop, between two frames.
void Ended(emscripten_fetch_t* f) {
    std::unique_ptr<InFlight> req(static_cast<InFlight*>(f->userData));
    const bool abandoned = (req->cancel && req->cancel->Tripped()) ||
                           req->generation != g_abandonGeneration.load();
    base::Result<HttpResponse> res =
        abandoned ? base::Result<HttpResponse>(base::MakeError(kAbandoned)) : Read(f, *req);
    emscripten_fetch_close(f);
    req->done(std::move(res));
}

class FetchClient final : public IHttpClient {
  public:
    explicit FetchClient(const HttpClientDef& def) : def_(def) {}

    // The page has one thread and must not wait: Start is the browser's way.
    base::Result<HttpResponse> Send(const HttpRequest&) override {
        return base::MakeError("the browser's requests answer later: use Start");
    }

    void Start(const HttpRequest& request, Done done) override {
        if (request.cancel && request.cancel->Tripped())
            return done(base::MakeError(kAbandoned));
        if (auto url = SplitUrl(request.url); !url)
            return done(base::MakeError(url.error()));
        auto req = std::make_unique<InFlight>();
        req->done = std::move(done);
        req->cancel = request.cancel;
        req->generation = g_abandonGeneration.load();
        req->bodyCap = def_.bodyCapBytes;
        req->oversizedBodyIsError = request.oversizedBodyIsError;
        req->body = request.body;
        for (const auto& [k, v] : request.headers) {
            req->strings.push_back(k);
            req->strings.push_back(v);
        }
        if (!request.body.empty()) {
            req->strings.push_back("Content-Type");
            req->strings.push_back(request.contentType);
        }
        for (const std::string& s : req->strings)
            req->headers.push_back(s.c_str());
        req->headers.push_back(nullptr);

        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strncpy(attr.requestMethod, request.method.c_str(), sizeof attr.requestMethod - 1);
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
        // The whole request is bounded, as the desktop's deadline does.
        const double seconds = def_.deadlineSeconds > 0
                                   ? def_.deadlineSeconds
                                   : def_.connectTimeoutSeconds + def_.readTimeoutSeconds;
        attr.timeoutMSecs = static_cast<unsigned long>(std::max(1.0, seconds * 1000.0));
        attr.requestHeaders = req->headers.data();
        if (!req->body.empty()) {
            attr.requestData = req->body.data();
            attr.requestDataSize = req->body.size();
        }
        attr.onsuccess = Ended;
        attr.onerror = Ended;
        attr.userData = req.get();
        InFlight* owned = req.release();  // Ended takes it back
        if (emscripten_fetch(&attr, request.url.c_str()) == nullptr) {
            std::unique_ptr<InFlight> back(owned);
            back->done(base::MakeError("the browser refused the request"));
        }
    }

  private:
    HttpClientDef def_;
};

}  // namespace

std::unique_ptr<IHttpClient> MakeHttpClient(const HttpClientDef& def) {
    return std::make_unique<FetchClient>(def);
}

std::unique_ptr<IHttpClient> MakeHttplibClient(const HttpClientDef& def) {
    return MakeHttpClient(def);  // no cpp-httplib in the browser
}

void AbandonRequestsInFlight() {
    g_abandonGeneration.fetch_add(1);
}

}  // namespace platform
