/*
 * Checks how an Engine runs behaviours on its node tree and how scenes replace one another. Tests
 * build nodes, attach small behaviours that record the calls they get, advance time by hand with
 * Step or Run, then compare the record with the expected order. Much of it turns on timing: what
 * happens inside AddBehaviour, SetActive or Destroy, and what waits for a later point in the
 * frame. Logs are written through raw pointers, so a log must be declared before the engine that
 * may still write to it while being torn down.
 */
#include <gtest/gtest.h>

#include "base/log.h"
#include "engine/engine.h"

namespace {

using engine::Engine;
using engine::NodeDef;
using engine::NodeId;

// Writes "tag:event" lines to a log shared by several recorders, so one vector shows the order
// across nodes. Update is counted instead of logged, which keeps the expected lists free of
// per-frame lines.
struct SceneRecorder : engine::BehaviourOf<SceneRecorder> {
    std::vector<std::string>* log = nullptr;
    std::string tag;
    int updates = 0;
    void Awake() override { Note("awake"); }
    void OnEnable() override { Note("enable"); }
    void Start() override { Note("start"); }
    void Update(float) override { ++updates; }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
    void Note(const std::string& what) {
        // The log is null until a test sets it, which is after AddBehaviour has returned. Awake on
        // an active node has already run by then, so without this check it would write through
        // null.
        if (log)
            log->push_back(tag + ":" + what);
    }
};

// Holds handles to its own children; a copy must point at the copy's children.
struct Holder : engine::BehaviourOf<Holder> {
    NodeId part;
    engine::Ref<SceneRecorder> recorder;
    NodeId outside;
    // Each handle the behaviour holds has to be passed to remap here, as a field left out would
    // still name the template's object after a copy. Handles from outside the copied subtree can
    // be passed too, since remap leaves them as they are.
    void RemapRefs(engine::NodeRemap& remap) override {
        remap(part);
        remap(recorder);
        remap(outside);
    }
};

TEST(Behaviour, LifecycleOrderAndInactiveNodesWakeWhenShown) {
    std::vector<std::string> log;  // outlives the engine, whose end runs OnDestroy
    Engine e;
    NodeId shown = e.CreateNode("shown");
    NodeId hidden = e.CreateNode(NodeDef{.name = "hidden", .active = false});
    auto add = [&](NodeId n, const char* tag) {
        SceneRecorder* r = e.AddBehaviour<SceneRecorder>(n);
        r->log = &log;
        r->tag = tag;
        r->Note("added");  // Awake ran inside AddBehaviour for an active node, before this
        return r;
    };
    SceneRecorder* a = add(shown, "a");
    // Nothing but "added" is recorded for b, because its node is inactive and Awake is held back
    // until the node is shown.
    SceneRecorder* b = add(hidden, "b");
    e.Step(0.1f);
    EXPECT_EQ(log,
              (std::vector<std::string>{"a:added", "b:added", "a:start"}));  // no log at Awake yet
    EXPECT_EQ(b->updates, 0);
    log.clear();
    // By now b has its log, so its delayed Awake and OnEnable are recorded, unlike those of a.
    // Start follows by the end of the next step.
    e.SetActive(hidden, true);
    e.Step(0.1f);
    e.SetActive(shown, false);
    e.Step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"b:awake", "b:enable", "b:start", "a:disable"}));
    // Three steps were taken in all: a was active for the first and second, b for the second and
    // third.
    EXPECT_EQ(a->updates, 2);
    EXPECT_EQ(b->updates, 2);
    log.clear();
    // No step follows before the log is read, so a Destroy made between frames must have run both
    // callbacks before returning.
    e.Destroy(hidden);
    EXPECT_EQ(log, (std::vector<std::string>{"b:disable", "b:destroy"}));
}

TEST(Behaviour, DestroyDuringUpdateIsDeferredToTheEndOfTheFrame) {
    Engine e;
    struct Killer : engine::Behaviour {
        std::vector<NodeId> victims;
        // Starts true and is combined with &&, so a single victim found dead leaves it false for
        // good.
        bool sawAlive = true;
        void Update(float) override {
            for (NodeId v : victims)
                engine().Destroy(v);
            for (NodeId v : victims)
                sawAlive = sawAlive && engine().IsAlive(v);
        }
    };
    NodeId parent = e.CreateNode("parent");
    std::vector<NodeId> kids;
    for (int i = 0; i < 5; ++i)
        kids.push_back(e.CreateNode("kid", parent));
    std::vector<SceneRecorder*> recorders;
    for (NodeId k : kids)
        recorders.push_back(e.AddBehaviour<SceneRecorder>(k));
    Killer* killer = e.AddBehaviour<Killer>(e.CreateNode("killer"));
    // Two kids that are not neighbours are removed, so the check on Children also shows that the
    // remaining 0, 2 and 4 keep their order.
    killer->victims = {kids[1], kids[3]};
    e.Step(0.1f);
    EXPECT_TRUE(killer->sawAlive);  // still there for the rest of the frame
    EXPECT_EQ(recorders[4]->updates, 1);
    EXPECT_FALSE(e.IsAlive(kids[1]));
    EXPECT_EQ(e.Children(parent), (std::vector<NodeId>{kids[0], kids[2], kids[4]}));
    EXPECT_EQ(e.FindObjectsOfType<SceneRecorder>().size(), 3u);
}

