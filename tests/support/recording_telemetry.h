#pragma once
// Analytics, attribution and remote-configuration clients that record what
// the game asks of them, with a scripted dependency check and fetch.
// Header-only: only suites that link the analytics module include it.
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/analytics_client.h"
#include "platform/remote_config_client.h"

namespace test_support {

struct RecordedEvent {
    std::string name;
    platform::EventParams params;
    // "name=value,name=value" for compact comparisons.
    std::string Text() const {
        std::string out;
        for (const auto& p : params) {
            if (!out.empty())
                out += ',';
            out += p.name + '=' + std::get<std::string>(p.value);
        }
        return out;
    }
};

class RecordingTelemetry : public platform::IAnalyticsClient, public platform::IAttributionClient {
  public:
    platform::DependencyStatus check{true, "available"};
    bool answerOnWorkerThread = false;
    std::vector<RecordedEvent> events;
    std::vector<std::pair<std::string, std::string>> userProperties;
    std::vector<std::string> userIds;
    std::vector<std::string> adjustEvents;
    std::vector<platform::AdRevenueRecord> adRevenue;

    void CheckDependencies(platform::DependencyCallback done) override {
        if (answerOnWorkerThread)
            std::thread([done, st = check] { done(st); }).join();
        else
            done(check);
    }
    void LogEvent(const std::string& name, const platform::EventParams& params) override {
        events.push_back({name, params});
    }
    void SetUserProperty(const std::string& name, const std::string& value) override {
        userProperties.emplace_back(name, value);
    }
    void SetUserId(const std::string& id) override { userIds.push_back(id); }
    std::string DeviceId() override { return "device-1"; }
    void TrackEvent(const std::string& key, std::optional<double>, const std::string&) override {
        adjustEvents.push_back(key);
    }
    void TrackAdRevenue(const platform::AdRevenueRecord& r) override { adRevenue.push_back(r); }

    std::vector<std::string> EventNames() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            out.push_back(e.name);
        return out;
    }
};

class ScriptedRemoteConfig : public platform::IRemoteConfigClient {
  public:
    platform::DependencyStatus check{true, "available"};
    platform::RemoteConfigFetch answer{true, "", platform::RemoteConfigState::Update, {}};
    int fetches = 0;

    void CheckDependencies(platform::DependencyCallback done) override { done(check); }
    void Fetch(platform::FetchCallback done) override {
        ++fetches;
        if (answer.ok)
            fetched_ = answer.entries;
        done(answer);
    }
    void Activate() override { active_ = fetched_; }
    std::string GetValue(const std::string& key) override {
        auto it = active_.find(key);
        return it == active_.end() ? std::string() : it->second;
    }

  private:
    platform::RemoteEntries fetched_, active_;
};

}  // namespace test_support
