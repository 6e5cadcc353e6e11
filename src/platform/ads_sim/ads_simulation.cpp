#include "platform/ads_sim/ads_simulation.h"

#include "base/resources.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "base/json.h"
#include "base/log.h"
#include "core/main_thread_dispatcher.h"

namespace platform {

const char* PrecisionName(AdMobPrecision p) {
    switch (p) {
        case AdMobPrecision::Estimated:
            return "Estimated";
        case AdMobPrecision::PublisherProvided:
            return "PublisherProvided";
        case AdMobPrecision::Precise:
            return "Precise";
        case AdMobPrecision::Unknown:
            break;
    }
    return "Unknown";
}

const char* SimNetworkName(SimNetwork n) {
    return n == SimNetwork::Max ? "max" : "admob";
}

const char* SimFormatName(SimFormat f) {
    switch (f) {
        case SimFormat::AppOpen:
            return "appOpen";
        case SimFormat::Interstitial:
            return "interstitial";
        case SimFormat::Rewarded:
            return "rewarded";
        case SimFormat::Banner:
            break;
    }
    return "banner";
}

// ---- configuration ----

namespace {

base::Result<bool> ReadFormat(const base::Json& j, const std::string& where, SimFormatConfig& c) {
    if (!j.is_object())
        return base::MakeError(where + ": must be an object");
    auto num = [&](const char* key, double& out, double lo, double hi) -> std::string {
        if (!j.contains(key))
            return {};
        const auto& v = j[key];
        if (!v.is_number())
            return where + "." + key + ": must be a number";
        double d = v.get<double>();
        if (!std::isfinite(d) || d < lo || d > hi)
            return fmt::format("{}.{}: {} is outside {}..{}", where, key, d, lo, hi);
        out = d;
        return {};
    };
    constexpr double kMaxSeconds = 86400.0;
    for (std::string e :
         {num("fillRate", c.fillRate, 0, 1), num("networkErrorRate", c.networkErrorRate, 0, 1),
          num("loadLatency", c.loadLatency, 0, kMaxSeconds),
          num("displayFailRate", c.displayFailRate, 0, 1), num("revenue", c.revenue, 0, 1000),
          num("countdown", c.countdown, 0, kMaxSeconds),
          num("viewerSeconds", c.viewerSeconds, -1, kMaxSeconds),
          num("clickRate", c.clickRate, 0, 1)}) {
        if (!e.empty())
            return base::MakeError(e);
    }
    for (auto [key, flag] : {std::pair{"neverCloses", &c.neverCloses},
                             std::pair{"rewardAfterClose", &c.rewardAfterClose}}) {
        if (!j.contains(key))
            continue;
        if (!j[key].is_boolean())
            return base::MakeError(where + "." + key + ": must be true or false");
        *flag = j[key].get<bool>();
    }
    if (j.contains("seed")) {
        if (!j["seed"].is_number_unsigned() || j["seed"].get<uint64_t>() > 0xffffffffu)
            return base::MakeError(where + ".seed: must be a whole number from 0 to 4294967295");
        c.seed = j["seed"].get<uint32_t>();
    }
    if (j.contains("networkName")) {
        if (!j["networkName"].is_string())
            return base::MakeError(where + ".networkName: must be text");
        c.networkName = j["networkName"].get<std::string>();
    }
    return true;
}

}  // namespace

base::Result<SimConfig> ParseSimConfig(const std::string& text) {
    base::Json root;
    try {
        root = base::Json::parse(text);
    } catch (const std::exception& e) {
        return base::MakeError(std::string("not JSON: ") + e.what());
    }
    if (!root.is_object())
        return base::MakeError("must be a JSON object");
    SimConfig c;
    for (int n = 0; n < 2; ++n)
        for (int f = 0; f < 4; ++f) {
            c.formats[n][f].seed = static_cast<uint32_t>(1 + n * 4 + f);
            if (n == 0)
                c.formats[n][f].networkName = "AppLovin";
        }
    for (int n = 0; n < 2; ++n) {
        const char* net = SimNetworkName(static_cast<SimNetwork>(n));
        if (!root.contains(net))
            continue;
        const auto& jn = root[net];
        if (!jn.is_object())
            return base::MakeError(std::string(net) + ": must be an object");
        for (int f = 0; f < 4; ++f) {
            const char* fmtName = SimFormatName(static_cast<SimFormat>(f));
            if (!jn.contains(fmtName))
                continue;
            if (n == 0 && f == 0)
                return base::MakeError("max.appOpen: MAX has no app-open format");
            auto ok = ReadFormat(jn[fmtName], std::string(net) + "." + fmtName, c.formats[n][f]);
            if (!ok)
                return base::MakeError(ok.error());
        }
    }
    return c;
}

base::Result<SimConfig> LoadSimConfig(const std::string& path) {
    // The shared reader: no device, pipe or endless file gets through.
    auto text = base::resources::ReadFile(path);
    if (!text)
        return base::MakeError(text.error());
    auto c = ParseSimConfig(*text);
    if (!c)
        return base::MakeError(path + ": " + c.error());
    return c;
}

// ---- worker ----

SimWorker::SimWorker(bool useThread) : useThread_(useThread) {
    if (useThread_)
        thread_ = std::thread([this] { Run(); });
}

SimWorker::~SimWorker() {
    if (!useThread_)
        return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void SimWorker::Post(std::function<void()> action) {
    if (!useThread_) {
        action();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(action));
    }
    cv_.notify_all();
}

void SimWorker::WaitIdle() {
    if (!useThread_)
        return;
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
}

bool SimWorker::OnWorkerThread() const {
    return useThread_ && std::this_thread::get_id() == thread_.get_id();
}

void SimWorker::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty() && stop_)
            return;
        auto action = std::move(queue_.front());
        queue_.pop_front();
        ++busy_;
        lock.unlock();
        action();
        lock.lock();
        --busy_;
        cv_.notify_all();
    }
}

