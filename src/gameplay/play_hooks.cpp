#include "gameplay/play_hooks.h"

namespace gameplay {

PlayHooks& DefaultPlayHooks() {
    static PlayHooks hooks;
    return hooks;
}

}  // namespace gameplay
