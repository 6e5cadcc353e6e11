#include "platform/remote_config_client.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "base/atomic_file.h"
#include "base/json.h"
#include "base/log.h"
#include "base/threads.h"
#include "platform/system_language.h"

namespace platform {

namespace {

class NullRemoteConfig final : public IRemoteConfigClient {
  public:
    void CheckDependencies(DependencyCallback done) override {
        if (done)
            done({false, "no remote-config client is installed"});
    }
    void Fetch(FetchCallback done) override {
        if (done)
            done({false, "no remote-config client is installed", {}, {}});
    }
    void Activate() override {}
    std::string GetValue(const std::string&) override { return {}; }
};

std::shared_ptr<IRemoteConfigClient>& Installed() {
    static std::shared_ptr<IRemoteConfigClient> c = std::make_shared<NullRemoteConfig>();
    return c;
}

struct Cache {
    std::string etag;
    RemoteEntries entries;
    bool present = false;
};

Cache ReadCache(const std::filesystem::path& file) {
    Cache c;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return c;
    std::stringstream ss;
    ss << in.rdbuf();
    base::Json j = base::Json::parse(ss.str(), nullptr, false);
    if (!j.is_object() || !j.contains("entries") || !j["entries"].is_object()) {
        base::log::Warning("remote config: the cached template {} is unreadable; ignored",
                           file.string());
        return c;
    }
    for (const auto& [k, v] : j["entries"].items()) {
        if (v.is_string())
            c.entries[k] = v.get<std::string>();
    }
    if (j.contains("etag") && j["etag"].is_string())
        c.etag = j["etag"].get<std::string>();
    c.present = true;
    return c;
}

void WriteCache(const std::filesystem::path& file, const Cache& c) {
    base::Json j;
    j["etag"] = c.etag;
    j["entries"] = c.entries;
    // A new file of a unique name, renamed into place: a link planted at the
    // name is never followed.
    if (auto ok = base::WriteFileAtomic(
            file, j.dump(2, ' ', false, base::Json::error_handler_t::replace), 0600);
        !ok)
        base::log::Error("remote config: {}", ok.error());
}

bool ValidEtag(const std::string& etag) {
    if (etag.size() > 256)
        return false;
    for (unsigned char c : etag)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

// What an answer means, the cache written; `answered` is set when the
// entries are the fetched ones (not on an error).
RemoteConfigFetch Answer(const base::Result<HttpResponse>& res,
                         const std::filesystem::path& cacheFile, const Cache& cache,
                         bool& answered) {
    RemoteConfigFetch f;
    if (!res) {
        f.error = res.error();  // kAbandoned too
        return f;
    }
    if (res->status == 304) {
        f.ok = true;
        f.state = RemoteConfigState::NoChange;
    } else if (!res->Ok()) {
        f.error = "HTTP " + std::to_string(res->status);
        return f;
    } else {
        auto parsed = ParseFetchAnswer(res->body);
        if (!parsed) {
            f.error = parsed.error();
            return f;
        }
        f = std::move(*parsed);
    }
    std::string etag = res->Header("etag");
    if (!ValidEtag(etag))
        etag.clear();
    switch (f.state) {
        case RemoteConfigState::NoChange:
            f.entries = cache.entries;
            break;
        case RemoteConfigState::Update:
            break;
        case RemoteConfigState::NoTemplate:
        case RemoteConfigState::EmptyConfig:
            f.entries.clear();
            break;
    }
    if (!cacheFile.empty()) {
        Cache next;
        next.entries = f.entries;
        next.etag = etag.empty() && f.state == RemoteConfigState::NoChange ? cache.etag : etag;
        next.present = true;
        WriteCache(cacheFile, next);
    }
    answered = true;
    return f;
}


}  // namespace

const char* StateName(RemoteConfigState state) {
    switch (state) {
        case RemoteConfigState::Update:
            return "UPDATE";
        case RemoteConfigState::NoChange:
            return "NO_CHANGE";
        case RemoteConfigState::NoTemplate:
            return "NO_TEMPLATE";
        case RemoteConfigState::EmptyConfig:
            return "EMPTY_CONFIG";
    }
    return "UNKNOWN";
}

IRemoteConfigClient& RemoteConfigClient() {
    return *Installed();
}

void InstallRemoteConfigClient(std::shared_ptr<IRemoteConfigClient> client) {
    Installed() = client ? std::move(client) : std::make_shared<NullRemoteConfig>();
}

base::Result<RemoteConfigFetch> ParseFetchAnswer(const std::string& body) {
    base::Json j = base::Json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return base::MakeError("the answer is not a JSON object");
    if (!j.contains("state") || !j["state"].is_string())
        return base::MakeError("the answer has no state");
    const std::string s = j["state"].get<std::string>();
    RemoteConfigFetch f;
    f.ok = true;
    if (s == "UPDATE")
        f.state = RemoteConfigState::Update;
    else if (s == "NO_CHANGE")
        f.state = RemoteConfigState::NoChange;
    else if (s == "NO_TEMPLATE")
        f.state = RemoteConfigState::NoTemplate;
    else if (s == "EMPTY_CONFIG")
        f.state = RemoteConfigState::EmptyConfig;
    else
        return base::MakeError(
            "the answer's state is not one of UPDATE, NO_CHANGE, "
            "NO_TEMPLATE, EMPTY_CONFIG");
    if (j.contains("entries")) {
        if (!j["entries"].is_object())
            return base::MakeError("the answer's entries are not an object");
        for (const auto& [k, v] : j["entries"].items()) {
            if (!v.is_string())
                return base::MakeError("an entry's value is not text");
            f.entries[k] = v.get<std::string>();
        }
    }
    return f;
}

DesktopRemoteConfig::DesktopRemoteConfig(DesktopRemoteConfigDef def) : def_(std::move(def)) {
    if (!def_.http) {
        HttpClientDef h;
        h.connectTimeoutSeconds = def_.settings.timeoutSeconds;
        h.readTimeoutSeconds = def_.settings.timeoutSeconds;
        // The documented timeout bounds the whole fetch, a dripping answer too.
        h.deadlineSeconds = def_.settings.timeoutSeconds;
        def_.http = MakeHttpClient(h);
    }
}

DesktopRemoteConfig::~DesktopRemoteConfig() {
    // A slow endpoint must not hold up the quit: the fetch is given up.
    cancel_->Trip();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& t : workers)
        t.join();
}

void DesktopRemoteConfig::Spawn(std::function<void()> work) {
    if constexpr (!base::kHasThreads) {
        work();  // the answer still reaches the game through the dispatcher
        return;
    }
    std::lock_guard lock(mutex_);
    workers_.emplace_back(std::move(work));
}

void DesktopRemoteConfig::CheckDependencies(DependencyCallback done) {
    // Nothing to wait for (the fetch is the first request): answered at once.
    DependencyStatus st;
    if (def_.settings.endpoint.empty())
        st = {false, "no remote-config endpoint is configured", false};
    else if (auto url = SplitUrl(def_.settings.endpoint); !url)
        st.status = "the remote-config endpoint is not usable: " + url.error();
    else
        st = {true, "available"};
    if (done)
        done(st);
}

void DesktopRemoteConfig::Fetch(FetchCallback done) {
    Spawn([this, done = std::move(done)] {
        FetchThen([done](const RemoteConfigFetch& f) {
            // Given up (the app is closing): nobody waits for the answer.
            if (done && f.error != kAbandoned)
                done(f);
        });
    });
}

std::string DesktopRemoteConfig::CachedEtag() {
    if (def_.dataDir.empty())
        return {};
    return ReadCache(def_.dataDir / kRemoteConfigCacheFile).etag;
}

RemoteConfigFetch DesktopRemoteConfig::FetchNow() {
    RemoteConfigFetch out;
    FetchThen([&out](const RemoteConfigFetch& f) { out = f; });
    return out;
}

void DesktopRemoteConfig::FetchThen(std::function<void(const RemoteConfigFetch&)> then) {
    RemoteConfigFetch f;
    if (def_.settings.endpoint.empty()) {
        f.error = "no remote-config endpoint is configured";
        then(f);
        return;
    }
    const std::filesystem::path cacheFile =
        def_.dataDir.empty() ? std::filesystem::path() : def_.dataDir / kRemoteConfigCacheFile;
    Cache cache = cacheFile.empty() ? Cache{} : ReadCache(cacheFile);

    HttpRequest req;
    req.url = def_.settings.endpoint;
    if (!def_.settings.apiKey.empty())
        req.url += (req.url.find('?') == std::string::npos ? "?key=" : "&key=") +
                   UrlEncode(def_.settings.apiKey);
    base::Json body;
    body["app_instance_id"] = def_.appInstanceId;
    body["app_id"] = def_.settings.appId;
    body["sdk_version"] = def_.settings.sdkVersion;
    body["language_code"] = def_.languageCode;
    req.body = body.dump();
    if (cache.present && !cache.etag.empty())
        req.headers["If-None-Match"] = cache.etag;
    req.cancel = cancel_;
    // Answered at once by a blocking client, later by the browser's (the
    // client says kAbandoned once this object is going: nothing is touched).
    def_.http->Start(req, [this, cacheFile, cache = std::move(cache),
                           then = std::move(then)](base::Result<HttpResponse> res) {
        bool answered = false;
        const RemoteConfigFetch f = Answer(res, cacheFile, cache, answered);
        if (answered) {
            std::lock_guard lock(mutex_);
            fetched_ = f.entries;
            hasFetched_ = true;
        }
        then(f);
    });
}
void DesktopRemoteConfig::Activate() {
    std::lock_guard lock(mutex_);
    if (hasFetched_)
        active_ = fetched_;
}

std::string DesktopRemoteConfig::GetValue(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = active_.find(key);
    return it == active_.end() ? std::string() : it->second;
}

std::string SystemLanguageCode() {
    std::string s = LocaleName();
    s = s.substr(0, s.find_first_of(".@"));
    if (s.empty() || s == "C" || s == "POSIX")
        return "en";
    for (char& c : s) {
        if (c == '_')
            c = '-';
        else if (!std::isalnum(static_cast<unsigned char>(c)))
            return "en";
    }
    return s.size() <= 16 ? s : "en";
}

}  // namespace platform