double SimScreen::Remaining(double now) const {
    return std::max(0.0, shownAt + countdown - now);
}

// ---- the two SDK faces ----

namespace {

class SimMaxSdk final : public IMaxSdk {
  public:
    explicit SimMaxSdk(AdsSimulation& sim) : sim_(sim) {
        sim_.SetBannerClickHandler(SimNetwork::Max, [this] {
            if (events_[3].onClicked)
                events_[3].onClicked("", MaxAdInfo{});
        });
    }

    void SetSdkKey(const std::string&) override {}  // never logged
    void Initialize(std::function<void()> onInitialized) override {
        sim_.Note("max initialize");
        sim_.dispatcher().TryRunOnMainThread(std::move(onInitialized));
    }
    void SetInterstitialEvents(MaxAdEvents e) override { events_[1] = std::move(e); }
    void SetRewardedEvents(MaxAdEvents e) override { events_[2] = std::move(e); }
    void SetBannerEvents(MaxAdEvents e) override { events_[3] = std::move(e); }
    void LoadInterstitial(const std::string& unit) override { Load(SimFormat::Interstitial, unit); }
    void ShowInterstitial(const std::string& unit) override { Show(SimFormat::Interstitial, unit); }
    void LoadRewarded(const std::string& unit) override { Load(SimFormat::Rewarded, unit); }
    void ShowRewarded(const std::string& unit) override { Show(SimFormat::Rewarded, unit); }
    void CreateBanner(const std::string& unit) override { Load(SimFormat::Banner, unit); }
    void SetBannerExtraParameter(const std::string&, const std::string& k,
                                 const std::string& v) override {
        sim_.Note("max banner extra " + k + "=" + v);
    }
    void SetBannerBackgroundColor(const std::string&, uint32_t) override {}
    void LoadBanner(const std::string& unit) override { Load(SimFormat::Banner, unit); }
    void ShowBanner(const std::string&) override { sim_.SetBannerVisible(SimNetwork::Max, true); }
    void HideBanner(const std::string&) override { sim_.SetBannerVisible(SimNetwork::Max, false); }

