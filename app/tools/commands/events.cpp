// watersort-tools events list|tail|export|upload [FILE] [--name N] [--since T] [--json]
// Reads the analytics outbox (telemetry.db in the data folder) and, on
// request, uploads what is pending.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "base/atomic_file.h"
#include "core/data_dir.h"
#include "platform/http_client.h"
#include "platform/outbox.h"
#include "platform/telemetry_config.h"
#include "platform/uploader.h"
#include "tools/tool_command.h"

namespace {
// A namespace a command: the commands are compiled together in batches.
namespace events_command {

struct Options {
    std::string action;
    std::string file;
    std::string name;
    std::string since;
    bool json = false;
    int count = 10;
    bool noFollow = false;
    std::optional<std::string> dataDir;
    std::string telemetryEndpoint;
};

volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) {
    gStop = 1;
}

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "events: %s\n", message.c_str());
    return code;
}

// Unix seconds, or a UTC time "YYYY-MM-DDTHH:MM:SS" (a trailing Z allowed).
// Fields as written (year in full, month 1-12): each within its calendar
// range, the day within its month.
bool ValidUtcTime(const std::tm& t) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.tm_year < 1970 || t.tm_year > 9999 || t.tm_mon < 1 || t.tm_mon > 12)
        return false;
    const bool leap = (t.tm_year % 4 == 0 && t.tm_year % 100 != 0) || t.tm_year % 400 == 0;
    const int days = kDays[t.tm_mon - 1] + (t.tm_mon == 2 && leap ? 1 : 0);
    return t.tm_mday >= 1 && t.tm_mday <= days && t.tm_hour >= 0 && t.tm_hour <= 23 &&
           t.tm_min >= 0 && t.tm_min <= 59 && t.tm_sec >= 0 && t.tm_sec <= 59;
}

bool ParseSince(const std::string& text, int64_t& micros) {
    char* end = nullptr;
    errno = 0;
    const long long secs = std::strtoll(text.c_str(), &end, 10);
    if (!text.empty() && *end == '\0') {
        // Microseconds must fit an int64 (up to the year 294,000 or so).
        constexpr long long kMaxSeconds = std::numeric_limits<int64_t>::max() / 1000000;
        if (errno == ERANGE || secs < -kMaxSeconds || secs > kMaxSeconds)
            return false;
        micros = static_cast<int64_t>(secs) * 1000000;
        return true;
    }
    std::tm tm{};
    char tail[4] = {};
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%3s", &tm.tm_year, &tm.tm_mon,
                              &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, tail);
    if (n < 6 || (n == 7 && std::string(tail) != "Z"))
        return false;
    // timegm rolls a 13th month or a 99th minute into a later date: refuse it.
    if (!ValidUtcTime(tm))
        return false;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    micros = static_cast<int64_t>(timegm(&tm)) * 1000000;
    return true;
}

