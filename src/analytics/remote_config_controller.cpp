#include "analytics/remote_config_controller.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

#include "analytics/telemetry_keys.h"
#include "analytics/tracker.h"
#include "base/log.h"
#include "core/config.h"
#include "core/main_thread_dispatcher.h"
#include "core/settings_store.h"
#include "engine/engine.h"

namespace Analytics {

namespace {

// A remote value for the log: printable ASCII only, at most 40 characters.
std::string ForLog(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (out.size() >= 40) {
            out += "...";
            break;
        }
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\')
            out += static_cast<char>(c);
        else
            out += fmt::format("\\x{:02x}", c);
    }
    return out;
}

// An int field takes a remote number truncated toward zero, when it fits.
void ApplyInt(const char* key, int32_t& field) {
    const std::string text = RemoteConfigController::GetValue(key);
    if (text.empty())
        return;
    const auto v = ParseRemoteNumber(text);
    const double t = v ? std::trunc(*v) : 0.0;
    if (!v || t < std::numeric_limits<int32_t>::min() || t > std::numeric_limits<int32_t>::max()) {
        base::log::Warning("remote config: \"{}\" = \"{}\" is not a number in range; it stays {}",
                           key, ForLog(text), field);
        return;
    }
    field = static_cast<int32_t>(t);
}

}  // namespace

std::optional<double> ParseRemoteNumber(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    if (b == e)
        return std::nullopt;
    const std::string s = text.substr(b, e - b);
    for (char c : s) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' ||
              c == 'e' || c == 'E'))
            return std::nullopt;
    }
    std::istringstream in(s);
    in.imbue(std::locale::classic());
    double v = 0;
    in >> v;
    if (in.fail() || !in.eof() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::string RemoteConfigController::GetValue(const std::string& key) {
    return platform::RemoteConfigClient().GetValue(key);
}

void RemoteConfigController::Awake() {
    instance_ = engine::Ref<RemoteConfigController>(this);
    LoadSceneSettings();
}

void RemoteConfigController::LoadSceneSettings() {
    namespace cfg = core::config;
    const char* f = "remote_config";
    fullads_enable = cfg::GetInRange(f, "/scene/fullads_enable", fullads_enable, 0, 1);
    ads_interval = cfg::GetInRange(f, "/scene/ads_interval", ads_interval, 0, 86400);
    startapp_enable = cfg::GetInRange(f, "/scene/startapp_enable", startapp_enable, 0, 1);
    time_load_startapp =
        cfg::GetInRange(f, "/scene/time_load_startapp", time_load_startapp, 0, 600);
}

void RemoteConfigController::Start() {
    // The answer comes on a worker thread; it runs on the main thread, and
    // not at all once this object's node has gone.
    const engine::Owner owner = engine().OwnerOf(node());
    platform::RemoteConfigClient().CheckDependencies(
        [this, owner](const platform::DependencyStatus& st) {
            (void)core::MainThreadDispatcher::Instance().RunOnMainThread(
                owner, [this, st] { OnDependencies(st); });
        });
}

void RemoteConfigController::OnDependencies(const platform::DependencyStatus& status) {
    if (status.available) {
        base::log::Info("google rc going to sync");
        Fetch();
        isFirebaseInitialized = true;
        Tracker::LogEventMLTotalSS(core::Settings().GetInt(keys::count_ss, 0));
        return;
    }
    base::log::Write(
        status.configured ? base::LogLevel::Error : base::LogLevel::Info,
        fmt::format("Could not resolve all Firebase dependencies: {0}", status.status));
    base::log::Info("google rc failed");
    LoadDefaultValue();
}

void RemoteConfigController::Fetch() {
    const engine::Owner owner = engine().OwnerOf(node());
    platform::RemoteConfigClient().Fetch([this, owner](const platform::RemoteConfigFetch& result) {
        (void)core::MainThreadDispatcher::Instance().RunOnMainThread(
            owner, [this, result] { OnFetched(result); });
    });
}

void RemoteConfigController::OnFetched(const platform::RemoteConfigFetch& result) {
    if (!result.ok) {
        base::log::Info("Fetch failed");
        base::log::Debug("remote config: {}", ForLog(result.error));
        LoadDefaultValue();
        if (!IsFetch)
            return;
    } else {
        base::log::Info("Fetch completed");
        IsFetch = true;
    }
    // Activation finishes before it returns, so the values applied are those
    // of the fetch that just succeeded, not the previously active ones.
    platform::RemoteConfigClient().Activate();
    RefrectProperties();
}

void RemoteConfigController::RefrectProperties() {
    auto& store = core::Settings();
    ApplyInt(keys::levelUnlockAds, levelUnlockAds);
    ApplyInt(keys::timeAdsForce, timeAdsForce);
    const std::string taichi = GetValue(keys::taichi_threshold);
    if (!taichi.empty()) {
        const auto v = ParseRemoteNumber(taichi);
        if (v && std::fabs(*v) <= FLT_MAX)
            store.SetFloat(keys::taichi_threshold, static_cast<float>(*v));
        else
            base::log::Warning(
                "remote config: \"{}\" = \"{}\" is not a number in range; the stored value stays",
                keys::taichi_threshold, ForLog(taichi));
    }
    taichi_threshold = store.GetFloat(keys::taichi_threshold, taichi_threshold);
    store.SetInt(keys::levelUnlockAds, levelUnlockAds);
    store.SetInt(keys::timeAdsForce, timeAdsForce);
    store.Save();
}

void RemoteConfigController::LoadDefaultValue() {
    auto& store = core::Settings();
    levelUnlockAds = store.GetInt(keys::levelUnlockAds, levelUnlockAds);
    timeAdsForce = store.GetInt(keys::timeAdsForce, timeAdsForce);
    if (!store.HasKey(keys::taichi_threshold, core::ValueType::Float))
        store.SetFloat(keys::taichi_threshold, taichi_threshold);
}

void EnsureRemoteConfigController(engine::Engine& e) {
    if (RemoteConfigController::Instance() != nullptr ||
        e.FindObjectOfType<RemoteConfigController>() != nullptr)
        return;
    engine::NodeId n = e.CreateNode("RemoteConfigController");
    e.AddBehaviour<RemoteConfigController>(n);
    e.DontDestroyOnLoad(n);
}

}  // namespace Analytics