  private:
    MaxAdInfo Info(SimFormat f, const std::string& unit, double revenue) const {
        MaxAdInfo i;
        i.adUnitIdentifier = unit;
        i.networkName = sim_.config().At(SimNetwork::Max, f).networkName;
        i.networkPlacement = unit;
        i.revenue = revenue;
        i.revenuePrecision = "publisher_defined";
        return i;
    }
    void Load(SimFormat f, const std::string& unit) {
        const int fi = static_cast<int>(f);
        sim_.Load(SimNetwork::Max, f, unit,
                  [this, fi, f, unit](bool ok, int code, const std::string& error) {
                      // MAX delivers on the main thread: the simulation's timers run there.
                      if (ok) {
                          if (events_[fi].onLoaded)
                              events_[fi].onLoaded(unit, Info(f, unit, 0));
                      } else if (events_[fi].onLoadFailed) {
                          events_[fi].onLoadFailed(unit, MaxErrorInfo{code, error});
                      }
                  });
    }
    void Show(SimFormat f, const std::string& unit) {
        const int fi = static_cast<int>(f);
        const double revenue = sim_.config().At(SimNetwork::Max, f).revenue;
        AdsSimulation::ShowHooks h;
        h.displayed = [this, fi, f, unit] {
            if (events_[fi].onDisplayed)
                events_[fi].onDisplayed(unit, Info(f, unit, 0));
        };
        h.paid = [this, fi, f, unit](double r) {
            if (events_[fi].onRevenuePaid)
                events_[fi].onRevenuePaid(unit, Info(f, unit, r));
        };
        h.clicked = [this, fi, f, unit] {
            if (events_[fi].onClicked)
                events_[fi].onClicked(unit, Info(f, unit, 0));
        };
        h.hidden = [this, fi, f, unit] {
            if (events_[fi].onHidden)
                events_[fi].onHidden(unit, Info(f, unit, 0));
        };
        h.rewarded = [this, fi, f, unit] {
            if (events_[fi].onRewardReceived)
                events_[fi].onRewardReceived(unit, Info(f, unit, 0));
        };
        h.failed = [this, fi, f, unit](const std::string& e) {
            if (events_[fi].onDisplayFailed)
                events_[fi].onDisplayFailed(unit, MaxErrorInfo{-23, e}, Info(f, unit, 0));
        };
        (void)revenue;
        sim_.Show(SimNetwork::Max, f, unit, std::move(h));
    }

