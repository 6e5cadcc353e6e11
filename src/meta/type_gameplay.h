#pragma once
// The two play types: the normal level run and the special (hard) run.
#include <cstdint>

enum class TypeGameplay : int32_t { normal = 0, special = 1 };