std::string IsoTime(int64_t micros) {
    const std::time_t t = static_cast<std::time_t>(micros / 1000000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return fmt::format("{}.{:03d}Z", buf, static_cast<int>((micros / 1000) % 1000));
}

std::string Line(const platform::OutboxRow& r, bool json) {
    if (json)
        return platform::RowToJson(r).dump(-1, ' ', false, base::Json::error_handler_t::replace);
    // The name and parameters go through JSON text, so no control character reaches the terminal.
    std::string line =
        fmt::format("{:>6}  {}  {:<17} {:<8} {} {}", r.id, IsoTime(r.timeMicros),
                    platform::KindName(r.kind), platform::StatusName(r.status),
                    base::Json(r.name).dump(-1, ' ', true, base::Json::error_handler_t::replace),
                    r.params.dump(-1, ' ', true, base::Json::error_handler_t::replace));
    if (!r.reason.empty())
        line += "  (" + r.reason + ")";
    return line;
}

base::Result<std::shared_ptr<platform::Outbox>> OpenOutbox(const Options& o) {
    // Only the upload writes; the rest reads and never makes a folder or a
    // file, nor moves a damaged one aside (it is reported).
    const bool reading = o.action != "upload";
    core::DataDirDef dd;
    if (o.dataDir)
        dd.given = *o.dataDir;
    dd.readOnly = reading;
    auto dir = core::ResolveDataDir(dd);
    if (!dir)
        return base::MakeError(dir.error());
    if (reading) {
        auto box = platform::Outbox::OpenReadOnly(*dir / platform::kOutboxFileName);
        if (!box)
            return base::MakeError(box.error());
        return std::shared_ptr<platform::Outbox>(std::move(*box));
    }
    const platform::TelemetryConfig cfg = platform::LoadTelemetryConfig();
    platform::OutboxLimits limits;
    limits.maxUnsentRows = cfg.maxUnsentRows;
    limits.keepDoneRows = cfg.keepDoneRows;
    auto box = platform::Outbox::Open(*dir / platform::kOutboxFileName, limits);
    if (!box)
        return base::MakeError(box.error());
    return std::shared_ptr<platform::Outbox>(std::move(*box));
}

// Pending rows this configuration cannot send: a channel without its
// credentials, an Adjust event without its token.
struct Waiting {
    int64_t credentials = 0;
    int64_t tokens = 0;
};

base::Result<Waiting> CountWaiting(platform::Outbox& box, const platform::UploaderCore& core,
                                   const platform::TelemetryConfig& cfg) {
    using K = platform::OutboxKind;
    Waiting w;
    auto analytics = box.Pending({K::Event, K::UserProperty, K::UserId}, -1);
    auto attribution = box.Pending({K::AdjustEvent, K::AdjustAdRevenue}, -1);
    if (!analytics)
        return base::MakeError(analytics.error());
    if (!attribution)
        return base::MakeError(attribution.error());
    if (!core.analyticsOn())
        w.credentials += static_cast<int64_t>(analytics->size());
    for (const auto& r : *attribution) {
        if (!core.attributionOn())
            ++w.credentials;
        else if (!platform::HasAdjustToken(cfg, r))
            ++w.tokens;
    }
    return w;
}

int Upload(const Options& o, const std::shared_ptr<platform::Outbox>& box) {
    platform::UploaderDef def;
    def.config = platform::LoadTelemetryConfig(o.telemetryEndpoint);
    if (def.config.analyticsEndpoint.empty() && def.config.attributionEndpoint.empty())
        return Fail(tools_app::kExitBadInput,
                    "no endpoint: give --telemetry-endpoint URL or set one in "
                    "assets/config/telemetry.json");
    for (const std::string* url :
         {&def.config.analyticsEndpoint, &def.config.attributionEndpoint}) {
        if (!url->empty() && !platform::SplitUrl(*url))
            return Fail(tools_app::kExitBadInput, "the endpoint is not an http(s) URL");
    }
    platform::HttpClientDef h;
    h.connectTimeoutSeconds = def.config.connectTimeoutSeconds;
    h.readTimeoutSeconds = def.config.readTimeoutSeconds;
    def.http = platform::MakeHttplibClient(h);
    def.outbox = box;
    const platform::TelemetryConfig cfg = def.config;
    auto before = box->CountPending();
    if (!before)
        return Fail(tools_app::kExitFailure, before.error());
    // A channel without its credentials says so here, once (the log).
    platform::UploaderCore core(def);
    // Until nothing is due at once: a backoff or the request budget ends the
    // run. Both are kept in the outbox, so the next run goes on from them.
    double wait = 0;
    for (int i = 0; i < 10000 && gStop == 0; ++i) {
        wait = core.Step(platform::UtcSeconds());
        if (wait > 0)
            break;
    }
    auto after = box->CountPending();
    auto waiting = CountWaiting(*box, core, cfg);
    if (!after || !waiting)
        return Fail(tools_app::kExitFailure, !after ? after.error() : waiting.error());
    std::string why;
    if (waiting->credentials > 0)
        why += fmt::format("; {} wait for the credentials named above", waiting->credentials);
    if (waiting->tokens > 0)
        why += fmt::format("; {} wait for an Adjust event token", waiting->tokens);
    // What this configuration could send but did not (a backoff, the budget).
    const int64_t due = *after - waiting->credentials - waiting->tokens;
    if (due > 0)
        why += fmt::format("; the next try in {:.0f} s", wait);
    std::printf("%d requests; %lld rows were pending, %lld still are%s\n", core.requestsSent(),
                static_cast<long long>(*before), static_cast<long long>(*after), why.c_str());
    // Rows that wait for a token the game does not have (as shipped, every
    // milestone's) are not a failure of the upload; anything else left is.
    return *after - waiting->tokens == 0 ? tools_app::kExitOk : tools_app::kExitFailure;
}

int Run(const Options& o) {
    int64_t since = 0;
    if (!o.since.empty() && !ParseSince(o.since, since))
        return Fail(tools_app::kExitBadInput,
                    "--since takes Unix seconds (at most 9223372036854) or a UTC time "
                    "YYYY-MM-DDTHH:MM:SS[Z]");
    if (o.action == "export" && o.file.empty())
        return Fail(tools_app::kExitBadInput, "export needs a FILE");
    auto box = OpenOutbox(o);
    if (!box)
        return Fail(tools_app::kExitFailure, box.error());

    platform::OutboxFilter f;
    f.name = o.name;
    f.sinceMicros = since;
    if (o.action == "list") {
        auto rows = (*box)->List(f);
        if (!rows)
            return Fail(tools_app::kExitFailure, rows.error());
        for (const auto& r : *rows)
            std::printf("%s\n", Line(r, o.json).c_str());
        const int64_t dropped = (*box)->DroppedCount();
        if (dropped > 0 && !o.json)
            std::printf("(%lld unsent rows were dropped past the outbox cap)\n",
                        static_cast<long long>(dropped));
        return tools_app::kExitOk;
    }
    if (o.action == "export") {
        auto rows = (*box)->List(f);
        if (!rows)
            return Fail(tools_app::kExitFailure, rows.error());
        std::string text;
        size_t n = 0;
        for (const auto& r : *rows) {
            text += Line(r, true) + '\n';
            ++n;
        }
        // A new file renamed into place: a link at the name is replaced, not followed.
        if (auto ok = base::WriteFileAtomic(o.file, text); !ok)
            return Fail(tools_app::kExitFailure, ok.error());
        std::printf("%zu rows written to %s\n", n, o.file.c_str());
        return tools_app::kExitOk;
    }
    if (o.action == "upload")
        return Upload(o, *box);

    // tail: the newest rows, then new ones as they come until interrupted.
    f.limit = o.count;
    f.newestFirst = true;
    int64_t last = 0;
    auto newest = (*box)->List(f);
    if (!newest)
        return Fail(tools_app::kExitFailure, newest.error());
    for (const auto& r : *newest) {
        std::printf("%s\n", Line(r, o.json).c_str());
        last = r.id;
    }
    std::fflush(stdout);
    if (o.noFollow)
        return tools_app::kExitOk;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    f.limit = -1;
    f.newestFirst = false;
    while (gStop == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        f.afterId = last;
        auto rows = (*box)->List(f);
        if (!rows)
            return Fail(tools_app::kExitFailure, rows.error());
        for (const auto& r : *rows) {
            std::printf("%s\n", Line(r, o.json).c_str());
            last = r.id;
        }
        std::fflush(stdout);
    }
    return tools_app::kExitOk;
}

const bool registered = tools_app::RegisterTool(
    "events", "list, follow, export or upload the analytics outbox", [](CLI::App& cmd) {
        auto o = std::make_shared<Options>();
        cmd.add_option("action", o->action, "list, tail, export or upload")
            ->required()
            ->check(CLI::IsMember({"list", "tail", "export", "upload"}));
        cmd.add_option("file", o->file, "export: the newline-delimited JSON file to write");
        cmd.add_option("--name", o->name, "only rows of this event or property name");
        cmd.add_option("--since", o->since,
                       "only rows at or after this time (Unix seconds or UTC "
                       "YYYY-MM-DDTHH:MM:SS)");
        cmd.add_flag("--json", o->json, "one JSON object a line");
        cmd.add_option("--count", o->count, "tail: how many of the newest rows first (default 10)")
            ->check(CLI::NonNegativeNumber);
        cmd.add_flag("--no-follow", o->noFollow, "tail: stop after the newest rows");
        cmd.add_option("--telemetry-endpoint", o->telemetryEndpoint,
                       "upload: the endpoint (default: assets/config/telemetry.json)");
        cmd.add_option(
            "--data-dir", o->dataDir,
            "data folder (default: $XDG_DATA_HOME/watersort or ~/.local/share/watersort)");
        return [o] { return Run(*o); };
    });

}  // namespace events_command
}  // namespace