    AdsSimulation& sim_;
    MaxAdEvents events_[4];
};

AdMobAdValue ValueOf(double usd) {
    AdMobAdValue v;
    v.valueMicros = static_cast<int64_t>(std::llround(usd * 1e6));
    v.currencyCode = "USD";
    v.precision = AdMobPrecision::Estimated;
    return v;
}

class SimAdMobAd final : public IAdMobFullScreenAd,
                         public std::enable_shared_from_this<SimAdMobAd> {
  public:
    SimAdMobAd(AdsSimulation& sim, SimFormat f, std::string unit)
        : sim_(sim), format_(f), unit_(std::move(unit)) {}

    void Show(std::function<void()> onUserEarnedReward) override {
        if (used_ || destroyed_) {
            // Single use: a second show fails to display.
            auto self = shared_from_this();
            sim_.dispatcher().TryRunOnMainThread([self] {
                if (self->OnAdFullScreenContentFailed)
                    self->OnAdFullScreenContentFailed("The ad has already been shown.");
            });
            return;
        }
        used_ = true;
        auto self = shared_from_this();
        AdsSimulation::ShowHooks h;
        h.displayed = [self] {
            if (self->OnAdFullScreenContentOpened)
                self->OnAdFullScreenContentOpened();
            if (self->OnAdImpressionRecorded)
                self->OnAdImpressionRecorded();
        };
        h.paid = [self](double r) {
            // Paid events come on the SDK's worker thread.
            auto value = ValueOf(r);
            self->sim_.worker().Post([self, value] {
                if (self->OnAdPaid)
                    self->OnAdPaid(value);
            });
        };
        h.clicked = [self] {
            if (self->OnAdClicked)
                self->OnAdClicked();
        };
        h.hidden = [self] {
            if (self->OnAdFullScreenContentClosed)
                self->OnAdFullScreenContentClosed();
        };
        h.rewarded = [reward = std::move(onUserEarnedReward)] {
            if (reward)
                reward();
        };
        h.failed = [self](const std::string& e) {
            if (self->OnAdFullScreenContentFailed)
                self->OnAdFullScreenContentFailed(e);
        };
        sim_.Show(SimNetwork::AdMob, format_, unit_, std::move(h));
    }
    void Destroy() override { destroyed_ = true; }

  private:
    AdsSimulation& sim_;
    SimFormat format_;
    std::string unit_;
    bool used_ = false;
    bool destroyed_ = false;
};

class SimAdMobBanner final : public IAdMobBannerView,
                             public std::enable_shared_from_this<SimAdMobBanner> {
  public:
    SimAdMobBanner(AdsSimulation& sim, std::string unit) : sim_(sim), unit_(std::move(unit)) {}
    void LoadAd(const AdMobRequest& request) override {
        std::string extras;
        for (const auto& [k, v] : request.extras)
            extras += " " + k + "=" + v;
        sim_.Note("admob banner request" + extras);
        auto self = shared_from_this();
        std::weak_ptr<SimAdMobBanner> weak = self;
        sim_.SetBannerClickHandler(SimNetwork::AdMob, [weak] {
            if (auto b = weak.lock(); b && b->OnAdClicked)
                b->OnAdClicked();
        });
        const double revenue = sim_.config().At(SimNetwork::AdMob, SimFormat::Banner).revenue;
        sim_.Load(SimNetwork::AdMob, SimFormat::Banner, unit_,
                  [self, revenue](bool ok, int, const std::string& error) {
                      self->loaded_ = ok;
                      self->paid_ = false;
                      self->sim_.worker().Post([self, ok, error] {
                          if (self->destroyed_)
                              return;
                          if (ok && self->OnBannerAdLoaded)
                              self->OnBannerAdLoaded();
                          if (!ok && self->OnBannerAdLoadFailed)
                              self->OnBannerAdLoadFailed(error);
                      });
                      (void)revenue;
                      self->PayIfSeen();
                  });
    }
    void Show() override {
        if (destroyed_)
            return;
        visible_ = true;
        sim_.SetBannerVisible(SimNetwork::AdMob, true);
        PayIfSeen();
    }
    void Hide() override {
        visible_ = false;
        sim_.SetBannerVisible(SimNetwork::AdMob, false);
    }
    // A banner earns once per load, when it is loaded and on screen.
    void PayIfSeen() {
        if (!loaded_ || !visible_ || paid_ || destroyed_)
            return;
        paid_ = true;
        auto self = shared_from_this();
        const double revenue = sim_.config().At(SimNetwork::AdMob, SimFormat::Banner).revenue;
        sim_.Note(fmt::format("paid {:.6f} USD", revenue));
        sim_.worker().Post([self, revenue] {
            if (!self->destroyed_ && self->OnAdPaid)
                self->OnAdPaid(ValueOf(revenue));
        });
    }
    void Destroy() override {
        destroyed_ = true;
        sim_.SetBannerVisible(SimNetwork::AdMob, false);
    }

  private:
    AdsSimulation& sim_;
    std::string unit_;
    std::atomic<bool> destroyed_{false};
    bool loaded_ = false, visible_ = false, paid_ = false;  // main thread
};

class SimAdMobSdk final : public IAdMobSdk {
  public:
    explicit SimAdMobSdk(AdsSimulation& sim) : sim_(sim) {}
    void Initialize(std::function<void()> onComplete) override {
        sim_.Note("admob initialize");
        sim_.worker().Post(std::move(onComplete));
    }
    void Load(AdMobFormat format, const std::string& unit, const AdMobRequest&,
              AdMobLoadCallback done) override {
        const SimFormat f = format == AdMobFormat::AppOpen        ? SimFormat::AppOpen
                            : format == AdMobFormat::Interstitial ? SimFormat::Interstitial
                                                                  : SimFormat::Rewarded;
        AdsSimulation* sim = &sim_;
        sim_.Load(SimNetwork::AdMob, f, unit,
                  [sim, f, unit, done](bool ok, int, const std::string& error) {
                      std::shared_ptr<IAdMobFullScreenAd> ad;
                      if (ok)
                          ad = std::make_shared<SimAdMobAd>(*sim, f, unit);
                      // Load completions come on the SDK's worker thread.
                      sim->worker().Post([ad, error, done] { done(ad, error); });
                  });
    }
    std::shared_ptr<IAdMobBannerView> CreateBanner(const std::string& unit, AdMobAdSize) override {
        return std::make_shared<SimAdMobBanner>(sim_, unit);
    }
    AdMobAdSize PortraitAnchoredAdaptiveSize(int width) override {
        // The adaptive height of phone widths: about 15% of the width, 50..90.
        return {width, std::clamp(width * 15 / 100, 50, 90)};
    }

