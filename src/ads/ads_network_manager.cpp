#include "ads/ads_network_manager.h"

#include <exception>

#include "base/log.h"

namespace InAppAdvertising {

void RunOnce(AdAction& stored, const char* what) {
    AdAction action = std::move(stored);
    stored = nullptr;
    if (!action)
        return;
    try {
        action();
    } catch (const std::exception& e) {
        base::log::Error("ads: the {} threw and was dropped: {}", what, e.what());
    } catch (...) {
        base::log::Error("ads: the {} threw and was dropped", what);
    }
}

}  // namespace InAppAdvertising
