#pragma once
// The analytics sink: turns typed records into events of the analytics
// client (platform::AnalyticsClient()), once that client's dependency check
// has reported it available. One per run; survives scene changes.
#include <string>
#include <vector>

#include "analytics/feature_records.h"
#include "engine/behaviour.h"
#include "platform/analytics_client.h"

namespace Analytics {

class TrackerController : public engine::BehaviourOf<TrackerController> {
  public:
    static inline engine::Ref<TrackerController> _instance;

    bool enableLog = true;
    std::vector<PropertyInfo> propertyInfo;
    std::vector<std::string> parameterName;
    std::vector<std::string> parameterValue;
    std::string stringCache;
    bool firebaseIsReady = false;
    std::string _null = "NONE";

    // The registered controller, else the first one in the loaded scenes (else null).
    static TrackerController* Instance();
    bool FirebaseIsReady() const { return firebaseIsReady; }

    void LogEvent(const FeatureRecord& record);
    void LogEventML(ML_EVENT_TYPE eventName);
    void SetUserProperties(const USER_PROPERTIES& record);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    // The app is closing: every phone-service request in flight (analytics,
    // remote configuration, the location lookup) is abandoned, so the quit
    // never waits on the network. The sink is the one telemetry object that
    // lives through every scene of the run, hence here.
    void OnApplicationQuit() override;
    const char* TypeName() const override { return "TrackerController"; }

    // The dependency check's result, on the main thread.
    void OnDependencies(const platform::DependencyStatus& status);

  private:
    bool registered_ = false;
};

// Creates the sink's scene object unless one exists.
void EnsureTrackerController(engine::Engine& e);

}  // namespace Analytics
