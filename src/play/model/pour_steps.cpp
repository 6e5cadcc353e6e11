#include "play/model/pour_steps.h"

#include "base/log.h"

namespace gameplay {

int ReserveSlots(std::vector<int32_t>& t, int32_t id, int amount) {
    int written = 0;
    for (size_t i = 0; i < t.size() && written < amount; ++i) {
        if (t[i] == kEmptySlot) {
            t[i] = id;
            ++written;
        }
    }
    return written;
}

int ClearTopLayers(std::vector<int32_t>& s, int amount) {
    int cleared = 0;
    for (int i = static_cast<int>(s.size()) - 1; i >= 0 && cleared < amount; --i) {
        if (s[static_cast<size_t>(i)] == kEmptySlot)
            continue;
        s[static_cast<size_t>(i)] = kEmptySlot;
        ++cleared;
    }
    return cleared;
}

int32_t GetIdHidden(const StructLevel& curentLevel, int indexBottle, int indexColor) {
    const int tubes = static_cast<int>(curentLevel.data.size());
    if (indexBottle < 0 || indexBottle >= tubes || indexColor < 0 ||
        indexColor >=
            static_cast<int>(curentLevel.data[static_cast<size_t>(indexBottle)].stick.size())) {
        base::log::Error("hidden layer: the level record has no slot {} in tube {}", indexColor,
                         indexBottle);
        return kHiddenLayer;
    }
    return curentLevel.data[static_cast<size_t>(indexBottle)]
        .stick[static_cast<size_t>(indexColor)];
}

int RevealHighestHidden(std::vector<int32_t>& s, int indexBottle, const StructLevel& curentLevel) {
    for (int i = static_cast<int>(s.size()) - 1; i >= 0; --i) {
        if (s[static_cast<size_t>(i)] != kHiddenLayer)
            continue;
        const int32_t id = GetIdHidden(curentLevel, indexBottle, i);
        s[static_cast<size_t>(i)] = id;
        return id == kHiddenLayer ? -1 : i;
    }
    return -1;
}

}  // namespace gameplay
