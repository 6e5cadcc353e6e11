#pragma once
// The scripted ad networks of this machine: one simulation serving a MAX and
// an AdMob SDK (ads_sdk.h) that behave for their callers as the real ones
// do. MAX events come on the main thread; AdMob load completions and paid
// events on a worker thread. Times run on the main-thread dispatcher's clock
// (real seconds), so tests drive them with a hand clock.
//
// A full-screen ad is "on screen" from a successful Show until it closes;
// the game draws it as an in-game screen (Screen()) and answers it with
// Close / WatchToEnd / FailDisplay, or the configured viewer does.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "platform/ads_sim/ads_sdk.h"

namespace core {
class MainThreadDispatcher;
}

namespace platform {

enum class SimNetwork { Max = 0, AdMob = 1 };
enum class SimFormat { AppOpen = 0, Interstitial = 1, Rewarded = 2, Banner = 3 };
const char* SimNetworkName(SimNetwork n);
const char* SimFormatName(SimFormat f);

struct SimFormatConfig {
    double fillRate = 1.0;          // share of loads that deliver an ad
    double networkErrorRate = 0.0;  // share of loads that fail with a network error
    double loadLatency = 1.0;       // seconds from load request to its completion
    double displayFailRate = 0.0;   // share of shows that fail to display
    bool neverCloses = false;       // the SDK never reports the close
    double revenue = 0.001;         // USD per impression
    double countdown = 5.0;         // interstitial: close after it; rewarded: reward at its end
    // The simulated viewer: closes the ad this many seconds after it shows
    // (watching a rewarded one to its end first when long enough); negative
    // waits for the player (the in-game screen) or the script.
    double viewerSeconds = -1.0;
    double clickRate = 0.0;  // banner: share of loads the viewer taps
    // Rewarded: the SDK reports an earned reward only after the close event
    // (real SDKs may deliver the two in either order).
    bool rewardAfterClose = false;
    uint32_t seed = 1;
    std::string networkName;  // MAX: the mediated network reported ("AppLovin" by default)
};

struct SimConfig {
    SimFormatConfig formats[2][4];  // [network][format]
    SimFormatConfig& At(SimNetwork n, SimFormat f) {
        return formats[static_cast<int>(n)][static_cast<int>(f)];
    }
    const SimFormatConfig& At(SimNetwork n, SimFormat f) const {
        return formats[static_cast<int>(n)][static_cast<int>(f)];
    }
};

// {"max": {"interstitial": {...}, "rewarded": {...}, "banner": {...}},
//  "admob": {"appOpen": {...}, "interstitial": ..., "rewarded": ..., "banner": ...}};
// every key optional. Rates must be within 0..1, times finite and >= 0
// (viewerSeconds may be negative), revenue finite and >= 0.
base::Result<SimConfig> ParseSimConfig(const std::string& text);
base::Result<SimConfig> LoadSimConfig(const std::string& path);

// Runs posted actions in order on one thread of its own (or, without
// threads, at once on the caller's).
class SimWorker {
  public:
    explicit SimWorker(bool useThread = true);
    ~SimWorker();
    void Post(std::function<void()> action);
    // Blocks until everything posted so far has run.
    void WaitIdle();
    bool OnWorkerThread() const;

  private:
    void Run();
    bool useThread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    bool stop_ = false;
    int busy_ = 0;
    std::thread thread_;
};

// The ad on screen, as the in-game screen shows it.
struct SimScreen {
    SimNetwork network = SimNetwork::Max;
    SimFormat format = SimFormat::Interstitial;
    std::string adUnitId;
    double shownAt = 0;
    double countdown = 0;
    bool rewardEarned = false;
    // Seconds until the close button (interstitial, app-open) or the reward (rewarded).
    double Remaining(double now) const;
};

class AdsSimulation {
  public:
    AdsSimulation(SimConfig config, core::MainThreadDispatcher& dispatcher,
                  std::shared_ptr<SimWorker> worker);
    ~AdsSimulation();

    std::shared_ptr<IMaxSdk> Max() { return max_; }
    std::shared_ptr<IAdMobSdk> AdMob() { return admob_; }

    // The full-screen ad on screen, if any.
    std::optional<SimScreen> Screen() const;
    // The player's answers. False when no ad is on screen.
    bool Close();       // closes now (a rewarded ad closed early pays nothing)
    bool WatchToEnd();  // the reward (rewarded), then the close
    bool FailDisplay();
    // Banners on screen, for the banner strip.
    bool BannerVisible() const;
    bool ClickBanner();
    void SetBannerClickHandler(SimNetwork n, std::function<void()> onClick);

    // Every request and answer, one line each ("12.00 max interstitial load ok").
    const std::vector<std::string>& Log() const { return log_; }
    double Now() const;
    const SimConfig& config() const { return config_; }

    // ---- used by the two SDK faces ----
    struct ShowHooks {
        std::function<void()> displayed, hidden, rewarded, clicked;
        std::function<void(const std::string&)> failed;
        std::function<void(double revenueUsd)> paid;
    };
    void Load(SimNetwork n, SimFormat f, const std::string& unit,
              std::function<void(bool ok, int code, const std::string& error)> done);
    void Show(SimNetwork n, SimFormat f, const std::string& unit, ShowHooks hooks);
    void SetBannerVisible(SimNetwork n, bool visible);
    void Note(const std::string& line);
    core::MainThreadDispatcher& dispatcher() { return dispatcher_; }
    SimWorker& worker() { return *worker_; }
    // Guards the shared state against the worker.
    std::shared_ptr<bool> alive() const { return alive_; }

  private:
    struct Current {
        SimScreen screen;
        ShowHooks hooks;
        bool neverCloses = false;
        bool rewardAfterClose = false;
        uint64_t serial = 0;
    };
    void Finish(bool reward);
    double Draw(SimNetwork n, SimFormat f);

    SimConfig config_;
    core::MainThreadDispatcher& dispatcher_;
    std::shared_ptr<SimWorker> worker_;
    std::mt19937 rng_[2][4];
    std::optional<Current> current_;
    uint64_t serial_ = 0;
    bool banner_[2] = {false, false};
    std::function<void()> bannerClick_[2];
    std::shared_ptr<IMaxSdk> max_;
    std::shared_ptr<IAdMobSdk> admob_;
    std::vector<std::string> log_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
