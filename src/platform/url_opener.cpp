#include "platform/url_opener.h"

#include "base/escape.h"
#include "base/log.h"

namespace platform {

base::Result<void> RecordingUrlOpener::Open(std::string_view url) {
    opened_.emplace_back(url);
    if (fail)
        return base::MakeError("no handler for the address");
    return {};
}

void OpenUrlLogged(IUrlOpener& opener, std::string_view url) {
    const std::string shown = base::Escape(std::string(url));
    base::log::Info("open address {}", shown);
    if (auto r = opener.Open(url); !r)
        base::log::Warning("open address {}: {} (nothing else changes)", shown, r.error());
}

}  // namespace platform
