#include "platform/desktop_telemetry.h"

#include "base/log.h"

namespace platform {

namespace {

base::Json ParamsJson(const EventParams& params) {
    base::Json j = base::Json::object();
    for (const EventParam& p : params) {
        if (const auto* s = std::get_if<std::string>(&p.value))
            j[p.name] = *s;
        else
            j[p.name] = std::get<double>(p.value);
    }
    return j;
}

}  // namespace

base::Result<std::shared_ptr<DesktopTelemetry>> DesktopTelemetry::Open(DesktopTelemetryDef def) {
    OutboxLimits limits;
    limits.maxUnsentRows = def.config.maxUnsentRows;
    limits.keepDoneRows = def.config.keepDoneRows;
    auto outbox = Outbox::Open(def.dataDir / kOutboxFileName, limits);
    if (!outbox)
        return base::MakeError(outbox.error());
    std::shared_ptr<DesktopTelemetry> t(new DesktopTelemetry());
    t->config_ = def.config;
    t->outbox_ = std::move(*outbox);
    t->installationId_ = t->outbox_->InstallationId();
    if (!def.http) {
        HttpClientDef h;
        h.connectTimeoutSeconds = def.config.connectTimeoutSeconds;
        h.readTimeoutSeconds = def.config.readTimeoutSeconds;
        def.http = MakeHttplibClient(h);
    }
    t->http_ = def.http;
    const bool anyEndpoint =
        !def.config.analyticsEndpoint.empty() || !def.config.attributionEndpoint.empty();
    if (def.upload && anyEndpoint) {
        UploaderDef u;
        u.config = def.config;
        u.outbox = t->outbox_;
        u.http = t->http_;
        t->uploader_ = std::make_unique<ThreadedUploader>(std::move(u));
    }
    if (def.upload) {
        DesktopTelemetry* self = t.get();
        t->probe_ = std::thread([self] {
            const DependencyStatus st = self->Probe();
            std::vector<DependencyCallback> waiting;
            {
                std::lock_guard lock(self->probeMutex_);
                self->probeResult_ = st;
                waiting.swap(self->waiting_);
            }
            self->probeDone_.notify_all();
            // Checks asked before the answer came are answered on this worker thread.
            for (auto& done : waiting)
                if (done)
                    done(st);
        });
    } else {
        t->probeResult_ = DependencyStatus{false, "uploads are off in this process", false};
    }
    ThreadedUploader* up = t->uploader_.get();
    t->writer_ = std::make_unique<ThreadedOutboxWriter>(t->outbox_, [up] {
        if (up != nullptr)
            up->Poke();
    });
    return t;
}

DesktopTelemetry::~DesktopTelemetry() {
    if (probe_.joinable())
        probe_.join();
    writer_.reset();  // commits and wakes the uploader one last time
    uploader_.reset();
}

void DesktopTelemetry::CheckDependencies(DependencyCallback done) {
    std::unique_lock lock(probeMutex_);
    if (!probeResult_) {
        waiting_.push_back(std::move(done));
        return;
    }
    const DependencyStatus st = *probeResult_;
    lock.unlock();
    if (done)
        done(st);
}

DependencyStatus DesktopTelemetry::WaitForProbe() {
    std::unique_lock lock(probeMutex_);
    probeDone_.wait(lock, [&] { return probeResult_.has_value(); });
    return *probeResult_;
}

DependencyStatus DesktopTelemetry::Probe() {
    DependencyStatus st;
    if (config_.analyticsEndpoint.empty()) {
        st.status = "no analytics endpoint is configured";
        st.configured = false;
        return st;
    }
    // The validation endpoint: reachable and accepting our ids, nothing recorded.
    HttpRequest req;
    req.url = config_.analyticsEndpoint +
              "/debug/mp/collect?firebase_app_id=" + UrlEncode(config_.firebaseAppId) +
              "&api_secret=" + UrlEncode(config_.apiSecret);
    base::Json body;
    body["app_instance_id"] = installationId_;
    body["events"] = base::Json::array();
    req.body = body.dump();
    auto res = http_->Send(req);
    if (!res)
        st.status = "the analytics endpoint is unreachable (" + res.error() + ")";
    else if (!res->Ok())
        st.status = "the analytics endpoint answered HTTP " + std::to_string(res->status);
    else
        st = {true, "available"};
    return st;
}

void DesktopTelemetry::Append(OutboxKind kind, const std::string& name, base::Json params,
                              std::optional<std::string> invalidReason) {
    OutboxRow row;
    row.uid = RandomHexId();
    row.timeMicros = NowMicros();
    row.kind = kind;
    row.name = name;
    row.params = std::move(params);
    if (invalidReason) {
        row.status = RowStatus::Invalid;
        row.reason = *invalidReason;
        base::log::Warning("analytics: {} {} kept but not sent: {}", KindName(kind), name,
                           *invalidReason);
    }
    writer_->Append(std::move(row));
}

void DesktopTelemetry::LogEvent(const std::string& name, const EventParams& params) {
    Append(OutboxKind::Event, name, ParamsJson(params), CheckEvent(name, params));
}

void DesktopTelemetry::SetUserProperty(const std::string& name, const std::string& value) {
    Append(OutboxKind::UserProperty, name, {{"value", value}}, CheckUserProperty(name, value));
}

void DesktopTelemetry::SetUserId(const std::string& id) {
    std::optional<std::string> bad;
    if (id.empty() || id.size() > 256)
        bad = "the user id must be 1 to 256 characters";
    Append(OutboxKind::UserId, "user_id", {{"value", id}}, bad);
}

void DesktopTelemetry::TrackEvent(const std::string& eventKey, std::optional<double> revenue,
                                  const std::string& currency) {
    base::Json p = base::Json::object();
    if (revenue) {
        p["revenue"] = *revenue;
        p["currency"] = currency;
    }
    std::optional<std::string> bad;
    auto it = config_.eventTokens.find(eventKey);
    if (it == config_.eventTokens.end() || it->second.empty())
        bad = "no Adjust event token is configured for this event";
    Append(OutboxKind::AdjustEvent, eventKey, std::move(p), bad);
}

void DesktopTelemetry::TrackAdRevenue(const std::string& source, double revenue,
                                      const std::string& currency, int adImpressionsCount) {
    base::Json p = base::Json::object();
    p["source"] = source;
    p["revenue"] = revenue;
    p["currency"] = currency;
    p["ad_impressions_count"] = adImpressionsCount;
    Append(OutboxKind::AdjustAdRevenue, "ad_revenue", std::move(p), std::nullopt);
}

}  // namespace platform
