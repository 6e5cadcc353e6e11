// The browser's HTTP client: emscripten_fetch. The interface blocks and the
// page has one thread, so a request is a synchronous fetch (an XHR in the
// page): the frame waits for it. The game sends nothing unless an endpoint
// is configured (none is by default), and the callers already treat a request
// as slow; an asynchronous form needs the callers to poll, left for later.
#include <emscripten/fetch.h>

#include <atomic>
#include <cctype>
#include <cstring>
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

class FetchClient final : public IHttpClient {
  public:
    explicit FetchClient(const HttpClientDef& def) : def_(def) {}

    base::Result<HttpResponse> Send(const HttpRequest& request) override {
        if (request.cancel && request.cancel->Tripped())
            return base::MakeError(kAbandoned);
        if (auto url = SplitUrl(request.url); !url)
            return base::MakeError(url.error());
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strncpy(attr.requestMethod, request.method.c_str(), sizeof attr.requestMethod - 1);
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS |
                          EMSCRIPTEN_FETCH_REPLACE;
        // The page's synchronous requests take no timeout; the browser's own applies.
        std::vector<std::string> strings;
        for (const auto& [k, v] : request.headers) {
            strings.push_back(k);
            strings.push_back(v);
        }
        if (!request.body.empty()) {
            strings.push_back("Content-Type");
            strings.push_back(request.contentType);
        }
        std::vector<const char*> headers;
        for (const std::string& s : strings)
            headers.push_back(s.c_str());
        headers.push_back(nullptr);
        attr.requestHeaders = headers.data();
        if (!request.body.empty()) {
            attr.requestData = request.body.data();
            attr.requestDataSize = request.body.size();
        }
        const uint64_t generation = g_abandonGeneration.load();
        emscripten_fetch_t* f = emscripten_fetch(&attr, request.url.c_str());
        if (!f)
            return base::MakeError("the browser refused the request");
        if (generation != g_abandonGeneration.load()) {
            emscripten_fetch_close(f);
            return base::MakeError(kAbandoned);
        }
        if (f->status == 0) {
            emscripten_fetch_close(f);
            return base::MakeError("no answer (offline, refused or blocked by the browser)");
        }
        HttpResponse res;
        res.status = f->status;
        res.headers = ParseHeaders(f);
        if (f->numBytes > def_.bodyCapBytes) {
            emscripten_fetch_close(f);
            if (request.oversizedBodyIsError)
                return base::MakeError("the answer is longer than the body cap");
            res.bodyTooLong = true;
            return res;
        }
        res.body.assign(f->data, static_cast<size_t>(f->numBytes));
        emscripten_fetch_close(f);
        return res;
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
