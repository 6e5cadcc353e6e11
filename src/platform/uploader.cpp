#include "platform/uploader.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <random>

#include "base/escape.h"
#include "base/log.h"
#include "platform/event_limits.h"

namespace platform {

namespace {

const std::vector<OutboxKind> kAnalyticsEvents = {OutboxKind::Event};
const std::vector<OutboxKind> kAnalyticsState = {OutboxKind::UserProperty, OutboxKind::UserId};
const std::vector<OutboxKind> kAttribution = {OutboxKind::AdjustEvent, OutboxKind::AdjustAdRevenue};
// The request budget and each channel's backoff, as JSON in outbox_meta.
constexpr const char* kPacingKey = "upload_pacing";
const char* const kChannelNames[2] = {"analytics", "attribution"};

std::string Ga4Query(const TelemetryConfig& config) {
    return "?firebase_app_id=" + UrlEncode(config.firebaseAppId) +
           "&api_secret=" + UrlEncode(config.apiSecret);
}

// Text from the service, for one log line.
std::string Quote(const std::string& text, size_t cap = 120) {
    std::string out = base::Escape(text);
    if (out.size() > cap)
        out = out.substr(0, cap) + "...";
    return out;
}

std::string Form(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [k, v] : fields) {
        if (!out.empty())
            out += '&';
        out += UrlEncode(k) + '=' + UrlEncode(v);
    }
    return out;
}

std::string JsonText(const base::Json& v) {
    if (v.is_string())
        return v.get<std::string>();
    return v.dump();
}

}  // namespace

HttpRequest BuildGa4Request(const TelemetryConfig& config, const std::string& appInstanceId,
                            const std::vector<OutboxRow>& events,
                            const std::map<std::string, std::string>& userState) {
    base::Json body;
    body["app_instance_id"] = appInstanceId;
    if (auto it = userState.find("user_id"); it != userState.end() && !it->second.empty())
        body["user_id"] = it->second;
    body["timestamp_micros"] = events.empty() ? NowMicros() : events.front().timeMicros;
    base::Json props = base::Json::object();
    for (const auto& [key, value] : userState) {
        if (key.rfind("up:", 0) == 0)
            props[key.substr(3)] = {{"value", value}};
    }
    body["user_properties"] = props;
    base::Json list = base::Json::array();
    for (const OutboxRow& r : events) {
        base::Json params = r.params.is_object() ? r.params : base::Json::object();
        params[kRowIdParam] = r.uid;
        list.push_back({{"name", WireEventName(r.name)}, {"params", params}});
    }
    body["events"] = list;
    HttpRequest req;
    req.url = config.analyticsEndpoint + "/mp/collect" + Ga4Query(config);
    req.body = body.dump(-1, ' ', false, base::Json::error_handler_t::replace);
    return req;
}

HttpRequest BuildGa4ValidationRequest(const TelemetryConfig& config,
                                      const std::string& appInstanceId) {
    base::Json body;
    body["app_instance_id"] = appInstanceId;
    body["events"] = base::Json::array();
    HttpRequest req;
    req.url = config.analyticsEndpoint + "/debug/mp/collect" + Ga4Query(config);
    req.body = body.dump();
    return req;
}

bool HasAdjustToken(const TelemetryConfig& config, const OutboxRow& row) {
    if (row.kind != OutboxKind::AdjustEvent)
        return true;
    auto it = config.eventTokens.find(row.name);
    return it != config.eventTokens.end() && !it->second.empty();
}

std::string AnalyticsOffReason(const TelemetryConfig& config) {
    if (config.analyticsEndpoint.empty())
        return "no analytics endpoint is configured";
    if (config.firebaseAppId.empty() && config.apiSecret.empty())
        return "analytics.firebaseAppId and analytics.apiSecret are not set";
    if (config.firebaseAppId.empty())
        return "analytics.firebaseAppId is not set";
    if (config.apiSecret.empty())
        return "analytics.apiSecret is not set";
    return {};
}

std::string AttributionOffReason(const TelemetryConfig& config) {
    if (config.attributionEndpoint.empty())
        return "no attribution endpoint is configured";
    if (config.appToken.empty())
        return "attribution.appToken is not set";
    return {};
}

