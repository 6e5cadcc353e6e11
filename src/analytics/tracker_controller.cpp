#include "analytics/tracker_controller.h"

#include "base/log.h"
#include "core/main_thread_dispatcher.h"
#include "engine/engine.h"
#include "platform/http_client.h"

namespace Analytics {

TrackerController* TrackerController::Instance() {
    if (TrackerController* t = _instance.Get())
        return t;
    engine::Engine* e = engine::Engine::Current();
    return e != nullptr ? e->FindObjectOfType<TrackerController>() : nullptr;
}

void TrackerController::Awake() {
    if (TrackerController* other = _instance.Get(); other != nullptr && other != this) {
        engine().Destroy(node());
        return;
    }
    _instance = engine::Ref<TrackerController>(this);
    registered_ = true;
    parameterName.clear();
    parameterValue.clear();
    platform::AnalyticsClient().SetUserId(platform::AnalyticsClient().DeviceId());
    engine().DontDestroyOnLoad(node());
}

void TrackerController::Start() {
    if (!registered_)
        return;
    // The check answers on a worker thread: the flag is set on the main thread.
    // Bound to this object's node: dropped once it has gone.
    const engine::Owner owner = engine().OwnerOf(node());
    platform::AnalyticsClient().CheckDependencies([this, owner](const platform::DependencyStatus& st) {
        (void)core::MainThreadDispatcher::Instance().RunOnMainThread(
            owner, [this, st] { OnDependencies(st); });
    });
}

void TrackerController::OnDestroy() {
    if (registered_ && _instance.Is(this))
        _instance = {};
}

void TrackerController::OnApplicationQuit() {
    if (registered_)
        platform::AbandonRequestsInFlight();
}

void TrackerController::OnDependencies(const platform::DependencyStatus& status) {
    if (status.available) {
        firebaseIsReady = true;
        return;
    }
    // Without an endpoint this is the desktop's usual state, not a fault.
    base::log::Write(
        status.configured ? base::LogLevel::Error : base::LogLevel::Info,
        fmt::format("Could not resolve all Firebase dependencies: {0}", status.status));
    base::log::Info("google rc failed");
}

void TrackerController::LogEvent(const FeatureRecord& record) {
    if (!firebaseIsReady)
        return;
    propertyInfo = record.Properties();
    parameterName.clear();
    parameterValue.clear();
    for (const PropertyInfo& p : propertyInfo) {
        if (!p.value)
            continue;
        stringCache = *p.value;
        if (stringCache == _null)
            continue;
        parameterName.emplace_back(p.name);
        parameterValue.push_back(stringCache);
    }
    if (parameterValue.empty())
        return;
    platform::EventParams params;
    params.reserve(parameterName.size() - 1);
    for (size_t i = 1; i < parameterName.size(); ++i)
        params.push_back({parameterName[i], parameterValue[i]});
    platform::AnalyticsClient().LogEvent(parameterValue[0], params);
}

void TrackerController::LogEventML(ML_EVENT_TYPE eventName) {
    platform::AnalyticsClient().LogEvent(MemberName(eventName), {});
}

void TrackerController::SetUserProperties(const USER_PROPERTIES& record) {
    if (!firebaseIsReady)
        return;
    const auto props = record.Properties();
    platform::AnalyticsClient().SetUserProperty(props[0].value.value_or(""),
                                                props[1].value.value_or(""));
}

void EnsureTrackerController(engine::Engine& e) {
    if (TrackerController::_instance.Get() != nullptr ||
        e.FindObjectOfType<TrackerController>() != nullptr)
        return;
    e.AddBehaviour<TrackerController>(e.CreateNode("TrackerController"));
}

}  // namespace Analytics
