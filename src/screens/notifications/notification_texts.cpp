/*
 * Holds the fixed message tables from which the schedule draws its titles and bodies. The include
 * matters for linking: a const array at namespace scope is private to its source file unless an
 * extern declaration, here the header's, comes first. The planner uses the tables' own sizes, but
 * the first daily entry is also the one TestNoti sends, so reordering changes that test.
 */
#include "screens/notifications/notification_texts.h"

namespace gameplay {

// The texts stay one literal each, as shipped.
// clang-format off
const std::array<NotificationContent, 8> kDailyContents = {{
    {"Daily Challenges Await You! 🧩 ",
     "“Solve today's brain-teasing challenges and earn exclusive rewards! Dive into the world of puzzles now!”"},
    {"New Levels Unlocked! 🌟 ",
     "“Exciting new levels have been added! Test your skills and unlock hidden mysteries. Can you conquer them all”"},
    {"Limited-Time Event: Puzzle Marathon! 🏁 ",
     "“Race against time in our special event! Complete puzzles, climb the leaderboard, and win amazing prizes. Ready, set, puzzle!”"},
    {"Mystery Box Unveiled! 🎁 ",
     "“Curious what's inside? Open the mystery box now and reveal exclusive puzzles and bonuses! Don’t miss out!”"},
    {"Challenge Friends to a Puzzle Duel! 🤼♂️ ",
     "“Compete head-to-head with friends! Send challenges and see who's the puzzle master. Let the games begin!”"},
    {"Exclusive Daily Rewards! 🎉 ",
     "“Log in today for special daily rewards! The more you play, the greater the prizes. Sharpen your mind with our puzzles!”"},
    {"Uncover the Secret Puzzle Zone! 🔍 ",
     "“Embark on a quest to discover our secret puzzle zone! Exclusive challenges await those who dare to enter. Are you up for it?”"},
    {"Puzzle of the Day! 🌞 ",
     "“Start your day with a mind-bending puzzle! Solve it for a daily boost of brainpower. Let the challenge begin!”"},
}};

// Keep the number of rows equal to the array size, here and in the header. With too few rows the
// remaining pointers would be null, and the planner builds std::string values from them, which is
// undefined for a null pointer. Too many rows do not compile.
const std::array<NotificationContent, 4> kReturnContents = {{
    {"Missed Your Brainy Moves! 😢",
     "*“We've noticed you haven't visited lately. Your puzzles miss you! Come back and showcase your brilliant strategies!”"},
    {"Daily Dose of Brain Boost! 🚀",
     "*“Your daily puzzle boost is waiting! Solve today's challenge and give your brain the exercise it craves. Let’s puzzle!”"},
    {"Mystery Puzzles Revealed! 🔍",
     "*“Uncover the mystery puzzles you've missed! Exciting challenges await. Log in now and reveal the secrets hidden within.”"},
    {"Unlock Exclusive Rewards! 🎁",
     "*“You've left some amazing rewards unclaimed! Log in now to unlock exclusive bonuses and discover what you've been missing.”"},
}};
// clang-format on

}  // namespace gameplay
