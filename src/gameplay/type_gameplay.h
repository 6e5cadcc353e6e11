#pragma once
// Play type of the running level; stored as its number. GameplayManager
// re-exports it as GameplayManager::TypeGameplay.
#include <cstdint>

enum class TypeGameplay : int32_t { normal = 0, special = 1 };
