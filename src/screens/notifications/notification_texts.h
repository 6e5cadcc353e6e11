#pragma once
// The texts of the local notifications, fixed in the app: eight daily
// messages and four return messages, byte for byte as the game ships them
// (emoji, typographic quotes, trailing spaces).
#include <array>

namespace gameplay {

struct NotificationContent {
    const char* title;
    const char* body;
};

extern const std::array<NotificationContent, 8> kDailyContents;   // `contents`
extern const std::array<NotificationContent, 4> kReturnContents;  // `contents2`

}  // namespace gameplay
