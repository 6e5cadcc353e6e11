// The local notifications: the plan of a pause (its boundaries), the texts as
// shipped, pause and resume through the game scene, the permission asked
// once, and posting what comes due.
#include <gtest/gtest.h>

#include <set>

#include "engine/engine.h"
#include "platform/notification_service.h"
#include "profile/ticks.h"
#include "screens/notifications/notification_controller.h"
#include "screens/notifications/notification_schedule.h"
#include "screens/notifications/notification_texts.h"
#include "support/game_session.h"

namespace {

using gameplay::ScheduledNotification;

// Times in these tests are local ticks, in 64 bits because a date in ticks is far beyond an int.
constexpr int64_t kHour = meta::kTicksPerSecond * 3600;
// 2026-12-25 00:00 local.
const int64_t kDay0 = *meta::ParseDateTime("2026-12-25T00:00:00");

// Days count from kDay0 as day 0, so At(1, 7, 59) is 07:59 on the morning after it.
int64_t At(int day, int hour, int minute = 0) {
    return kDay0 + day * meta::kTicksPerDay + hour * kHour + minute * meta::kTicksPerSecond * 60;
}

// Draws position 0 of whatever messages are left, which makes a plan the same on every run.
gameplay::DrawIndex First() {
    return [](int) { return 0; };
}

// A multiset drops the order of the plan but keeps repeats, so two messages at the same time do
// not pass for one.
std::multiset<int64_t> Times(const std::vector<ScheduledNotification>& v) {
    std::multiset<int64_t> out;
    for (const auto& n : v)
        out.insert(n.fireTicks);
    return out;
}

// The 14 are one for this evening, three a day for the next three days, and four return messages:
// 1 + 9 + 4.
TEST(NotificationPlan, APauseAtTenGivesTenDailyAndFourReturnMessages) {
    const auto plan = gameplay::PlanPauseSchedule(At(0, 10), First());
    ASSERT_EQ(plan.size(), 14u);
    std::multiset<int64_t> want;
    want.insert(At(0, 19, 59));  // today's 07:59 is past, 11:59 under four hours away
    for (int d = 1; d <= 3; ++d)
        for (int h : {7, 11, 19})
            want.insert(At(d, h, 59));
    // The return messages go out in the evening only, on days 4, 7, 10 and 14, after the daily
    // ones have run out.
    for (int d : {4, 7, 10, 14})
        want.insert(At(d, 19, 59));
    EXPECT_EQ(Times(plan), want);
    for (const auto& n : plan)
        EXPECT_EQ(n.channel, "channel_id");
}

TEST(NotificationPlan, TheFourHourTestComparesTheUnshiftedHourAndTakesEquality) {
    // The message for hour 20 fires at 19:59, but the test measures to 20:00. From 16:00 that is
    // exactly four hours and counts; from 16:01 it is 3 h 59 min and does not. Measured to 19:59,
    // 16:00 would fail too.
    struct Case {
        int hour, minute;
        bool todayEvening;
    } cases[] = {{16, 0, true}, {16, 1, false}, {15, 59, true}};
    for (const Case& c : cases) {
        const auto plan = gameplay::ScheduleDailyTime(20, At(0, c.hour, c.minute), First());
        const bool today = Times(plan).count(At(0, 19, 59)) == 1;
        EXPECT_EQ(today, c.todayEvening) << c.hour << ":" << c.minute;
        // Three following days are planned in any case, and today's message makes the fourth.
        EXPECT_EQ(plan.size(), c.todayEvening ? 4u : 3u);
    }
}

TEST(NotificationPlan, OneHourNeverRepeatsAMessageAndEveryHourDrawsFromAllEight) {
    // Always the last position: 7, 6, 5, 4 for each hour.
    const auto last = [](int size) { return size - 1; };
    // Position 7 comes first for every hour, which shows that each hour starts again from the full
    // set of eight. The size passed to the draw shrinks by one with each message taken.
    for (int hour : {8, 12, 20}) {
        // From midnight even the 8 o'clock message is more than four hours away, so today counts
        // for all three hours.
        const auto plan = gameplay::ScheduleDailyTime(hour, At(0, 0), last);
        ASSERT_EQ(plan.size(), 4u);
        std::set<std::string> titles;
        for (const auto& n : plan)
            titles.insert(n.title);
        EXPECT_EQ(titles.size(), 4u);
        EXPECT_EQ(plan[0].title, gameplay::kDailyContents[7].title);
        EXPECT_EQ(plan[3].title, gameplay::kDailyContents[4].title);
    }
    // A skipped day still uses up its message.
    const auto skipped = gameplay::ScheduleDailyTime(8, At(0, 10), last);
    // At 10:00 today's 07:59 is past. Its draw still took message 7, so the first one kept,
    // tomorrow's, has message 6.
    ASSERT_EQ(skipped.size(), 3u);
    EXPECT_EQ(skipped[0].title, gameplay::kDailyContents[6].title);
}

TEST(NotificationTexts, AreTheShippedBytes) {
    using gameplay::kDailyContents;
    using gameplay::kReturnContents;
    // Daily titles end with a space, return titles do not; every body is in
    // typographic quotes, the return ones after an asterisk.
    for (const auto& c : kDailyContents) {
        // The texts are compared as bytes, so a trimmed space or a quote replaced by a plain one
        // fails here.
        EXPECT_EQ(std::string(c.title).back(), ' ') << c.title;
        EXPECT_TRUE(std::string(c.body).starts_with("\xE2\x80\x9C")) << c.body;
        EXPECT_TRUE(std::string(c.body).ends_with("\xE2\x80\x9D")) << c.body;
    }
    for (const auto& c : kReturnContents) {
        EXPECT_NE(std::string(c.title).back(), ' ') << c.title;
        EXPECT_TRUE(std::string(c.body).starts_with("*\xE2\x80\x9C")) << c.body;
    }
    EXPECT_STREQ(kDailyContents[0].title, "Daily Challenges Await You! \xF0\x9F\xA7\xA9 ");
    EXPECT_STREQ(kDailyContents[4].title,
                 "Challenge Friends to a Puzzle Duel! \xF0\x9F\xA4\xBC\xE2\x99\x82\xEF\xB8\x8F ");
    // The opening quote is a literal of its own because a hex escape takes in every hex digit
    // after it: the C of Curious would become part of the escape. The E of Exciting below needs
    // the same split, while the Y of Your does not.
    EXPECT_STREQ(kDailyContents[3].body,
                 "\xE2\x80\x9C"
                 "Curious what's inside? Open the mystery box now and reveal "
                 "exclusive puzzles and bonuses! Don\xE2\x80\x99t miss out!\xE2\x80\x9D");
    EXPECT_STREQ(kDailyContents[1].body,
                 "\xE2\x80\x9C"
                 "Exciting new levels have been added! Test your skills and unlock "
                 "hidden mysteries. Can you conquer them all\xE2\x80\x9D");
    EXPECT_STREQ(kReturnContents[0].title, "Missed Your Brainy Moves! \xF0\x9F\x98\xA2");
    EXPECT_STREQ(kReturnContents[1].body,
                 "*\xE2\x80\x9CYour daily puzzle boost is waiting! Solve today's challenge and "
                 "give your brain the exercise it craves. Let\xE2\x80\x99s puzzle!\xE2\x80\x9D");
}

class Notifications : public test_support::GameSessionTest {
  protected:
    // The service belongs to the fixture and not to the session, so its record is kept when a test
    // boots the game a second time.
    void SetUp() override {
        GameSessionTest::SetUp();
        service = std::make_shared<platform::RecordingNotificationService>();
    }
    void BootAt(int64_t now) {
        clock = now;
        gameplay::GameSceneDef def;
        def.services.notifications = service;
        Boot(std::move(def));
        // The controller exists only after Boot, so its clock and draw are replaced here, before
        // the first frames of the wait. The clock is read through this at each call, so changing
        // the member moves the time.
        Controller().nowLocalTicks = [this] { return clock; };
        Controller().draw = First();
        Run("wait 0.2");
    }
    // Looked up on each call, as a second boot brings a new controller and a kept reference would
    // dangle.
    gameplay::NotificationController& Controller() {
        return *session->engine().FindObjectOfType<gameplay::NotificationController>();
    }
    std::shared_ptr<platform::RecordingNotificationService> service;
    int64_t clock = 0;
};

TEST_F(Notifications, TheChannelIsRegisteredAndPauseThenResumeLeavesNothingScheduled) {
    BootAt(At(0, 10));
    ASSERT_EQ(service->groups().size(), 1u);
    EXPECT_EQ(service->groups()[0].id, "Main");
    EXPECT_EQ(service->groups()[0].name, "Main notifications");
    ASSERT_EQ(service->channels().size(), 1u);
    // The same id that every planned message carries as its channel.
    EXPECT_EQ(service->channels()[0].id, "channel_id");
    EXPECT_EQ(service->channels()[0].name, "Default Channel");
    EXPECT_EQ(service->channels()[0].description, "Generic notifications");
    EXPECT_EQ(service->channels()[0].group, "Main");
    EXPECT_EQ(service->channels()[0].importance, 3);

    // Focus lost, then minimised: two pauses without a resume plan one set.
    Controller().OnApplicationPause(true);
    Controller().OnApplicationPause(true);
    // 14 and not 28: the second pause replaces the stored plan and does not add to it.
    EXPECT_EQ(gameplay::LoadSchedule().size(), 14u);
    Controller().OnApplicationPause(false);
    EXPECT_TRUE(gameplay::LoadSchedule().empty());
    // The same pair through the session's own commands, which must also end with nothing stored.
    Run("pause\nresume");
    EXPECT_TRUE(gameplay::LoadSchedule().empty());
}

TEST_F(Notifications, ThePermissionIsAskedOnceOnTheFirstReturnAndNeverAtTheSecondLaunch) {
    BootAt(At(0, 10));
    EXPECT_FALSE(Controller().permissionShown()) << "never in the middle of the first level";
    Run("pause\nresume\nwait 0.5");
    EXPECT_TRUE(Controller().permissionShown());
    // The flag is set as soon as the question is shown, before any answer, so leaving it
    // unanswered does not bring it back.
    EXPECT_EQ(core::Settings().GetInt("RequestNotification", 0), 1);
    Run("press btnAllowNotifications\nwait 0.5");
    EXPECT_FALSE(Controller().permissionShown());
    // 1 is stored for allowed; the refusal in the next test is 2.
    EXPECT_EQ(core::Settings().GetInt("notification_permission", 0), 1);
    // Only the session goes. The settings stay, so the next boot is a second launch by the same
    // player.
    session.reset();
    BootAt(At(1, 10));
    Run("pause\nresume\nwait 0.5");
    EXPECT_FALSE(Controller().permissionShown());
}

TEST_F(Notifications, WhatComesDueWhileTheGameRunsIsPostedOnceUnlessRefused) {
    BootAt(At(0, 10));
    Controller().OnApplicationPause(true);
    // In the background (no frames), the windowed loop posts from outside.
    EXPECT_EQ(gameplay::DeliverDueNotifications(*service, At(0, 19, 58)), 0);
    // Of the 14 stored, only today's 19:59 is due by 20:00. It is posted and taken out, which
    // leaves 13.
    EXPECT_EQ(gameplay::DeliverDueNotifications(*service, At(0, 20)), 1);
    ASSERT_EQ(service->shown().size(), 1u);
    EXPECT_EQ(service->shown()[0].channel, "channel_id");
    EXPECT_EQ(gameplay::DeliverDueNotifications(*service, At(0, 20)), 0) << "posted once";
    EXPECT_EQ(gameplay::LoadSchedule().size(), 13u);
    // A refusal: handed over and dropped.
    core::Settings().SetInt("notification_permission", 2);
    // Two messages are due by noon of day 1 and leave the schedule, 13 - 2 = 11, but the count
    // returned is of those posted, so it is 0.
    EXPECT_EQ(gameplay::DeliverDueNotifications(*service, At(1, 12)), 0);
    EXPECT_EQ(service->shown().size(), 1u);
    EXPECT_EQ(gameplay::LoadSchedule().size(), 11u);  // 07:59 and 11:59 of day 1
    // The developer's test notification, in the foreground, 30 s on.
    core::Settings().SetInt("notification_permission", 1);
    Controller().OnApplicationPause(false);
    EXPECT_EQ(service->displayed(), 0) << "the resume takes back what was shown";
    Controller().TestNoti();
    // Frames do not move this clock, so the 30 s are passed by hand. The wait then gives the
    // controller frames in which to find the message due.
    clock += 31 * meta::kTicksPerSecond;
    Run("wait 1.1");
    // shown() keeps the whole history, so the new message is the second one even though the resume
    // cleared the display.
    ASSERT_EQ(service->shown().size(), 2u);
    EXPECT_EQ(service->shown()[1].title, gameplay::kDailyContents[0].title);
}

TEST_F(Notifications, AStoredScheduleThatDoesNotReadIsDropped) {
    // The text is broken twice over, with an unclosed array and a number for a title. Loading must
    // give an empty schedule and not fail.
    core::Settings().SetString("notification_schedule", "[{\"title\": 3}");
    EXPECT_TRUE(gameplay::LoadSchedule().empty());
    EXPECT_EQ(gameplay::FormatLocalTicks(At(0, 19, 59)), "2026-12-25 19:59");
}

}  // namespace
