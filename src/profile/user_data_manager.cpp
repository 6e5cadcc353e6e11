#include "profile/user_data_manager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "analytics/feature_records.h"
#include "analytics/tracker.h"
#include "base/json.h"
#include "base/log.h"
#include "base/saturate.h"
#include "profile/progress.h"
#include "profile/settings_keys.h"
#include "profile/ticks.h"

namespace {

std::unique_ptr<UserDataManager>& Installed() {
    static std::unique_ptr<UserDataManager> manager;
    return manager;
}

// Seconds since the manager was made, which happens as the app starts.
std::function<double()> SteadySecondsFromNow() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    return [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
}

std::function<int32_t()> SeededDraw() {
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return std::uniform_int_distribution<int32_t>(0, 999)(*engine); };
}

bool Contains(const std::vector<int32_t>& ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void Remove(std::vector<int32_t>& ids, int32_t id) {
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

const char* KindName(TypeSkin kind) {
    switch (kind) {
        case TypeSkin::Theme:
            return "theme";
        case TypeSkin::Bottle:
            return "bottle";
        case TypeSkin::Lid:
            return "lid";
    }
    return "skin";
}

}  // namespace

UserDataManager::UserDataManager(UserDataManagerDef def) : def_(std::move(def)) {
    if (!def_.appSeconds)
        def_.appSeconds = SteadySecondsFromNow();
    if (!def_.nowLocalTicks)
        def_.nowLocalTicks = meta::LocalNowTicks;
    if (!def_.draw0To999)
        def_.draw0To999 = SeededDraw();
    if (!def_.setUserProperty)
        def_.setUserProperty = [](std::string_view, const std::string& value) {
            Analytics::USER_PROPERTIES p;
            p.user_properties = Analytics::USER_PROPERTIES::USER_PROPERTIES_TYPE::time_play;
            p.value = value;
            Analytics::Tracker::SetUserProperties(p);
        };
}

UserDataManager& UserDataManager::Instance() {
    auto& manager = Installed();
    if (!manager)
        manager = std::make_unique<UserDataManager>();
    manager->Init();
    return *manager;
}

bool UserDataManager::IsInstanceExisting() {
    return Installed() != nullptr;
}

void UserDataManager::InstallInstance(std::unique_ptr<UserDataManager> manager) {
    Installed() = std::move(manager);
}

void UserDataManager::Init() {
    if (initialized_)
        return;
    initialized_ = true;
    themeDatas_ = def_.themeDatas ? *def_.themeDatas : meta::LoadThemeDatas();
    meta::RepairProgress();  // before `level` follows "highest_level"
    LoadProfile();
    FollowProgress(meta::settings::Get(meta::settings::kHighestLevel));
    if (isFirstSession_)
        SaveData();
    dicThemeDatas_.clear();
    for (const ThemeData& theme : themeDatas_)
        dicThemeDatas_[theme.id] = theme;
    BuildLockLists();
    SetStartDate();
}

::DataUser UserDataManager::NewProfile() const {
    ::DataUser user;
    user.FirstTimeOpen = def_.nowLocalTicks();
    user.LastTimeOpen = user.FirstTimeOpen;
    return user;
}

void UserDataManager::LoadProfile() {
    using namespace meta::settings;
    if (Has(kProfile)) {
        const std::string text = Get(kProfile);
        auto parsed = base::ParseRecord<::DataUser>(text);
        if (parsed) {
            dataUser_ = std::move(*parsed);
            dataUser_.LastTimeOpen = def_.nowLocalTicks();
            isFirstSession_ = false;
            return;
        }
        // Keep the unreadable text aside so a support request can still recover it.
        Set(kProfileUnreadable, text);
        base::log::Error(
            "profile: the stored profile \"{}\" does not read ({}); starting a new profile (the "
            "old text is kept under \"{}\")",
            kProfile.key, parsed.error(), kProfileUnreadable.key);
    }
    dataUser_ = NewProfile();
    isFirstSession_ = true;
}

void UserDataManager::BuildLockLists() {
    idsLockTheme_.clear();
    idsLockBottle_.clear();
    idsLockLid_.clear();
    idsLockAll_.clear();
    for (const ThemeData& theme : themeDatas_) {
        if (Contains(dataUser_.idsSkinUnlocked, theme.id))
            continue;
        switch (theme.typeSkin) {
            case TypeSkin::Theme:
                idsLockTheme_.push_back(theme.id);
                break;
            case TypeSkin::Bottle:
                idsLockBottle_.push_back(theme.id);
                break;
            case TypeSkin::Lid:
                idsLockLid_.push_back(theme.id);
                break;
            default:
                continue;  // a kind this build does not know
        }
        idsLockAll_.push_back(theme.id);
    }
}

void UserDataManager::SaveData() {
    if (!initialized_)
        return;
    meta::settings::Set(meta::settings::kProfile, base::WriteRecord(dataUser_));
}

std::vector<int32_t>& UserDataManager::LockList(TypeSkin kind) {
    switch (kind) {
        case TypeSkin::Bottle:
            return idsLockBottle_;
        case TypeSkin::Lid:
            return idsLockLid_;
        case TypeSkin::Theme:
            break;
    }
    return idsLockTheme_;
}

bool UserDataManager::UnlockTheme(int32_t id, bool isClaim, bool isUse) {
    return Unlock(TypeSkin::Theme, id, isClaim, isUse);
}
bool UserDataManager::UnlockBottle(int32_t id, bool isClaim, bool isUse) {
    return Unlock(TypeSkin::Bottle, id, isClaim, isUse);
}
bool UserDataManager::UnlockLid(int32_t id, bool isClaim, bool isUse) {
    return Unlock(TypeSkin::Lid, id, isClaim, isUse);
}

bool UserDataManager::Unlock(TypeSkin kind, int32_t id, bool isClaim, bool isUse) {
    std::vector<int32_t>& locked = LockList(kind);
    if (id == -1) {
        if (locked.empty()) {
            base::log::Warning("profile: no {} is left locked; nothing was unlocked",
                               KindName(kind));
            return false;
        }
        id = locked[static_cast<size_t>(def_.draw0To999()) % locked.size()];
    }
    if (!Find(id)) {
        base::log::Error("profile: no skin has id {}; nothing was unlocked", id);
        return false;
    }
    if (Contains(dataUser_.idsSkinUnlocked, id))
        return false;
    dataUser_.idsSkinUnlocked.push_back(id);
    if (isClaim) {
        if (isUse) {
            switch (kind) {
                case TypeSkin::Theme:
                    dataUser_.curTheme = id;
                    break;
                case TypeSkin::Bottle:
                    dataUser_.curBottle = id;
                    break;
                case TypeSkin::Lid:
                    dataUser_.curLid = id;
                    break;
            }
        }
        Remove(locked, id);
        Remove(idsLockAll_, id);
    }
    GetNewRandomSkin(id == dataUser_.idNextSkin);
    SaveData();
    return true;
}

void UserDataManager::GetNewRandomSkin(bool isRandom) {
    if (!isRandom)
        return;
    if (idsLockAll_.empty()) {
        dataUser_.idNextSkin = -1;
    } else if (Contains(idsLockTheme_, idUnlockFirst)) {
        dataUser_.idNextSkin = idUnlockFirst;
    } else {
        const auto r = static_cast<size_t>(def_.draw0To999());
        dataUser_.idNextSkin = idsLockAll_[r % idsLockAll_.size()];
    }
}

const ThemeData* UserDataManager::Find(int32_t id) const {
    auto it = dicThemeDatas_.find(id);
    return it == dicThemeDatas_.end() ? nullptr : &it->second;
}

const engine::Picture* UserDataManager::GetSpriteTheme(int32_t id) const {
    const ThemeData* theme = Find(id);
    if (!theme) {
        base::log::Error("profile: no skin has id {}; nothing to draw", id);
        return nullptr;
    }
    return &theme->sprite;
}

TypeTheme UserDataManager::GetTypeTheme(int32_t id) const {
    const ThemeData* theme = Find(id);
    if (!theme) {
        base::log::Error("profile: no skin has id {}; shown without a tag", id);
        return TypeTheme::None;
    }
    return theme->typeTheme;
}

const engine::Picture* UserDataManager::GetSpriteNextTheme() const {
    if (dataUser_.idNextSkin == -1)
        return nullptr;  // nothing left to offer
    return GetSpriteTheme(dataUser_.idNextSkin);
}

void UserDataManager::SetStartDate() {
    using namespace meta::settings;
    const int64_t now = def_.nowLocalTicks();
    if (Has(kDateInitialized)) {
        const std::string text = Get(kDateInitialized);
        if (auto since = meta::ParseDateTime(text)) {
            // A clock set back before the first launch counts as day 0.
            dayActive_ =
                static_cast<int32_t>(std::max<int64_t>(0, (now - *since) / meta::kTicksPerDay));
            return;
        }
        base::log::Warning(
            "profile: \"{}\" holds \"{}\", which is not a date-time; counting days from now",
            kDateInitialized.key, text);
    }
    Set(kDateInitialized, meta::FormatDateTime(now));
    dayActive_ = 0;
}

void UserDataManager::FollowProgress(int32_t highestLevel) {
    dataUser_.level = std::max(dataUser_.level, highestLevel - 1);
}

void UserDataManager::SetAppClock(std::function<double()> appSeconds) {
    const double pending = std::max(0.0, def_.appSeconds() - lastTimePlay_);
    def_.appSeconds = appSeconds ? std::move(appSeconds) : SteadySecondsFromNow();
    lastTimePlay_ = def_.appSeconds() - pending;
}

void UserDataManager::OnApplicationPause(bool paused) {
    if (!paused || !initialized_)
        return;
    const double now = def_.appSeconds();
    const double elapsed = now - lastTimePlay_;
    if (elapsed < 0) {
        lastTimePlay_ = now;  // the app clock restarted; nothing to count
    } else {
        // Count whole seconds and carry the fraction to the next pause.
        const double whole = std::floor(elapsed);
        // Saturates: a clock that jumps years ahead must not wrap the total.
        dataUser_.timePlay =
            base::AddSaturated(dataUser_.timePlay, static_cast<int64_t>(std::min(whole, 1e15)));
        lastTimePlay_ += whole;
    }
    SaveData();
    if (def_.setUserProperty)
        def_.setUserProperty("time_play", std::to_string(dataUser_.timePlay));
}

int32_t UserDataManager::CountAdShown(AdShown kind) {
    int32_t& count = kind == AdShown::Rewarded ? dataUser_.countRewardAds : dataUser_.countFullAds;
    count = base::AddSaturated(count, 1);
    SaveData();
    return count;
}

void UserDataManager::OnApplicationQuit() {
    SaveData();
}
