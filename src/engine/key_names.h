#pragma once
// Key names as people write them in scripts and on command lines ("F12",
// "Escape", "a", "7") and the engine's key codes (engine/input.h).
#include <string>
#include <string_view>

namespace engine {

// The key code for a name (letters either case, digits, F1..F12, Escape,
// Enter, Space, Tab, Backspace, Left, Right, Up, Down, BackQuote); 0 when
// the name is not a key.
int KeyFromName(std::string_view name);
// The name KeyFromName reads back; "" for a code without one.
std::string KeyName(int key);

}  // namespace engine
