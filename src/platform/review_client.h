#pragma once
// The in-app review service as the game uses it: request a review flow, then
// launch it; each step answers once with an error code (0: none). One client
// serves one flow. On the desktop there is no review service: the listing
// client opens the store's web listing at launch and reports success.
#include <functional>
#include <memory>
#include <string>

#include "platform/url_opener.h"

namespace platform {

// What a granted request hands to the launch (the phone's ReviewInfo).
struct ReviewInfo {
    std::string token;
};

class IReviewClient {
  public:
    virtual ~IReviewClient() = default;
    // `done(error, info)` runs once, possibly before the call returns.
    virtual void RequestReviewFlow(std::function<void(int error, ReviewInfo info)> done) = 0;
    virtual void LaunchReviewFlow(const ReviewInfo& info, std::function<void(int error)> done) = 0;
};

// Makes the client of one flow.
using ReviewClientFactory = std::function<std::unique_ptr<IReviewClient>()>;

class ListingReviewClient final : public IReviewClient {
  public:
    // `opener` must outlive the client; `listingUrl` is the web listing's full address.
    ListingReviewClient(IUrlOpener& opener, std::string listingUrl)
        : opener_(&opener), listingUrl_(std::move(listingUrl)) {}
    void RequestReviewFlow(std::function<void(int, ReviewInfo)> done) override;
    void LaunchReviewFlow(const ReviewInfo& info, std::function<void(int)> done) override;

  private:
    IUrlOpener* opener_;
    std::string listingUrl_;
};

}  // namespace platform