std::vector<std::string> ValidationMessages(const std::string& body) {
    std::vector<std::string> out;
    const base::Json j = base::Json::parse(body, nullptr, false);
    if (!j.is_object() || !j.contains("validationMessages") || !j["validationMessages"].is_array())
        return out;
    const base::Json& list = j["validationMessages"];
    constexpr size_t kShown = 10;
    auto text = [](const base::Json& m, const char* key) {
        if (!m.is_object() || !m.contains(key))
            return std::string();
        return m[key].is_string() ? m[key].get<std::string>() : m[key].dump();
    };
    for (size_t i = 0; i < list.size() && i < kShown; ++i) {
        const base::Json& m = list[i];
        std::string line = Quote(text(m, "fieldPath"), 60) + ": " + Quote(text(m, "description")) +
                           " (" + Quote(text(m, "validationCode"), 40) + ")";
        out.push_back(std::move(line));
    }
    if (list.size() > kShown)
        out.push_back(fmt::format("... and {} more", list.size() - kShown));
    return out;
}

base::Result<HttpRequest> BuildAdjustRequest(const TelemetryConfig& config,
                                             const std::string& appInstanceId,
                                             const OutboxRow& row) {
    const std::string created = std::to_string(row.timeMicros / 1000000);
    std::vector<std::pair<std::string, std::string>> f = {{"s2s", "1"},
                                                          {"app_token", config.appToken}};
    HttpRequest req;
    req.contentType = "application/x-www-form-urlencoded";
    if (row.kind == OutboxKind::AdjustEvent) {
        if (!HasAdjustToken(config, row))
            return base::MakeError("no Adjust event token is configured for " + row.name);
        f.emplace_back("event_token", config.eventTokens.at(row.name));
        f.emplace_back("created_at_unix", created);
        f.emplace_back("environment", config.environment);
        if (row.params.contains("revenue")) {
            f.emplace_back("revenue", JsonText(row.params["revenue"]));
            f.emplace_back("currency", JsonText(row.params.value("currency", base::Json("USD"))));
        }
        req.url = config.attributionEndpoint + "/event";
    } else {
        f.emplace_back("source", JsonText(row.params.value("source", base::Json(""))));
        f.emplace_back("revenue", JsonText(row.params.value("revenue", base::Json(0))));
        f.emplace_back("currency", JsonText(row.params.value("currency", base::Json("USD"))));
        f.emplace_back("ad_impressions_count",
                       JsonText(row.params.value("ad_impressions_count", base::Json(1))));
        // Where the impression came from, when the SDK reports it (MAX does).
        for (const char* key : {"ad_revenue_network", "ad_revenue_unit", "ad_revenue_placement"}) {
            const std::string v = JsonText(row.params.value(key, base::Json("")));
            if (!v.empty())
                f.emplace_back(key, v);
        }
        f.emplace_back("created_at_unix", created);
        f.emplace_back("environment", config.environment);
        req.url = config.attributionEndpoint + "/ad_revenue";
    }
    f.emplace_back("external_device_id", appInstanceId);
    f.emplace_back("deduplication_id", row.uid);
    req.body = Form(f);
    return req;
}

UploaderCore::UploaderCore(UploaderDef def) : def_(std::move(def)) {
    if (!def_.random) {
        auto rng = std::make_shared<std::mt19937>(std::random_device{}());
        def_.random = [rng] { return std::uniform_real_distribution<double>(0, 1)(*rng); };
    }
    appInstanceId_ = def_.outbox->InstallationId();
    const std::string off[2] = {AnalyticsOffReason(def_.config), AttributionOffReason(def_.config)};
    const bool endpoint[2] = {!def_.config.analyticsEndpoint.empty(),
                              !def_.config.attributionEndpoint.empty()};
    for (int c = 0; c < 2; ++c) {
        on_[c] = off[c].empty();
        // An endpoint without its credentials would send requests the service
        // discards while answering 2xx: nothing goes, the rows wait.
        if (endpoint[c] && !on_[c])
            base::log::Warning(
                "{} upload is off: {} in assets/config/telemetry.json; its rows wait in the "
                "outbox",
                kChannelNames[c], off[c]);
    }
}

