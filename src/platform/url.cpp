// URL helpers shared by every HTTP client (desktop and browser).
#include <algorithm>
#include <cctype>

#include "platform/http_client.h"

namespace platform {
namespace {

bool ValidHost(const std::string& host) {
    if (host.empty())
        return false;
    return std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
}

}  // namespace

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
