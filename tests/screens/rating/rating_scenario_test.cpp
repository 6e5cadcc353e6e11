// The rate prompt and the star popup through the real game scene, with a
// review client that can fail at each step.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "platform/review_client.h"
#include "platform/url_opener.h"
#include "play/session/gameplay_manager.h"
#include "screens/rating/popup_rating.h"
#include "screens/rating/rate_control.h"
#include "support/game_session.h"

namespace {

// What the clients of one test saw; each client reports here while it lives.
struct ReviewLog {
    // clients rises with each construction and alive drops again in the destructor, so a test can
    // tell a client that was made and destroyed from one that was not made at all.
    int clients = 0, alive = 0, requests = 0, launches = 0;
    int failRequest = 0, failLaunch = 0;  // error codes to answer with (0: none)
};

// Answers both steps inside the call itself, with no delay of its own, so any waiting a test sees
// comes from the popup. The error codes are read from the log when the step runs, so a test can
// change them without touching a client.
class ScriptedClient final : public platform::IReviewClient {
  public:
    explicit ScriptedClient(std::shared_ptr<ReviewLog> log) : log_(std::move(log)) {
        ++log_->clients;
        ++log_->alive;
    }
    ~ScriptedClient() override { --log_->alive; }
    void RequestReviewFlow(std::function<void(int, platform::ReviewInfo)> done) override {
        ++log_->requests;
        // The token goes out even with an error code. On success the launch has to bring the same
        // token back, which proves that the popup passes on the info it was given.
        done(log_->failRequest, {"info"});
    }
    void LaunchReviewFlow(const platform::ReviewInfo& info,
                          std::function<void(int)> done) override {
        EXPECT_EQ(info.token, "info");
        ++log_->launches;
        done(log_->failLaunch);
    }

