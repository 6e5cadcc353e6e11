#include "platform/desktop_telemetry.h"

#include "base/log.h"
#include "base/threads.h"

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
        def.http = MakeHttpClient(h);
    }
    t->http_ = def.http;
    const bool anyEndpoint =
        !def.config.analyticsEndpoint.empty() || !def.config.attributionEndpoint.empty();
    if (def.upload && anyEndpoint) {
        UploaderDef u;
        u.config = def.config;
        u.outbox = t->outbox_;
        u.http = t->http_;
        if constexpr (!base::kHasThreads) {
            // No threads: the rows are written at once and the frame loop
            // steps the upload (StepUpload).
            t->steppedUploader_ = std::make_unique<UploaderCore>(std::move(u));
            t->writer_ = std::make_unique<DirectOutboxWriter>(t->outbox_);
            return t;
        }
        t->uploader_ = std::make_unique<ThreadedUploader>(std::move(u));
    }
    if constexpr (!base::kHasThreads) {
        t->writer_ = std::make_unique<DirectOutboxWriter>(t->outbox_);
        return t;
    }
    ThreadedUploader* up = t->uploader_.get();
    t->writer_ = std::make_unique<ThreadedOutboxWriter>(t->outbox_, [up] {
        if (up != nullptr)
            up->Poke();
    });
    return t;
}

void DesktopTelemetry::StepUpload(double now) {
    if (!steppedUploader_ || now < nextUploadAt_)
        return;
    nextUploadAt_ = now + steppedUploader_->Step(now);
}

DesktopTelemetry::~DesktopTelemetry() {
    writer_.reset();    // commits and wakes the uploader one last time
    uploader_.reset();  // abandons a request in flight: its rows stay pending
}

void DesktopTelemetry::CheckDependencies(DependencyCallback done) {
    if (done)
        done({true, "available"});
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
    // A row whose event token is not configured waits for one (the uploader
    // skips it); it is not invalid.
    Append(OutboxKind::AdjustEvent, eventKey, std::move(p), std::nullopt);
}

void DesktopTelemetry::TrackAdRevenue(const AdRevenueRecord& record) {
    base::Json p = base::Json::object();
    p["source"] = record.source;
    p["revenue"] = record.revenue;
    p["currency"] = record.currency;
    p["ad_impressions_count"] = record.adImpressionsCount;
    // Named as Adjust's server-to-server fields.
    if (!record.network.empty())
        p["ad_revenue_network"] = record.network;
    if (!record.unit.empty())
        p["ad_revenue_unit"] = record.unit;
    if (!record.placement.empty())
        p["ad_revenue_placement"] = record.placement;
    Append(OutboxKind::AdjustAdRevenue, "ad_revenue", std::move(p), std::nullopt);
}

}  // namespace platform