TEST(Behaviour, InstantiateDeepCopiesTheTemplateAndRemapsHandles) {
    Engine e;
    // The template has a local x of 7 and the board below stands at 100, which lets the checks
    // tell a kept local position from a kept world position.
    NodeId tmpl =
        e.CreateNode(NodeDef{.name = "tube", .parent = e.TemplateRoot(), .position = {7, 0}});
    NodeId part = e.CreateNode(NodeDef{.name = "layer", .parent = tmpl, .image = engine::Image{}});
    e.Get(part)->image->color = {1, 0, 0, 1};
    NodeId elsewhere = e.CreateNode("elsewhere");
    SceneRecorder* rec = e.AddBehaviour<SceneRecorder>(part);
    // Holder sits on the template's root and gets one handle of each kind: a node inside the
    // subtree, a behaviour inside it, and a node outside it.
    Holder* h = e.AddBehaviour<Holder>(tmpl);
    h->part = part;
    h->recorder = rec;
    h->outside = elsewhere;
    EXPECT_FALSE(rec->awoken());  // templates sit under an inactive root

    NodeId board = e.CreateNode(NodeDef{.name = "board", .position = {100, 100}});
    NodeId copy = e.Instantiate(tmpl, board);
    ASSERT_TRUE(e.IsAlive(copy));
    EXPECT_EQ(e.Parent(copy), board);
    EXPECT_FLOAT_EQ(e.LocalPosition(copy).x, 7.0f);
    Holder* ch = e.GetBehaviour<Holder>(copy);
    ASSERT_NE(ch, nullptr);
    NodeId copiedPart = e.FindChild(copy, "layer");
    EXPECT_EQ(ch->part, copiedPart);
    EXPECT_NE(ch->part, part);
    EXPECT_EQ(ch->outside, elsewhere);  // outside the subtree: unchanged
    // Asserted, not just expected, because the next lines go through the reference.
    ASSERT_TRUE(ch->recorder);
    EXPECT_EQ(ch->recorder->node(), copiedPart);
    EXPECT_TRUE(ch->recorder->awoken());
    EXPECT_EQ(e.Get(copiedPart)->image->color, (engine::Color{1, 0, 0, 1}));

    e.Get(copiedPart)->image->color.a = 0.5f;  // a copy, not a share
    EXPECT_FLOAT_EQ(e.Get(part)->image->color.a, 1.0f);

    // With keepWorld the copy stays at world x 7 although its parent is at 100. The first copy
    // kept its local x of 7 instead, which puts it at 107 in the world.
    NodeId kept = e.Instantiate(tmpl, board, /*keepWorld=*/true);
    EXPECT_NEAR(e.WorldPosition(kept).x, 7.0f, 1e-4);
}

TEST(Scene, LoadingASceneDestroysAllButDontDestroyOnLoad) {
    std::vector<std::string> log;  // outlives the engine, whose end runs OnDestroy
    Engine e;
    NodeId keptRoot;
    // The builder can set the log in time because Awake waits until the whole scene is built. That
    // is why splash:awake appears in the log here, while a recorder added to an active node
    // outside a scene load misses it.
    e.RegisterScene(0, [&](Engine& en) {
        NodeId splash = en.CreateNode("splash");
        SceneRecorder* r = en.AddBehaviour<SceneRecorder>(splash);
        r->log = &log;
        r->tag = "splash";
        keptRoot = en.CreateNode("dispatcher");
        en.CreateNode("child", keptRoot);
        // Passes the child on purpose: keptRoot surviving the load below shows that the mark
        // reached the top of its tree.
        en.DontDestroyOnLoad(en.Children(keptRoot)[0]);  // applies to the root
        en.AddBehaviour<SceneRecorder>(en.CreateNode("loader"))->log = nullptr;
        // The task belongs to splash, a node that the load it asks for will destroy, so the load
        // has to cope with being requested by something it removes.
        en.tasks().After(splash, 2.0f, [&en] { en.LoadScene(1); });
    });
    e.RegisterScene(1, [&](Engine& en) {
        NodeId game = en.CreateNode("game");
        SceneRecorder* r = en.AddBehaviour<SceneRecorder>(game);
        r->log = &log;
        r->tag = "game";
        r->Note("built");  // wake comes after the whole scene is built
    });
    e.LoadScene(0);
    EXPECT_EQ(e.activeScene(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"splash:awake", "splash:enable"}));
    log.clear();
    // The expected list ends at game:enable with no game:start, so the load falls at the end of
    // the run and Start is left for a later frame. The old scene's destroy lines come before
    // game:built, so the two scenes do not overlap.
    e.Run(2.0f, 0.1f);
    EXPECT_EQ(e.activeScene(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"splash:start", "splash:disable", "splash:destroy",
                                             "game:built", "game:awake", "game:enable"}));
    EXPECT_TRUE(e.IsAlive(keptRoot));
    EXPECT_TRUE(e.FindNode("splash").IsNull());
    EXPECT_TRUE(e.FindNode("loader").IsNull());
    EXPECT_FALSE(e.FindNode("game").IsNull());

    // An unregistered scene number gives one log line naming the missing registration, and the
    // current scene stays active.
    base::log::StartCapture();
    e.LoadScene(7);
    auto lines = base::log::StopCapture();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("RegisterScene(7"), std::string::npos);
    EXPECT_EQ(e.activeScene(), 1);
}

