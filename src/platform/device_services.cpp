/*
 * Fills the empty slots of a DeviceServices so that its caller finds a usable object in each,
 * keeping whatever was already set.
 */
#include "platform/device_services.h"

namespace platform {

void FillDefaults(DeviceServices& s, const std::string& listingUrl) {
    if (!s.urlOpener)
        s.urlOpener = std::make_shared<RecordingUrlOpener>();
    // Runs after the opener is filled in, because the lambda copies that pointer now; replacing
    // s.urlOpener later does not change the flows this factory makes.
    if (!s.reviewClient) {
        // The client holds the opener, so a flow outliving the scene stays safe.
        s.reviewClient = [opener = s.urlOpener, listingUrl]() -> std::unique_ptr<IReviewClient> {
            struct Owning final : IReviewClient {
                Owning(std::shared_ptr<IUrlOpener> o, std::string url)
                    : opener(std::move(o)), client(*opener, std::move(url)) {}
                void RequestReviewFlow(std::function<void(int, ReviewInfo)> done) override {
                    client.RequestReviewFlow(std::move(done));
                }
                void LaunchReviewFlow(const ReviewInfo& info,
                                      std::function<void(int)> done) override {
                    client.LaunchReviewFlow(info, std::move(done));
                }
                // Declared before client so that it is built first and destroyed last, since
                // client is constructed from *opener.
                std::shared_ptr<IUrlOpener> opener;
                ListingReviewClient client;
            };
            return std::make_unique<Owning>(opener, listingUrl);
        };
    }
    if (!s.notifications)
        s.notifications = std::make_shared<RecordingNotificationService>();
    if (!s.haptics)
        s.haptics = std::make_shared<NullHaptics>();
}

}  // namespace platform