  private:
    AdsSimulation& sim_;
};

}  // namespace

// ---- the simulation ----

AdsSimulation::AdsSimulation(SimConfig config, core::MainThreadDispatcher& dispatcher,
                             std::shared_ptr<SimWorker> worker)
    : config_(std::move(config)), dispatcher_(dispatcher), worker_(std::move(worker)) {
    for (int n = 0; n < 2; ++n)
        for (int f = 0; f < 4; ++f)
            rng_[n][f].seed(config_.formats[n][f].seed);
    max_ = std::make_shared<SimMaxSdk>(*this);
    admob_ = std::make_shared<SimAdMobSdk>(*this);
}

AdsSimulation::~AdsSimulation() {
    *alive_ = false;
    if (worker_)
        worker_->WaitIdle();
}

double AdsSimulation::Now() const {
    return dispatcher_.Now();
}

void AdsSimulation::Note(const std::string& line) {
    log_.push_back(fmt::format("{:8.2f} {}", Now(), line));
}

double AdsSimulation::Draw(SimNetwork n, SimFormat f) {
    return std::uniform_real_distribution<double>(
        0.0, 1.0)(rng_[static_cast<int>(n)][static_cast<int>(f)]);
}

void AdsSimulation::Load(SimNetwork n, SimFormat f, const std::string& /*unit*/,
                         std::function<void(bool, int, const std::string&)> done) {
    const SimFormatConfig& c = config_.At(n, f);
    const double r = Draw(n, f);
    int code = 0;
    std::string error;
    if (r < c.networkErrorRate) {
        code = -1009;
        error = "Network error";
    } else if (r >= c.networkErrorRate + c.fillRate * (1.0 - c.networkErrorRate)) {
        code = 204;
        error = "No fill";
    }
    const std::string name = std::string(SimNetworkName(n)) + " " + SimFormatName(f);
    Note(name + " load requested");
    std::weak_ptr<bool> alive = alive_;
    dispatcher_.TryRunOnMainThread(
        [this, alive, name, code, error, done] {
            if (alive.expired() || !*alive.lock())
                return;
            Note(name + (code == 0 ? " loaded" : " load failed: " + error));
            done(code == 0, code, error);
        },
        c.loadLatency);
}

