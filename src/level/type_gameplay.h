#pragma once
// Play type of the running level, shared by play and the profile; stored as
// its number. GameplayManager re-exports it as GameplayManager::TypeGameplay.
#include <cstdint>

enum class TypeGameplay : int32_t { normal = 0, special = 1 };
