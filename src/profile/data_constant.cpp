#include "profile/data_constant.h"

#include <string>

#include "base/log.h"
#include "core/config.h"


namespace {

constexpr std::string_view kFile = "profile";

std::vector<engine::Picture> ReadPictures(std::string_view pointer, size_t minimum) {
    const base::Json& j = core::config::Find(kFile, pointer);
    std::vector<engine::Picture> pictures;
    try {
        if (j.is_array())
            pictures = j.get<std::vector<engine::Picture>>();
    } catch (const nlohmann::json::exception& e) {
        base::log::Error("profile: assets/config/profile.json{} does not read: {}", pointer,
                         e.what());
        pictures.clear();
    }
    if (pictures.size() < minimum) {
        base::log::Error(
            "profile: assets/config/profile.json{} needs {} pictures, has {}; missing ones are "
            "drawn blank",
            pointer, minimum, pictures.size());
        pictures.resize(minimum);
    }
    return pictures;
}

}  // namespace

DataConstant DataConstant::Load() {
    DataConstant c;
    auto get = [](std::string_view name, int32_t fallback) {
        // Level numbers and counts: never negative, never past any pack.
        return core::config::GetInRange<int32_t>(kFile, "/dataConstant/" + std::string(name),
                                                 fallback, 0, 1000000);
    };
    c.levelActiveItem = get("levelActiveItem", c.levelActiveItem);
    c.levelTutorialHint = get("levelTutorialHint", c.levelTutorialHint);
    c.levelTutorialTube = get("levelTutorialTube", c.levelTutorialTube);
    c.levelCheckSkipLevel = get("levelCheckSkipLevel", c.levelCheckSkipLevel);
    c.amountCheckSkipLevel = get("amountCheckSkipLevel", c.amountCheckSkipLevel);
    c.levelNotiTube = get("levelNotiTube", c.levelNotiTube);
    c.amountNotiTube = get("amountNotiTube", c.amountNotiTube);
    c.levelUnlockX3Time = get("levelUnlockX3Time", c.levelUnlockX3Time);
    // Level badges are numbered 0..3 by the end of a level; tiles need open and locked.
    c.sprLevelMap = ReadPictures("/dataConstant/sprLevelMap", 4);
    c.sprbgLevelMap = ReadPictures("/dataConstant/sprbgLevelMap", 2);
    return c;
}

void DataConstant::Awake() {
    *this = Load();
    instance_ = this;
}

void DataConstant::OnDestroy() {
    if (instance_ == this)
        instance_ = nullptr;
}