void UploaderCore::LoadPacing() {
    auto text = def_.outbox->ReadMeta(kPacingKey);
    if (!text) {
        base::log::Warning("{}; the upload pacing starts afresh", text.error());
        return;
    }
    const base::Json j = base::Json::parse(*text, nullptr, false);
    if (!j.is_object())
        return;
    auto number = [](const base::Json& v) {
        return v.is_number() && std::isfinite(v.get<double>()) ? v.get<double>() : 0.0;
    };
    // A clock set back must not leave a request budget or a backoff that
    // never ends: times ahead of now are taken as now.
    if (j.contains("recent") && j["recent"].is_array()) {
        for (const base::Json& t : j["recent"]) {
            const double at = std::min(number(t), now_);
            if (at > now_ - 60.0)
                recent_.push_back(at);
        }
        std::sort(recent_.begin(), recent_.end());
    }
    for (int c = 0; c < 2; ++c) {
        if (!j.contains(kChannelNames[c]) || !j[kChannelNames[c]].is_object())
            continue;
        const base::Json& ch = j[kChannelNames[c]];
        channels_[c].nextAt = std::min(number(ch.value("nextAt", base::Json(0))),
                                       now_ + def_.config.maxBackoffSeconds);
        channels_[c].failures =
            static_cast<int>(std::clamp(number(ch.value("failures", base::Json(0))), 0.0, 64.0));
    }
}

void UploaderCore::SavePacing() {
    base::Json j;
    j["recent"] = std::vector<double>(recent_.begin(), recent_.end());
    for (int c = 0; c < 2; ++c)
        j[kChannelNames[c]] = {{"nextAt", channels_[c].nextAt},
                               {"failures", channels_[c].failures}};
    if (auto ok = def_.outbox->WriteMeta(kPacingKey, j.dump()); !ok)
        base::log::Warning("{}", ok.error());
}

double UploaderCore::Step(double now) {
    now_ = now;
    if (!loaded_) {
        // Read at the first step, which knows the clock.
        loaded_ = true;
        LoadPacing();
    }
    double next = 60.0;
    if (pending_) {
        if (!*pending_->answer)
            return 0;  // still on its way: looked at again next step
        const Pending p = std::move(*pending_);
        pending_.reset();
        if (Handle(p, **p.answer) == Outcome::Abandoned)
            return next;
    }
    for (int c = 0; c < 2; ++c) {
        if (Stopping())
            return next;
        if (!on_[c])
            continue;
        ChannelState& ch = channels_[c];
        if (now < ch.nextAt) {
            next = std::min(next, ch.nextAt - now);
            continue;
        }
        while (!recent_.empty() && recent_.front() <= now - 60.0)
            recent_.pop_front();
        if (static_cast<int>(recent_.size()) >= def_.config.maxRequestsPerMinute) {
            next = std::min(next, recent_.front() + 60.0 - now);
            continue;
        }
        const Outcome o = c == 1 ? StepAttribution() : checked_ ? StepAnalytics() : StepCheck();
        if (o == Outcome::Sent || o == Outcome::Dropped)
            next = 0;
        else if (o == Outcome::Retry)
            next = std::min(next, ch.nextAt - now);
        else if (o == Outcome::Abandoned)
            return next;
        else if (o == Outcome::InFlight)
            return 0;
    }
    return std::max(0.0, next);
}

UploaderCore::Outcome UploaderCore::SendThen(HttpRequest req, Pending p) {
    req.cancel = def_.cancel;
    recent_.push_back(now_);
    ++requests_;
    // Counted before it goes: a kill during the request still spends the budget.
    SavePacing();
    // The callback holds only the answer's slot: it may come after this core is gone.
    p.answer = std::make_shared<Answer>();
    def_.http->Start(req, [slot = p.answer](base::Result<HttpResponse> res) {
        *slot = std::move(res);
    });
    if (*p.answer)
        return Handle(p, **p.answer);  // a blocking client: answered already
    pending_ = std::move(p);
    return Outcome::InFlight;
}

