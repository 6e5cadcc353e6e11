#pragma once
// The one small HTTP interface every network call of the game goes through.
// Desktop: cpp-httplib (MakeHttplibClient); a web build supplies the browser's
// fetch. Send blocks the calling thread, so only worker threads call it;
// Start hands the answer to a callback, which the browser's client calls
// later from the page's event loop (the page has one thread and must not wait).
// A request can be abandoned (its owner is going away, the app is closing):
// the call then returns at once and the request is left to end on its own.
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/result.h"

namespace platform {

// Tripped by its owner when it stops: every request given it returns at once
// as abandoned, and so does every later one.
class HttpCancel {
  public:
    void Trip() { tripped_.store(true); }
    bool Tripped() const { return tripped_.load(); }

  private:
    std::atomic<bool> tripped_{false};
};

struct HttpRequest {
    std::string method = "POST";
    std::string url;  // "http://host:port/path?query" (https where the build supports it)
    std::map<std::string, std::string> headers;
    std::string body;
    std::string contentType = "application/json";
    // An answer longer than the body cap is an error; false for callers that
    // act on the status alone: the response then comes without its body,
    // `bodyTooLong` set.
    bool oversizedBodyIsError = true;
    std::shared_ptr<const HttpCancel> cancel;  // null: abandoned only with the app's quit
};

struct HttpResponse {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    bool bodyTooLong = false;  // over the cap and dropped (oversizedBodyIsError false)

    bool Ok() const { return status >= 200 && status < 300; }
    std::string Header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct HttpClientDef {
    double connectTimeoutSeconds = 5.0;
    double readTimeoutSeconds = 10.0;
    // The whole request, from the connect to the last byte: a timeout per read
    // is no bound on an endpoint that drips a byte a second. 0 or less: the
    // connect and read timeouts added.
    double deadlineSeconds = 0;
    // Answers longer than this are refused (an error, the body is not kept).
    size_t bodyCapBytes = 256 * 1024;
};

class IHttpClient {
  public:
    virtual ~IHttpClient() = default;
    // A transport failure (no connection, timeout, deadline, body over the cap) is an
    // error; any HTTP status is a response. An abandoned request is the error
    // kAbandoned (IsAbandoned).
    virtual base::Result<HttpResponse> Send(const HttpRequest& request) = 0;

    // The request started; `done` is called once with what Send would return.
    // A blocking client calls it before Start returns, on the caller's thread;
    // the browser's calls it on the main thread between frames. An abandoned
    // request's answer is kAbandoned: its owner may be gone, touch nothing.
    using Done = std::function<void(base::Result<HttpResponse>)>;
    virtual void Start(const HttpRequest& request, Done done) { done(Send(request)); }
};

inline constexpr const char* kAbandoned = "the request was abandoned";
inline bool IsAbandoned(const base::Result<HttpResponse>& r) {
    return !r && r.error() == kAbandoned;
}

// The app is closing: every request in flight now returns at once as
// abandoned (their answers are never read), so a quit never waits on the
// network. Requests made later run as usual; their owners stop on their own.
void AbandonRequestsInFlight();

// The desktop client (cpp-httplib).
std::unique_ptr<IHttpClient> MakeHttplibClient(const HttpClientDef& def = {});
// The client of this build: cpp-httplib on the desktop, the browser's fetch
// in the web build (fetch_client_web.cpp).
std::unique_ptr<IHttpClient> MakeHttpClient(const HttpClientDef& def = {});

// "scheme://host[:port]" and "/path?query" of a URL; an error for anything
// that is not an absolute http(s) URL.
struct UrlParts {
    std::string origin;
    std::string pathAndQuery;
};
base::Result<UrlParts> SplitUrl(const std::string& url);

// Percent-encoding for query values and form fields.
std::string UrlEncode(const std::string& text);

}  // namespace platform
