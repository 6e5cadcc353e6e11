#pragma once
// Decides once per launch whether the player is in Vietnam: by the system
// language, else by an IP-geolocation lookup (a JSON answer with "status"
// and "countryCode"), and asks the ad controller for the banner once it
// knows. The GET runs on a worker thread; its result reaches the game only
// through the main-thread dispatcher, bound to the manager's scene object.
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/result.h"
#include "base/threads.h"
#include "engine/bind.h"
#include "platform/http_client.h"

namespace core {
class MainThreadDispatcher;
}

namespace meta {

struct CountryData {
    std::string country;
    std::string countryCode;
};

// Strict: a JSON object; a "status" other than "success" and a "country" or
// "countryCode" that is not text refuse it. Other keys are ignored.
base::Result<CountryData> ParseCountryAnswer(const std::string& body);

struct InternetConnectionDef {
    std::string endpoint;                              // empty: no lookup
    std::shared_ptr<platform::IHttpClient> http;       // null: cpp-httplib with the timeouts below
    core::MainThreadDispatcher* dispatcher = nullptr;  // null: the game's one instance
    // The scene object that owns the manager: the answer is dropped once it
    // is gone (without one, an answer is dropped too).
    engine::Owner owner;
    std::string systemLanguage = "English";
    std::function<void()> showBanner;  // the ad controller's ShowBanner
    double timeoutSeconds = 5.0;
    size_t bodyCapBytes = 16 * 1024;
    bool useThread = base::kHasThreads;  // false: the GET runs on the caller
};

class InternetConnectionManager {
  public:
    static inline bool IsLocationVietNam = false;

    explicit InternetConnectionManager(InternetConnectionDef def);
    ~InternetConnectionManager();  // waits for a lookup in flight (a browser's is dropped)

    float checkInternetInterval = 5.0f;
    int countCheckCountryVN = 0;
    bool isLanguageVN = false;
    bool isDoneCheckVN = false;
    bool isDoneGetData = false;

    // The wake-up: language, then the lookup.
    void Awake();
    void CheckLocationVietnam();
    bool CheckLanguage() const;
    void CheckCountryCode();
    // Joins the worker (tests, quit).
    void WaitIdle();

  private:
    void OnAnswer(const base::Result<platform::HttpResponse>& answer);
    InternetConnectionDef def_;
    std::thread worker_;
    // Tripped when the manager goes: an answer still on its way is dropped.
    std::shared_ptr<platform::HttpCancel> cancel_ = std::make_shared<platform::HttpCancel>();
};

}  // namespace meta

#include "engine/behaviour.h"

namespace meta {

// "InternetConnectionManager": runs the check once per launch when it wakes,
// with the endpoint of config/ads.json "geoEndpoint" (or the override the
// app sets from --geo-endpoint) and the device's system language.
class InternetConnectionManagerObject : public engine::Behaviour {
  public:
    static inline std::string endpointOverride;  // non-empty: replaces the configured one
    static inline bool overrideSet = false;
    void Awake() override;
    void OnDestroy() override;
    const char* TypeName() const override { return "InternetConnectionManager"; }

  private:
    std::unique_ptr<InternetConnectionManager> manager_;
};

}  // namespace meta