UploaderCore::Outcome UploaderCore::Handle(const Pending& p, const base::Result<HttpResponse>& res) {
    return p.check ? FinishCheck(res) : Finish(p.channel, res, p.ids);
}

UploaderCore::Outcome UploaderCore::StepCheck() {
    // Worth a request only once something waits to go.
    auto events = def_.outbox->Pending(kAnalyticsEvents, 1);
    if (!events)
        return Backoff(0, events.error(), nullptr, base::LogLevel::Error);
    if (events->empty())
        return Outcome::Idle;
    HttpRequest req = BuildGa4ValidationRequest(def_.config, appInstanceId_);
    // Its messages are read when they fit; a longer answer still passes.
    req.oversizedBodyIsError = false;
    Pending p;
    p.check = true;
    return SendThen(std::move(req), std::move(p));
}

UploaderCore::Outcome UploaderCore::FinishCheck(const base::Result<HttpResponse>& res) {
    if (IsAbandoned(res))
        return Outcome::Abandoned;
    if (!res || !res->Ok())
        return Backoff(0,
                       "the start-up check failed (" +
                           (res ? fmt::format("HTTP {}", res->status) : res.error()) + ")",
                       res ? &*res : nullptr, base::LogLevel::Info);
    // The failure count stays: only an acknowledged batch ends a backoff, so
    // a run that passes the check and then fails goes on doubling.
    checked_ = true;
    channels_[0].nextAt = now_;
    SavePacing();
    for (std::string m : ValidationMessages(res->body)) {
        // The service's text could quote the request: no secret reaches the log.
        constexpr std::string_view kHidden = "(hidden)";
        for (const std::string* secret : {&def_.config.apiSecret, &def_.config.firebaseAppId}) {
            if (secret->empty())
                continue;
            for (size_t at = m.find(*secret); at != std::string::npos;
                 at = m.find(*secret, at + kHidden.size()))
                m.replace(at, secret->size(), kHidden);
        }
        base::log::Warning("analytics upload: the start-up check reports {}", m);
    }
    if (res->bodyTooLong)
        base::log::Info("analytics upload: the start-up check's answer is too long to read");
    base::log::Info("analytics upload: the start-up check passed; uploading");
    return Outcome::Sent;
}

UploaderCore::Outcome UploaderCore::StepAnalytics() {
    auto events = def_.outbox->Pending(kAnalyticsEvents, kMaxEventsPerRequest);
    if (!events)
        return Backoff(0, events.error(), nullptr, base::LogLevel::Error);
    if (events->empty())
        return Outcome::Idle;
    // Pending user properties ride along with this request (they are part of
    // its user_properties); read before the state so none is marked unsent.
    auto state = def_.outbox->Pending(kAnalyticsState, 1000);
    if (!state)
        return Backoff(0, state.error(), nullptr, base::LogLevel::Error);
    auto user = def_.outbox->UserState();
    if (!user)
        return Backoff(0, user.error(), nullptr, base::LogLevel::Error);
    HttpRequest req = BuildGa4Request(def_.config, appInstanceId_, *events, *user);
    // A 2xx is the acknowledgement, whatever its body: the service does not
    // de-duplicate, so a resend would count the events twice.
    req.oversizedBodyIsError = false;
    std::vector<int64_t> ids;
    for (const auto& r : *events)
        ids.push_back(r.id);
    for (const auto& r : *state)
        ids.push_back(r.id);
    def_.outbox->AddAttempt(ids);
    Pending p;
    p.ids = std::move(ids);
    return SendThen(std::move(req), std::move(p));
}

UploaderCore::Outcome UploaderCore::StepAttribution() {
    // The oldest row that can go: one whose event token is not configured
    // waits (it is not sent yet, not invalid) without holding up the others.
    std::optional<OutboxRow> row;
    for (int64_t after = 0; !row;) {
        auto page = def_.outbox->Pending(kAttribution, 64, after);
        if (!page)
            return Backoff(1, page.error(), nullptr, base::LogLevel::Error);
        if (page->empty())
            return Outcome::Idle;
        for (OutboxRow& r : *page) {
            if (HasAdjustToken(def_.config, r)) {
                row = std::move(r);
                break;
            }
        }
        after = page->back().id;
    }
    auto req = BuildAdjustRequest(def_.config, appInstanceId_, *row);
    if (!req)
        return Outcome::Idle;  // not reached: the row has its token
    req->oversizedBodyIsError = false;
    def_.outbox->AddAttempt({row->id});
    Pending p;
    p.channel = 1;
    p.ids = {row->id};
    return SendThen(std::move(*req), std::move(p));
}

