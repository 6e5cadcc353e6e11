#include "platform/uploader.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "base/log.h"
#include "platform/event_limits.h"

namespace platform {

namespace {

const std::vector<OutboxKind> kAnalyticsEvents = {OutboxKind::Event};
const std::vector<OutboxKind> kAnalyticsState = {OutboxKind::UserProperty, OutboxKind::UserId};
const std::vector<OutboxKind> kAttribution = {OutboxKind::AdjustEvent, OutboxKind::AdjustAdRevenue};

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
    req.url = config.analyticsEndpoint +
              "/mp/collect?firebase_app_id=" + UrlEncode(config.firebaseAppId) +
              "&api_secret=" + UrlEncode(config.apiSecret);
    req.body = body.dump(-1, ' ', false, base::Json::error_handler_t::replace);
    return req;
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
        auto it = config.eventTokens.find(row.name);
        if (it == config.eventTokens.end() || it->second.empty())
            return base::MakeError("no Adjust event token is configured for " + row.name);
        f.emplace_back("event_token", it->second);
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
}

double UploaderCore::Step(double now) {
    now_ = now;
    double next = 60.0;
    const bool enabled[2] = {!def_.config.analyticsEndpoint.empty(),
                             !def_.config.attributionEndpoint.empty()};
    for (int c = 0; c < 2; ++c) {
        if (!enabled[c])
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
        const Outcome o = c == 0 ? StepAnalytics() : StepAttribution();
        if (o == Outcome::Sent || o == Outcome::Dropped)
            next = 0;
        else if (o == Outcome::Retry)
            next = std::min(next, ch.nextAt - now);
    }
    return std::max(0.0, next);
}

UploaderCore::Outcome UploaderCore::StepAnalytics() {
    std::vector<OutboxRow> events = def_.outbox->Pending(kAnalyticsEvents, kMaxEventsPerRequest);
    if (events.empty())
        return Outcome::Idle;
    // Pending user properties ride along with this request (they are part of
    // its user_properties); read before the state so none is marked unsent.
    std::vector<OutboxRow> state = def_.outbox->Pending(kAnalyticsState, 1000);
    HttpRequest req =
        BuildGa4Request(def_.config, appInstanceId_, events, def_.outbox->UserState());
    std::vector<int64_t> ids;
    for (const auto& r : events)
        ids.push_back(r.id);
    for (const auto& r : state)
        ids.push_back(r.id);
    def_.outbox->AddAttempt(ids);
    recent_.push_back(now_);
    ++requests_;
    return Finish(0, def_.http->Send(req), ids, now_);
}

UploaderCore::Outcome UploaderCore::StepAttribution() {
    std::vector<OutboxRow> rows = def_.outbox->Pending(kAttribution, 1);
    if (rows.empty())
        return Outcome::Idle;
    auto req = BuildAdjustRequest(def_.config, appInstanceId_, rows[0]);
    if (!req) {
        base::log::Warning("attribution: {} (row {} kept, not sent)", req.error(), rows[0].id);
        (void)def_.outbox->Mark({rows[0].id}, RowStatus::Invalid, req.error());
        return Outcome::Dropped;
    }
    def_.outbox->AddAttempt({rows[0].id});
    recent_.push_back(now_);
    ++requests_;
    return Finish(1, def_.http->Send(*req), {rows[0].id}, now_);
}

UploaderCore::Outcome UploaderCore::Finish(int channel, const base::Result<HttpResponse>& res,
                                           const std::vector<int64_t>& ids, double now) {
    ChannelState& ch = channels_[channel];
    const char* what = channel == 0 ? "analytics upload" : "attribution upload";
    if (res && res->Ok()) {
        ch.failures = 0;
        ch.nextAt = now;
        if (auto ok = def_.outbox->Mark(ids, RowStatus::Sent); !ok)
            base::log::Error("{}", ok.error());
        return Outcome::Sent;
    }
    const int status = res ? res->status : 0;
    if (!res || status == 429 || status >= 500) {
        // 1, 2, 4 ... s, jittered to 50-100 %, never above the cap.
        const double cap = def_.config.maxBackoffSeconds;
        double delay = std::min(cap, std::ldexp(1.0, std::min(ch.failures, 30)));
        delay *= 0.5 + 0.5 * def_.random();
        if (res) {
            const std::string after = res->Header("retry-after");
            char* end = nullptr;
            const double s = std::strtod(after.c_str(), &end);
            if (!after.empty() && end != after.c_str() && *end == '\0' && std::isfinite(s) &&
                s > delay)
                delay = s;
        }
        delay = std::min(delay, cap);
        ++ch.failures;
        ch.nextAt = now + delay;
        base::log::Info("{}: {}; retrying in {:.0f} s", what,
                        res ? fmt::format("HTTP {}", status) : res.error(), delay);
        return Outcome::Retry;
    }
    ch.failures = 0;
    ch.nextAt = now;
    const std::string reason = fmt::format("HTTP {}", status);
    base::log::Warning("{}: the service refused {} rows ({}); they are not sent again", what,
                       ids.size(), reason);
    (void)def_.outbox->Mark(ids, RowStatus::Rejected, reason);
    return Outcome::Dropped;
}

namespace {

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

ThreadedUploader::ThreadedUploader(UploaderDef def)
    : batchDelay_(def.config.batchDelaySeconds), core_(std::move(def)) {
    thread_ = std::thread([this] { Run(); });
}

ThreadedUploader::~ThreadedUploader() {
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
        const double wait = core_.Step(SteadySeconds());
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