void AdsSimulation::Show(SimNetwork n, SimFormat f, const std::string& unit, ShowHooks hooks) {
    const SimFormatConfig& c = config_.At(n, f);
    const std::string name = std::string(SimNetworkName(n)) + " " + SimFormatName(f);
    std::weak_ptr<bool> alive = alive_;
    if (current_ || Draw(n, f) < c.displayFailRate) {
        const std::string why = current_ ? "another ad is on screen" : "display failed";
        Note(name + " show: " + why);
        dispatcher_.TryRunOnMainThread([alive, hooks, why] {
            if (!alive.expired() && *alive.lock() && hooks.failed)
                hooks.failed(why);
        });
        return;
    }
    Current cur;
    cur.screen = SimScreen{n, f, unit, Now(), c.countdown, false};
    cur.hooks = hooks;
    cur.neverCloses = c.neverCloses;
    cur.rewardAfterClose = c.rewardAfterClose;
    cur.serial = ++serial_;
    const uint64_t serial = cur.serial;
    current_ = std::move(cur);
    Note(name + " shown");
    dispatcher_.TryRunOnMainThread([this, alive, serial, revenue = c.revenue] {
        if (alive.expired() || !*alive.lock() || !current_ || current_->serial != serial)
            return;
        if (current_->hooks.displayed)
            current_->hooks.displayed();
        if (current_ && current_->serial == serial && current_->hooks.paid) {
            Note(fmt::format("paid {:.6f} USD", revenue));
            current_->hooks.paid(revenue);
        }
    });
    if (f == SimFormat::Rewarded) {
        dispatcher_.TryRunOnMainThread(
            [this, alive, serial] {
                if (alive.expired() || !*alive.lock() || !current_ || current_->serial != serial ||
                    current_->screen.rewardEarned)
                    return;
                current_->screen.rewardEarned = true;
                Note("reward earned");
                if (current_->hooks.rewarded && !current_->rewardAfterClose)
                    current_->hooks.rewarded();
            },
            c.countdown);
    }
    if (c.viewerSeconds >= 0) {
        dispatcher_.TryRunOnMainThread(
            [this, alive, serial] {
                if (alive.expired() || !*alive.lock() || !current_ || current_->serial != serial)
                    return;
                Note("the viewer closes the ad");
                Close();
            },
            c.viewerSeconds);
    }
}

std::optional<SimScreen> AdsSimulation::Screen() const {
    if (!current_)
        return std::nullopt;
    return current_->screen;
}

void AdsSimulation::Finish(bool reward) {
    Current cur = std::move(*current_);
    current_.reset();
    const bool rewarded = cur.screen.format == SimFormat::Rewarded;
    if (reward && rewarded && !cur.screen.rewardEarned) {
        cur.screen.rewardEarned = true;
        Note("reward earned");
        if (cur.hooks.rewarded && !cur.rewardAfterClose)
            cur.hooks.rewarded();
    }
    std::weak_ptr<bool> alive = alive_;
    if (cur.neverCloses) {
        Note("closed; the SDK reports nothing");
    } else {
        Note("closed");
        // The close event follows on the next frame, as the SDKs deliver it.
        dispatcher_.TryRunOnMainThread([alive, hidden = cur.hooks.hidden] {
            if (!alive.expired() && *alive.lock() && hidden)
                hidden();
        });
    }
    if (rewarded && cur.screen.rewardEarned && cur.rewardAfterClose) {
        // Queued after the close event: it arrives after it.
        dispatcher_.TryRunOnMainThread([alive, earned = cur.hooks.rewarded] {
            if (!alive.expired() && *alive.lock() && earned)
                earned();
        });
    }
}

bool AdsSimulation::Close() {
    if (!current_)
        return false;
    Finish(false);
    return true;
}

bool AdsSimulation::WatchToEnd() {
    if (!current_)
        return false;
    Finish(true);
    return true;
}

bool AdsSimulation::FailDisplay() {
    if (!current_)
        return false;
    Current cur = std::move(*current_);
    current_.reset();
    Note("display failed");
    if (cur.hooks.failed)
        cur.hooks.failed("display failed");
    return true;
}

void AdsSimulation::SetBannerVisible(SimNetwork n, bool visible) {
    if (banner_[static_cast<int>(n)] != visible)
        Note(std::string(SimNetworkName(n)) + " banner " + (visible ? "shown" : "hidden"));
    banner_[static_cast<int>(n)] = visible;
}

bool AdsSimulation::BannerVisible() const {
    return banner_[0] || banner_[1];
}

bool AdsSimulation::ClickBanner() {
    for (int n = 0; n < 2; ++n) {
        if (!banner_[n])
            continue;
        Note("banner clicked");
        if (bannerClick_[n])
            bannerClick_[n]();
        return true;
    }
    return false;
}

void AdsSimulation::SetBannerClickHandler(SimNetwork n, std::function<void()> onClick) {
    bannerClick_[static_cast<int>(n)] = std::move(onClick);
}

}  // namespace platform