  private:
    // Shared with the fixture, so the counts can still be read after the popup has destroyed its
    // client.
    std::shared_ptr<ReviewLog> log_;
};

class Rating : public test_support::GameSessionTest {
  protected:
    // Boots nothing, so that a test can write settings before the scene reads them, or choose its
    // own services.
    void SetUp() override {
        GameSessionTest::SetUp();
        log = std::make_shared<ReviewLog>();
        opener = std::make_shared<platform::RecordingUrlOpener>();
    }
    void BootWithClient() {
        gameplay::GameSceneDef def;
        def.services.urlOpener = opener;
        // A factory rather than a client: each review flow makes its own. The lambda holds a copy
        // of the pointer, so every client of the test reports into one log.
        def.services.reviewClient = [l = log] { return std::make_unique<ScriptedClient>(l); };
        Boot(std::move(def));
        Run("wait 0.5");
    }
    engine::Engine& E() { return session->engine(); }
    // Searched for at each call, since a test may destroy the session and boot another. A scene
    // has to be running, because the result is dereferenced unchecked.
    gameplay::PopupRating& Stars() { return *E().FindObjectOfType<gameplay::PopupRating>(true); }
    gameplay::RateControl& Prompt() { return *E().FindObjectOfType<gameplay::RateControl>(true); }
    std::string Content() { return E().Get(Stars().txtContent)->text->text; }
    // Goes through the settings popup as a player does. The checks also hold on a second opening:
    // the popup must start over at RATE even if it was last closed on THANK. A failing ASSERT here
    // leaves this helper, not the calling test.
    void OpenStars() {
        Run("press btnSetting\nwait 0.5\npress btnStars\nwait 0.5");
        ASSERT_TRUE(Stars().shown()) << lastErr;
        ASSERT_EQ(Stars().view(), "RATE");
        ASSERT_EQ(Content(), gameplay::kContentRateUs);
    }
    std::shared_ptr<ReviewLog> log;
    std::shared_ptr<platform::RecordingUrlOpener> opener;
};

// Boots no scene: ShouldOffer is static and takes the count and the kind of play as arguments,
// while level_rate and rate_confirm come from the settings.
TEST_F(Rating, ThePromptComesAtEveryTenthLevelStartButTheTutorialCountsOnce) {
    // The authored thresholds: the hint tutorial at 10, the tube tutorial at 5.
    struct Case {
        // The number of level starts. A count of 20 is offered with level_rate 0 but not with
        // level_rate 20, since that setting holds the count of the last offer. 0 and 10 are
        // multiples of ten too, so they need rows of their own.
        int t;
        int levelRate, rateConfirm;
        bool normal, offered;
    } cases[] = {
        {10, 0, 0, true, false},  // the hint tutorial's count
        {20, 0, 0, true, true},   {30, 0, 0, true, true},
        {25, 0, 0, true, false},   // not a multiple of ten
        {20, 20, 0, true, false},  // already offered at this count
        {20, 0, 1, true, false},   // the player agreed to rate
        {20, 0, 0, false, false},  // special play
        {0, 0, 0, true, false},    // no level started
    };
    for (const Case& c : cases) {
        // Both settings are written for every row, so that a rate_confirm of 1 in one row can't
        // decide the next.
        core::Settings().SetInt("level_rate", c.levelRate);
        core::Settings().SetInt("rate_confirm", c.rateConfirm);
        EXPECT_EQ(gameplay::RateControl::ShouldOffer(c.t, c.normal), c.offered)
            << "t " << c.t << " level_rate " << c.levelRate << " rate_confirm " << c.rateConfirm;
    }
}

TEST_F(Rating, TheTwentiethLevelStartOffersThePromptAndItsButtonOpensTheStorePage) {
    // Has to be stored before the boot: the level started there takes the count from 19 to 20, a
    // multiple of ten, and the offer writes that 20 into level_rate.
    core::Settings().SetInt("total_time_play", 19);
    BootWithClient();
    EXPECT_EQ(core::Settings().GetInt("total_time_play", 0), 20);
    EXPECT_EQ(core::Settings().GetInt("level_rate", 0), 20);
    ASSERT_TRUE(Prompt().shown());
    Run("press btnRate");
    EXPECT_EQ(core::Settings().GetInt("rate_confirm", 0), 1);
    // An ASSERT, because the next line indexes the first entry.
    ASSERT_EQ(opener->opened().size(), 1u);
    EXPECT_EQ(opener->opened()[0], "market://details?id=" + E().platform().appIdentifier);
    EXPECT_TRUE(Prompt().shown()) << "it stays until closed";
    Run("press btnLaterRate\nwait 0.5");
    EXPECT_FALSE(Prompt().shown());
    // The same count again (a replay): no second offer.
    Run("press btnReplay\nwait 1");
    // By now level_rate is 20 and rate_confirm is 1; as the table above shows, either of them
    // alone holds back an offer at a count of 20.
    EXPECT_FALSE(Prompt().shown());
}

TEST_F(Rating, FourStarsAskForFeedbackAndFiveStartOneReview) {
    BootWithClient();
    OpenStars();
    // Checked on both sides of the 0.5 s delay: at 0.4 s the view is unchanged, at 0.6 s the
    // answer has come.
    Run("press btnStar4\nwait 0.4");
    EXPECT_EQ(Stars().view(), "RATE") << "the answer comes 0.5 s after the tap";
    Run("wait 0.2");
    EXPECT_EQ(Stars().view(), "FEEDBACK");
    EXPECT_EQ(Content(), gameplay::kContentFeedback);
    // Fewer than five stars must neither mark the game as rated nor create a review client.
    EXPECT_EQ(core::Settings().GetInt("rated", 0), 0);
    EXPECT_EQ(log->clients, 0);
    Run("press btnSendFeedback");
    EXPECT_EQ(Stars().view(), "THANK");
    EXPECT_EQ(Content(), gameplay::kContentThank);
    EXPECT_EQ(E().Get(Stars().imgLike)->image->sprite, Stars().iconHeart);
    Run("press btnThankOk\nwait 0.5");
    EXPECT_FALSE(Stars().shown());

    OpenStars();
    // The answer comes at 0.5 s and the scripted client finishes both steps at once, so at 0.6 s
    // the launch is counted while the flow still runs. THANK is due 2 s after the launch, about
    // 2.5 s after the tap; the next wait ends at 2.7 s.
    Run("press btnStar5\nwait 0.6");
    EXPECT_EQ(core::Settings().GetInt("rated", 0), 1);
    EXPECT_EQ(log->launches, 1);
    EXPECT_TRUE(Stars().reviewRunning());
    EXPECT_NE(Stars().view(), "THANK") << "2 s after the launch";
    Run("wait 2.1");
    EXPECT_EQ(Stars().view(), "THANK");
    EXPECT_EQ(log->alive, 0) << "the client went with its flow";
}

TEST_F(Rating, FiveThenOneOrFiveTwiceWithinHalfASecondStartOneFlow) {
    BootWithClient();
    OpenStars();
    // Each tap gets its own answer 0.5 s later: the five at 0.5 s, which starts the flow, and the
    // one at 0.7 s, which switches to FEEDBACK. The running flow isn't cancelled by that, so its
    // THANK still replaces FEEDBACK at about 2.5 s.
    Run("press btnStar5\nwait 0.2\npress btnStar1\nwait 0.5");
    EXPECT_EQ(Stars().flowsStarted(), 1);
    EXPECT_EQ(Stars().view(), "FEEDBACK") << "the one-star answer came second";
    Run("wait 2.1");
    EXPECT_EQ(Stars().view(), "THANK");

    Run("press btnThankOk\nwait 0.5");
    OpenStars();
    // Both answers are due by 0.8 s, at 0.5 s and 0.7 s, but the second finds a flow running and
    // starts none. The counters carry on from the first half of the test, hence 2.
    Run("press btnStar5\nwait 0.2\npress btnStar5\nwait 0.6");
    EXPECT_EQ(Stars().flowsStarted(), 2) << "one more flow, not two";
    EXPECT_EQ(log->clients, 2) << "each flow its own client";
    EXPECT_EQ(log->requests, 2);
    Run("wait 2.1");
    EXPECT_EQ(log->alive, 0);
}

TEST_F(Rating, AReviewErrorAtEitherStepShowsTheThankYouViewAtOnce) {
    // step is also the number of launches expected: with 0 the request fails and nothing is
    // launched, with 1 the request succeeds and the one launch fails.
    for (int step = 0; step < 2; ++step) {
        log->failRequest = step == 0 ? 3 : 0;
        log->failLaunch = step == 1 ? 5 : 0;
        BootWithClient();
        OpenStars();
        Run("press btnStar5\nwait 0.6");
        // At 0.6 s a successful flow would still be waiting out its 2 s; an error skips that wait.
        EXPECT_EQ(Stars().view(), "THANK") << "step " << step;
        EXPECT_FALSE(Stars().reviewRunning());
        EXPECT_EQ(core::Settings().GetInt("rated", 0), 1) << "set before the flow";
        EXPECT_EQ(log->launches, step) << "a failed request launches nothing";
        // The session goes before the log is cleared: a client still alive would lower alive in
        // its destructor and leave the fresh log at -1.
        session.reset();
        *log = {};
    }
}

TEST_F(Rating, TheDesktopClientOpensTheWebListingAndTheLinkDoesToo) {
    gameplay::GameSceneDef def;
    def.services.urlOpener = opener;  // the listing client on it
    Boot(std::move(def));
    Run("wait 0.5");
    OpenStars();
    Run("press btnDirectlyOpen");
    ASSERT_EQ(opener->opened().size(), 1u);
    EXPECT_EQ(opener->opened()[0],
              "https://play.google.com/store/apps/details?id=" + E().platform().appIdentifier);
    // reviewClient was left unset above, so five stars go through the default client, which adds a
    // second opened address to the same opener.
    Run("press btnStar5\nwait 0.6");
    EXPECT_EQ(opener->opened().size(), 2u);
    // An opener without a handler changes nothing else.
    opener->fail = true;
    // The opener records the address even when it reports failure, so the count reaches 3, and the
    // settings popup must stay open.
    Run("press btnCloseRating\nwait 0.5\npress btnSetting\nwait 0.5\npress btnRateStore");
    EXPECT_EQ(opener->opened().size(), 3u);
    EXPECT_TRUE(E().ActiveSelf(E().FindNode("SettingPopup")));
}

}  // namespace
