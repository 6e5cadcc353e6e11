#include "ads/ads_network_manager.h"

#include <exception>
#include <utility>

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

void FillStatusRow(std::vector<std::vector<std::string>>& labelContent, int rowIndex,
                   std::string name, std::string appOpen, std::string interstitial,
                   std::string rewarded, std::string banner) {
    if (rowIndex < 0 || rowIndex >= static_cast<int>(labelContent.size()))
        return;
    labelContent[rowIndex] = {std::move(name), std::move(appOpen), std::move(interstitial),
                              std::move(rewarded), std::move(banner)};
}

}  // namespace InAppAdvertising
