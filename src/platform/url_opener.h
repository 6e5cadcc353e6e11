#pragma once
// Opening an address with the device's handler: the store page, the store's
// web listing. The desktop's version (the front end's SDL_OpenURL) is handed
// in by the executable; the recording one keeps what was asked for, for
// tests and for runs without a desktop.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace platform {

class IUrlOpener {
  public:
    virtual ~IUrlOpener() = default;
    // A failure (no handler for the address) is for the log only: callers
    // change nothing else, as a phone does without a store app.
    [[nodiscard]] virtual base::Result<void> Open(std::string_view url) = 0;
};

class RecordingUrlOpener final : public IUrlOpener {
  public:
    [[nodiscard]] base::Result<void> Open(std::string_view url) override;
    const std::vector<std::string>& opened() const { return opened_; }
    bool fail = false;  // answer every request with an error

  private:
    std::vector<std::string> opened_;
};

// Opens `url` through `opener` and writes the address (and a failure) to the log.
void OpenUrlLogged(IUrlOpener& opener, std::string_view url);

}  // namespace platform
