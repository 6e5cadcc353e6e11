#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/http_client.h"

namespace platform {

namespace {

[[maybe_unused]] constexpr const char* kCaBundle = "/etc/ssl/certs/ca-certificates.crt";

bool ValidHost(const std::string& host) {
    if (host.empty())
        return false;
    return std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
}

class HttplibClient final : public IHttpClient {
  public:
    explicit HttplibClient(const HttpClientDef& def) : def_(def) {}

    base::Result<HttpResponse> Send(const HttpRequest& request) override {
        auto parts = SplitUrl(request.url);
        if (!parts)
            return base::MakeError(parts.error());
        httplib::Client client(parts->origin);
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

        httplib::Request req;
        req.method = request.method;
        req.path = parts->pathAndQuery;
        for (const auto& [k, v] : request.headers)
            req.headers.emplace(k, v);
        if (!request.body.empty() || request.method == "POST") {
            req.body = request.body;
            req.headers.emplace("Content-Type", request.contentType);
        }
        std::string body;
        bool overCap = false;
        const size_t cap = def_.bodyCapBytes;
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
        if (overCap)
            return base::MakeError("the answer is longer than " + std::to_string(cap) + " bytes");
        if (!sent)
            return base::MakeError("HTTP request failed: " + httplib::to_string(err));
        HttpResponse out;
        out.status = res.status;
        for (const auto& [k, v] : res.headers) {
            std::string lower = k;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            out.headers[lower] = v;
        }
        out.body = body.empty() ? std::move(res.body) : std::move(body);
        if (out.body.size() > cap)
            return base::MakeError("the answer is longer than " + std::to_string(cap) + " bytes");
        return out;
    }

  private:
    HttpClientDef def_;
};

}  // namespace

std::unique_ptr<IHttpClient> MakeHttplibClient(const HttpClientDef& def) {
    return std::make_unique<HttplibClient>(def);
}

base::Result<UrlParts> SplitUrl(const std::string& url) {
    std::string scheme;
    if (url.rfind("http://", 0) == 0)
        scheme = "http://";
    else if (url.rfind("https://", 0) == 0)
        scheme = "https://";
    else
        return base::MakeError("not an http(s) URL");
    const size_t hostStart = scheme.size();
    size_t pathStart = url.find_first_of("/?", hostStart);
    const std::string host = url.substr(
        hostStart, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart);
    if (!ValidHost(host))
        return base::MakeError("the URL has no valid host");
    UrlParts p;
    p.origin = scheme + host;
    p.pathAndQuery = pathStart == std::string::npos ? "/" : url.substr(pathStart);
    if (p.pathAndQuery[0] == '?')
        p.pathAndQuery = "/" + p.pathAndQuery;
    for (unsigned char c : p.pathAndQuery) {
        if (c < 0x21 || c == 0x7f)
            return base::MakeError("the URL's path holds a space or control character");
    }
    return p;
}

std::string UrlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace platform