TEST(Scene, StaleBehaviourRefReadsNull) {
    Engine e;
    NodeId n = e.CreateNode("n");
    // The raw pointer from AddBehaviour is turned into a Ref, which looks up its target when asked
    // and so reads null after the destroy, where a raw pointer would dangle.
    engine::Ref<SceneRecorder> ref = e.AddBehaviour<SceneRecorder>(n);
    EXPECT_TRUE(ref);
    e.Destroy(n);
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST(Scene, ExampleSceneRunsForASecond) {
    // A splash-like scene: a label, a loading bar filled by a tween, a
    // spinner turned every frame, and a timed task that shows "done".
    Engine e;
    // Turns 90 degrees per second whatever the frame length: 60 frames of 1/60 s add 1.5 degrees
    // each, 90 in total.
    struct Spinner : engine::Behaviour {
        void Update(float dt) override {
            engine().SetRotation(node(), engine().Rotation(node()) + 90.0f * dt);
        }
    };
    e.RegisterScene(0, [](Engine& en) {
        NodeId root = en.CreateNode(NodeDef{.name = "canvas", .size = en.camera().CanvasSize()});
        NodeId label = en.CreateNode(NodeDef{
            .name = "label", .parent = root, .text = engine::Text{.text = "VERSION - 1.0"}});
        NodeId bar = en.CreateNode(NodeDef{
            .name = "bar",
            .parent = root,
            .image = engine::Image{.fillMethod = engine::FillMethod::Horizontal, .fillAmount = 0}});
        en.tweens().Fill(bar, 1.0f, 1.0f).SetEase(engine::Ease::Linear);
        en.AddBehaviour<Spinner>(en.CreateNode("spinner", root));
        // The label's id is captured by value because the local variable is gone when the task
        // runs, half a second into the one-second run.
        en.tasks().After(root, 0.5f, [&en, label] { en.Get(label)->text->text = "done"; });
    });
    e.LoadScene(0);
    e.Run(1.0f, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(e.Get(e.FindNode("bar"))->image->fillAmount, 1.0f);
    EXPECT_EQ(e.Get(e.FindNode("label"))->text->text, "done");
    // Behaviours added while the scene is built update from the first frame on.
    EXPECT_NEAR(e.Rotation(e.FindNode("spinner")), 90.0f, 0.01f);
    EXPECT_EQ(e.clock().frameCount, 60u);
}

TEST(Scene, PauseAndQuitReachEveryBehaviour) {
    Engine e;
    struct App : engine::Behaviour {
        std::vector<std::string> seen;
        void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
        void OnApplicationQuit() override { seen.push_back("quit"); }
    };
    App* app = e.AddBehaviour<App>(e.CreateNode("app"));
    // The calls reach the behaviour without any Step, in the order they were made.
    e.SetPaused(true);
    e.SetPaused(false);
    e.Quit();
    EXPECT_EQ(app->seen, (std::vector<std::string>{"pause", "resume", "quit"}));
    EXPECT_TRUE(e.quitRequested());
}

}  // namespace

namespace {

struct SelfDestroyer : engine::Behaviour {
    int value = 42;
    // Awake runs inside AddBehaviour, so the node is already marked for destruction when the
    // caller gets its pointer.
    void Awake() override { engine().Destroy(node()); }
};

TEST(Behaviour, DestroyFromAwakeKeepsTheReturnedPointerValidUntilTheFrameEnds) {
    Engine e;
    NodeId n = e.CreateNode("n");
    SelfDestroyer* s = e.AddBehaviour<SelfDestroyer>(n);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->value, 42);
    // Until the frame ends the node is alive but pending, and searches by type already skip it.
    // The step below completes the removal.
    EXPECT_TRUE(e.IsAlive(n));
    EXPECT_TRUE(e.Get(n)->pendingDestroy());
    EXPECT_EQ(e.FindObjectOfType<SelfDestroyer>(), nullptr);
    e.Step(0.016f);
    EXPECT_FALSE(e.IsAlive(n));
}

}  // namespace
