#pragma once
// The pictures of the colour symbols (assets/pictures/sym/1..16.svg): a
// shape per palette colour, told apart by outline alone.
#include <cstdint>
#include <string>

namespace gameplay {

inline constexpr int kSymbolCount = 16;
// A symbol's size as a share of a hidden layer's mark.
inline constexpr float kSymbolShare = 0.9f;

// "sym/N" for the colour id; "" for an empty slot or a hidden layer.
std::string SymbolPicture(int32_t id);

}  // namespace gameplay