UploaderCore::Outcome UploaderCore::Backoff(int channel, const std::string& why,
                                            const HttpResponse* res, base::LogLevel level) {
    ChannelState& ch = channels_[channel];
    // 1, 2, 4 ... s, jittered to 50-100 %, never above the cap.
    const double cap = def_.config.maxBackoffSeconds;
    double delay = std::min(cap, std::ldexp(1.0, std::min(ch.failures, 30)));
    delay *= 0.5 + 0.5 * def_.random();
    if (res) {
        const std::string after = res->Header("retry-after");
        char* end = nullptr;
        const double s = std::strtod(after.c_str(), &end);
        if (!after.empty() && end != after.c_str() && *end == '\0' && std::isfinite(s) && s > delay)
            delay = s;
    }
    delay = std::min(delay, cap);
    ++ch.failures;
    ch.nextAt = now_ + delay;
    SavePacing();
    base::log::Write(level, fmt::format("{} upload: {}; retrying in {:.0f} s",
                                        kChannelNames[channel], why, delay));
    return Outcome::Retry;
}

UploaderCore::Outcome UploaderCore::Finish(int channel, const base::Result<HttpResponse>& res,
                                           const std::vector<int64_t>& ids) {
    // Given up at the quit: the rows stay pending and go later, same ids.
    if (IsAbandoned(res))
        return Outcome::Abandoned;
    ChannelState& ch = channels_[channel];
    if (res && res->Ok()) {
        ch.failures = 0;
        ch.nextAt = now_;
        SavePacing();
        if (auto ok = def_.outbox->Mark(ids, RowStatus::Sent); !ok)
            base::log::Error("{}", ok.error());
        return Outcome::Sent;
    }
    const int status = res ? res->status : 0;
    if (!res || status == 429 || status >= 500)
        return Backoff(channel, res ? fmt::format("HTTP {}", status) : res.error(),
                       res ? &*res : nullptr, base::LogLevel::Info);
    ch.failures = 0;
    ch.nextAt = now_;
    SavePacing();
    const std::string reason = fmt::format("HTTP {}", status);
    base::log::Warning("{} upload: the service refused {} rows ({}); they are not sent again",
                       kChannelNames[channel], ids.size(), reason);
    (void)def_.outbox->Mark(ids, RowStatus::Rejected, reason);
    return Outcome::Dropped;
}

double UtcSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {

UploaderDef WithCancel(UploaderDef def, std::shared_ptr<const HttpCancel> cancel) {
    def.cancel = std::move(cancel);
    return def;
}

}  // namespace

ThreadedUploader::ThreadedUploader(UploaderDef def)
    : batchDelay_(def.config.batchDelaySeconds), core_(WithCancel(std::move(def), cancel_)) {
    thread_ = std::thread([this] { Run(); });
}

ThreadedUploader::~ThreadedUploader() {
    // The request in flight is abandoned, not waited for: a quit returns at
    // once whatever the network does.
    cancel_->Trip();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ThreadedUploader::Poke() {
    {
        std::lock_guard lock(mutex_);
        poked_ = true;
    }
    wake_.notify_all();
}

void ThreadedUploader::Run() {
    for (;;) {
        const double wait = core_.Step(UtcSeconds());
        std::unique_lock lock(mutex_);
        if (stop_)
            return;
        if (wait > 0) {
            wake_.wait_for(lock, std::chrono::duration<double>(wait),
                           [&] { return stop_ || poked_; });
        }
        if (stop_)
            return;
        if (poked_) {
            // Gather a batch: rows committed in the next moments go in one request.
            poked_ = false;
            wake_.wait_for(lock, std::chrono::duration<double>(batchDelay_), [&] { return stop_; });
            if (stop_)
                return;
        }
    }
}

}  // namespace platform
