#include "platform/review_client.h"

namespace platform {

void ListingReviewClient::RequestReviewFlow(std::function<void(int, ReviewInfo)> done) {
    if (done)
        done(0, ReviewInfo{"desktop"});
}

void ListingReviewClient::LaunchReviewFlow(const ReviewInfo&, std::function<void(int)> done) {
    // The listing is where a desktop player can review; whether a browser
    // opened it is for the log, as a phone's flow never says whether the
    // player reviewed.
    OpenUrlLogged(*opener_, listingUrl_);
    if (done)
        done(0);
}

}  // namespace platform
