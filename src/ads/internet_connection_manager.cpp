#include "ads/internet_connection_manager.h"

#include <algorithm>
#include <cctype>

#include "base/escape.h"
#include "base/json.h"
#include "base/log.h"
#include "core/main_thread_dispatcher.h"

namespace meta {

base::Result<CountryData> ParseCountryAnswer(const std::string& body) {
    base::Json j;
    try {
        j = base::Json::parse(body);
    } catch (const std::exception&) {
        return base::MakeError("the answer is not JSON");
    }
    if (!j.is_object())
        return base::MakeError("the answer is not a JSON object");
    if (j.contains("status") && (!j["status"].is_string() || j["status"] != "success"))
        return base::MakeError("the lookup did not succeed");
    CountryData d;
    for (auto [key, field] : {std::pair{"country", &d.country}, {"countryCode", &d.countryCode}}) {
        if (!j.contains(key))
            continue;
        if (!j[key].is_string())
            return base::MakeError(std::string(key) + " is not text");
        *field = j[key].get<std::string>();
    }
    return d;
}

InternetConnectionManager::InternetConnectionManager(InternetConnectionDef def)
    : def_(std::move(def)) {
    if (!def_.http) {
        platform::HttpClientDef h;
        h.connectTimeoutSeconds = def_.timeoutSeconds;
        h.readTimeoutSeconds = def_.timeoutSeconds;
        h.bodyCapBytes = def_.bodyCapBytes;
        def_.http = platform::MakeHttpClient(h);
    }
}

InternetConnectionManager::~InternetConnectionManager() {
    cancel_->Trip();
    WaitIdle();
}

void InternetConnectionManager::WaitIdle() {
    if (worker_.joinable())
        worker_.join();
}

bool InternetConnectionManager::CheckLanguage() const {
    std::string l = def_.systemLanguage;
    std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return std::tolower(c); });
    return l == "vietnamese" || l == "vi" || l.rfind("vi_", 0) == 0 || l.rfind("vi-", 0) == 0;
}

void InternetConnectionManager::Awake() {
    isDoneGetData = true;
    isLanguageVN = CheckLanguage();
    if (isLanguageVN)
        isDoneCheckVN = true;
    CheckLocationVietnam();
}

void InternetConnectionManager::CheckLocationVietnam() {
    if (isLanguageVN) {
        IsLocationVietNam = true;
        if (def_.showBanner)
            def_.showBanner();
        return;
    }
    if (isDoneGetData)
        CheckCountryCode();
}

void InternetConnectionManager::CheckCountryCode() {
    if (def_.endpoint.empty())
        return;  // no endpoint configured: no request
    ++countCheckCountryVN;
    isDoneGetData = false;
    core::MainThreadDispatcher* d =
        def_.dispatcher ? def_.dispatcher : &core::MainThreadDispatcher::Instance();
    platform::HttpRequest req;
    req.method = "GET";
    req.url = def_.endpoint;
    req.contentType.clear();
    req.cancel = cancel_;
    // Never run on the worker: dropped while the dispatcher is not running.
    // The browser's client answers later (Start), on the main thread.
    auto work = [this, d, req, owner = def_.owner, http = def_.http] {
        http->Start(req, [this, d, owner](base::Result<platform::HttpResponse> answer) {
            if (platform::IsAbandoned(answer))
                return;  // the manager is gone or the app is closing
            d->RunOnMainThread(owner, [this, answer] { OnAnswer(answer); });
        });
    };
    WaitIdle();
    if (def_.useThread)
        worker_ = std::thread(work);
    else
        work();
}

void InternetConnectionManager::OnAnswer(const base::Result<platform::HttpResponse>& answer) {
    if (!answer || answer->status != 200) {
        IsLocationVietNam = false;
        base::log::Info("location check: {}",
                        !answer ? answer.error() : "HTTP status " + std::to_string(answer->status));
    } else if (answer->body.empty()) {
        return;  // no later lookup starts
    } else if (auto data = ParseCountryAnswer(answer->body); !data) {
        base::log::Info("location check: {}", data.error());
    } else if (!data->countryCode.empty()) {
        isDoneCheckVN = true;
        std::string code = data->countryCode;
        std::transform(code.begin(), code.end(), code.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        IsLocationVietNam = code == "vn";
        if (def_.showBanner)
            def_.showBanner();
    }
    isDoneGetData = true;
    if (countCheckCountryVN >= 4)
        isDoneCheckVN = true;
}

}  // namespace meta

#include "ads/ads_system.h"
#include "core/config.h"
#include "engine/engine.h"

namespace meta {

namespace {
bool g_checkedThisLaunch = false;
}

void InternetConnectionManagerObject::Awake() {
    if (g_checkedThisLaunch)
        return;  // once per launch, however often the scene loads
    g_checkedThisLaunch = true;
    InternetConnectionDef def;
    def.endpoint = InternetConnectionManagerObject::overrideSet
                       ? endpointOverride
                       : core::config::Get<std::string>("ads", "/geoEndpoint", "");
    def.systemLanguage = engine().platform().systemLanguage;
    def.owner = engine().OwnerOf(node());
    def.showBanner = [] {
        if (auto* ads = InAppAdvertising::AdsSystem::Instance()) {
            ads->Start();
            ads->controller().ShowBanner();
        }
    };
    manager_ = std::make_unique<InternetConnectionManager>(std::move(def));
    manager_->Awake();
}

void InternetConnectionManagerObject::OnDestroy() {
    manager_.reset();  // waits for a lookup in flight; its answer is dropped
}

}  // namespace meta
