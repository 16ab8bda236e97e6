#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/time/time.h"
#include "tests/support/world.h"

using engine::Ease;
using engine::LoopType;
using engine::Sequence;
using engine::Tween;
using engine::Tweens;
using glm::vec3;

namespace {

constexpr double kFrame = 1.0 / 64.0;

// A float behind a getter and a setter, counting writes.
struct Value {
    float v = 0;
    int writes = 0;
    Tween To(float end, float duration) {
        return Tween::To<float>([this] { return v; },
                                [this](float x) {
                                    v = x;
                                    ++writes;
                                },
                                end, duration);
    }
};

struct Counts {
    int start = 0, update = 0, complete = 0, kill = 0;
    template <class T>
    void Watch(T& t) {
        t.OnStart([this] { ++start; }).OnUpdate([this] { ++update; }).OnComplete([this] { ++complete; }).OnKill([this] {
            ++kill;
        });
    }
};

class TweenTest : public ::testing::Test {
protected:
    shelftest::World world;
    engine::GameObject* go = engine::GameObject::Create("Tweened");
    engine::Transform* tf = &go->transform();

    // Steps until `seconds` of game time have passed, in 1/64 s frames.
    void Run(double seconds) { world.Step(static_cast<int>(std::lround(seconds / kFrame)), kFrame); }
};

TEST(TweenEase, EveryEaseIsExactAtItsEnds) {
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        auto e = static_cast<Ease>(i);
        EXPECT_EQ(engine::EaseValue(e, 0.0f), 0.0f) << i;
        EXPECT_EQ(engine::EaseValue(e, 1.0f), 1.0f) << i;
    }
}

TEST(TweenEase, MidValues) {
    const float r = std::sqrt(0.5f);
    struct Case {
        Ease ease;
        float t, expected;
    } cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InSine, 0.5f, 1 - r},
        {Ease::OutSine, 0.5f, r},
        {Ease::InOutSine, 0.25f, (1 - r) / 2},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::InOutBack, 0.5f, 0.5f},
        {Ease::InOutBack, 0.25f, -0.0996818f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InOutBounce, 0.25f, 0.1171875f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(engine::EaseValue(c.ease, c.t), c.expected, 1e-6f) << static_cast<int>(c.ease) << " at " << c.t;
}

TEST(TweenEase, CurveIsHermiteThroughItsKeys) {
    // Flat tangents give smoothstep; a steep leaving tangent bulges early.
    engine::AnimationCurve smooth({{1, 1, 0, 0}, {0, 0, 0, 0}});
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(smooth.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(smooth.Evaluate(2), 1);
    engine::AnimationCurve steep({{0, 0, 0, 2}, {1, 1, 0, 0}});
    EXPECT_FLOAT_EQ(steep.Evaluate(0.5f), 0.75f);
    steep.AddKey({0.5f, 2, 0, 0});
    EXPECT_FLOAT_EQ(steep.Evaluate(0.5f), 2);
    EXPECT_FLOAT_EQ(engine::AnimationCurve().Evaluate(0.5f), 0);
}

TEST_F(TweenTest, ValueTweensOfEveryType) {
    Value f;
    f.To(1, 1);  // default ease OutQuad
    int i = 3;
    std::vector<int> reported;
    Tween::To([&i] { return i; }, [&i](int x) { i = x; }, 0, 3)  // int, from the end value
        .SetEase(Ease::Linear)
        .OnUpdate([&] {
            if (reported.empty() || reported.back() != i) reported.push_back(i);
        });
    glm::vec4 colour(1, 1, 1, 0);
    Tween::To<glm::vec4>([&] { return colour; }, [&](glm::vec4 c) { colour = c; }, glm::vec4(0, 0.5f, 1, 1), 1)
        .SetEase(Ease::Linear);
    glm::vec2 anchored(0, 0);
    Tween::To<glm::vec2>([&] { return anchored; }, [&](glm::vec2 p) { anchored = p; }, glm::vec2(8, -8), 1)
        .SetEase(Ease::Linear);

    Value curved;  // a curve as the ease: 0.75 of the way at half time
    curved.To(8, 1).SetEase(engine::AnimationCurve({{0, 0, 0, 2}, {1, 1, 0, 0}}));

    Run(0.5);
    EXPECT_EQ(f.v, 0.75f);
    EXPECT_EQ(curved.v, 6);
    EXPECT_EQ(colour, glm::vec4(0.5f, 0.75f, 1, 0.5f));
    EXPECT_EQ(anchored, glm::vec2(4, -4));
    Run(2.5);
    EXPECT_EQ(f.v, 1);
    EXPECT_EQ(colour, glm::vec4(0, 0.5f, 1, 1));
    // Rounded to the nearest whole number, each reported once.
    EXPECT_EQ(reported, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, SequenceLandsOnItsCheckpoints) {
    // A drop-in: fall while fading in, hold, settle, then a callback.
    tf->SetLocalPosition({40, 200, 0});
    float alpha = 0;
    std::vector<double> calls;
    Counts seqCounts;
    Sequence seq = Sequence::Create();
    seq.Append(Tween::LocalMove(tf, {40, -10, 0}, 0.25f).SetEase(Ease::Linear))
        .Join(Tween::To<float>([&] { return alpha; }, [&](float a) { alpha = a; }, 1.0f, 0.25f).SetEase(Ease::Linear))
        .AppendInterval(0.25f)
        .Append(Tween::LocalMove(tf, {40, 0, 0}, 0.125f).SetEase(Ease::Linear))
        .AppendCallback([&] { calls.push_back(engine::Time::time()); })
        .InsertCallback(0.25f, [&] { calls.push_back(engine::Time::time()); })
        .PrependInterval(0.125f);
    seqCounts.Watch(seq);

    struct Checkpoint {
        double at;
        float y, alpha;
        size_t calls;
    } checkpoints[] = {
        {0.125, 200, 0, 0},   // the prepended pause
        {0.25, 95, 0.5f, 0},  // half way down
        {0.375, -10, 1, 1},   // landed below; the inserted callback fired
        {0.625, -10, 1, 1},   // holding
        {0.6875, -5, 1, 1},   // settling
        {0.75, 0, 1, 2},      // done; the appended callback fired at the end
    };
    double now = 0;
    for (const Checkpoint& c : checkpoints) {
        Run(c.at - now);
        now = c.at;
        EXPECT_EQ(tf->localPosition(), vec3(40, c.y, 0)) << "at " << c.at;
        EXPECT_EQ(alpha, c.alpha) << "at " << c.at;
        EXPECT_EQ(calls.size(), c.calls) << "at " << c.at;
    }
    EXPECT_EQ(calls, (std::vector<double>{0.375, 0.75}));
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(seqCounts.start, 1);
    EXPECT_EQ(seqCounts.complete, 1);
    EXPECT_EQ(seqCounts.kill, 1);
}

TEST_F(TweenTest, NestedTweensAreDrivenByTheirSequenceOnly) {
    Value a, b;
    Tween child = a.To(4, 0.5f).SetEase(Ease::Linear).SetId(7);
    Sequence inner = Sequence::Create();
    inner.Append(b.To(2, 0.25f).SetEase(Ease::Linear));
    Sequence seq = Sequence::Create();
    seq.Append(child).Insert(0.25f, inner);

    child.Kill();
    child.Pause();
    EXPECT_EQ(Tweens::Kill(7), 0);
    EXPECT_EQ(Tweens::ActiveCount(), 1);
    // A started sequence takes no more steps.
    Run(0.25);
    Value late;
    Tween lateTween = late.To(1, 0.25f);
    seq.Append(lateTween);
    EXPECT_TRUE(world.Logged("Sequence"));
    Run(0.25);
    EXPECT_EQ(a.v, 4);
    EXPECT_EQ(b.v, 2);
    EXPECT_FALSE(child.IsActive());
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(late.v, 1);  // ran on its own
}

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
    enum class Route { Handle, IntId, StringId, Target, All };
    for (Route route : {Route::Handle, Route::IntId, Route::StringId, Route::Target, Route::All}) {
        for (bool complete : {false, true}) {
            SCOPED_TRACE(testing::Message() << "route " << static_cast<int>(route) << " complete " << complete);
            Value v;
            Counts n;
            tf->SetLocalPosition({0, 0, 0});
            Tween t = route == Route::Target ? Tween::LocalMove(tf, {8, 0, 0}, 1) : v.To(8, 1);
            t.SetEase(Ease::Linear);
            n.Watch(t);
            if (route == Route::IntId) t.SetId(3);
            if (route == Route::StringId) t.SetId("Panel");
            Value other;
            other.To(1, 2).SetId(4).SetId("Other");
            Run(0.5);
            int killed = 1;
            switch (route) {
                case Route::Handle:
                    t.Kill(complete);
                    break;
                case Route::IntId:
                    killed = Tweens::Kill(3, complete);
                    break;
                case Route::StringId:
                    killed = Tweens::Kill("Panel", complete);
                    break;
                case Route::Target:
                    killed = Tweens::KillTarget(tf, complete);
                    break;
                case Route::All:
                    killed = Tweens::KillAll(complete) - 1;
                    break;
            }
            EXPECT_EQ(killed, 1);
            EXPECT_FALSE(t.IsActive());
            float value = route == Route::Target ? tf->localPosition().x : v.v;
            EXPECT_EQ(value, complete ? 8 : 4);
            EXPECT_EQ(n.complete, complete ? 1 : 0);
            EXPECT_EQ(n.kill, 1);
            int writes = v.writes;
            Run(0.5);
            EXPECT_EQ(v.writes, writes);
            EXPECT_EQ(n.kill, 1);
            EXPECT_EQ(Tweens::ActiveCount(), route == Route::All ? 0 : 1);
            Tweens::KillAll();
        }
    }
}

TEST_F(TweenTest, LoopsRestartYoyoAndIncrement) {
    struct Case {
        LoopType type;
        int loops;
        std::vector<std::pair<double, float>> samples;  // time, value
        bool activeAtEnd;
    } cases[] = {
        {LoopType::Restart, 3, {{0.5, 4}, {1.25, 2}, {2.5, 4}, {3, 8}}, false},
        {LoopType::Yoyo, 3, {{0.5, 4}, {1.25, 6}, {2.25, 2}, {3, 8}}, false},
        {LoopType::Yoyo, 2, {{1.75, 2}, {2, 0}}, false},
        {LoopType::Incremental, 3, {{1.25, 10}, {3, 24}}, false},
        {LoopType::Restart, -1, {{10.25, 2}, {20.75, 6}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type) << " loops " << c.loops);
        Value v;
        Counts n;
        Tween t = v.To(8, 1).SetEase(Ease::Linear).SetLoops(c.loops, c.type);
        n.Watch(t);
        double now = 0;
        for (auto [at, expected] : c.samples) {
            Run(at - now);
            now = at;
            EXPECT_EQ(v.v, expected) << "at " << at;
        }
        EXPECT_EQ(t.IsActive(), c.activeAtEnd);
        EXPECT_EQ(n.start, 1);
        EXPECT_EQ(n.complete, c.activeAtEnd ? 0 : 1);
        Tweens::KillAll();
    }
}

TEST_F(TweenTest, SequenceLoopsRewindAndYoyo) {
    // Two steps on one scale: up to 1.5, back to 1, then a callback.
    struct Case {
        LoopType type;
        std::vector<std::pair<double, float>> scales;  // time, scale
        int calls;
    } cases[] = {
        // Restart rewinds to the first step's start at the loop boundary.
        {LoopType::Restart, {{0.25, 1}, {0.5, 1.5f}, {0.625, 1.25f}, {0.75, 0.5f}, {1, 1}, {1.5, 1}}, 2},
        // Yoyo turns at the end; the callback there fires once, not again on the turn.
        {LoopType::Yoyo, {{0.5, 1.5f}, {0.75, 1}, {0.875, 1.25f}, {1, 1.5f}, {1.25, 1}, {1.5, 0.5f}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        tf->SetLocalScale(vec3(0.5f));
        int calls = 0;
        Sequence seq = Sequence::Create();
        seq.Append(Tween::Scale(tf, 1.5f, 0.5f).SetEase(Ease::Linear))
            .Append(Tween::Scale(tf, 1.0f, 0.25f).SetEase(Ease::Linear))
            .AppendCallback([&] { ++calls; })
            .SetLoops(2, c.type);
        double now = 0;
        for (auto [at, scale] : c.scales) {
            Run(at - now);
            now = at;
            EXPECT_EQ(tf->localScale(), vec3(scale)) << "at " << at;
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(seq.IsActive());
    }
}

TEST_F(TweenTest, ZeroDurationCompletesOnTheNextUpdate) {
    for (double timeScale : {1.0, 0.0}) {
        engine::Time::SetTimeScale(timeScale);
        Value v;
        Counts n;
        Tween t = v.To(5, 0);
        n.Watch(t);
        int calls = 0;
        Sequence::Create().AppendCallback([&] { ++calls; });
        EXPECT_EQ(v.v, 0);
        EXPECT_EQ(calls, 0);
        world.Step(1, kFrame);
        EXPECT_EQ(v.v, 5);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(n.complete, 1);
        EXPECT_FALSE(t.IsActive());
    }
}

TEST_F(TweenTest, DestroyedTargetStopsSilently) {
    Counts own, other, seqCounts;
    Tween move = Tween::LocalMove(tf, {8, 0, 0}, 1);
    own.Watch(move);
    Value v;
    Tween targeted = v.To(8, 1).SetTarget(go);
    other.Watch(targeted);
    // Inside a sequence the dead child goes quiet; the sequence carries on.
    auto* survivor = engine::GameObject::Create("Survivor");
    Sequence seq = Sequence::Create();
    seq.Append(Tween::LocalMove(tf, {4, 0, 0}, 0.5f)).Join(Tween::LocalMove(&survivor->transform(), {4, 0, 0}, 0.5f));
    seqCounts.Watch(seq);
    Run(0.25);
    engine::Destroy(go);
    world.Step(1, kFrame);  // still there until the frame's deferred destroy
    own = other = Counts{};
    const int writes = v.writes;
    Run(0.5);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(targeted.IsActive());
    EXPECT_EQ(v.writes, writes);
    EXPECT_EQ(own.update + own.complete + own.kill, 0);
    EXPECT_EQ(other.update + other.complete + other.kill, 0);
    EXPECT_EQ(survivor->transform().localPosition().x, 4);
    EXPECT_EQ(seqCounts.complete, 1);
}

TEST_F(TweenTest, FromRelativeAndAdditive) {
    struct Case {
        bool from, relative;
        float mid, end;
    } cases[] = {
        {false, false, 6, 2},   // 10 -> 2
        {true, false, 6, 10},   // 2 -> 10
        {false, true, 11, 12},  // 10 -> 10 + 2
        {true, true, 11, 10},   // 12 -> 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " relative " << c.relative);
        tf->SetLocalPosition({10, 0, 0});
        Tween t = Tween::LocalMove(tf, {2, 0, 0}, 1).SetEase(Ease::Linear).SetRelative(c.relative);
        if (c.from) t.From();
        Run(0.5);
        EXPECT_EQ(tf->localPosition().x, c.mid);
        Run(0.5);
        EXPECT_EQ(tf->localPosition().x, c.end);
    }

    // Additive scales add up; a release started from a half-done press still
    // lands where it aims.
    tf->SetLocalScale(vec3(1));
    Tween::ScaleBy(tf, vec3(0.5f), 0.5f).SetEase(Ease::Linear);
    Tween::ScaleBy(tf, vec3(0.25f), 0.25f).SetEase(Ease::Linear);
    Run(0.25);
    EXPECT_EQ(tf->localScale(), vec3(1.5f));
    Run(0.25);
    EXPECT_EQ(tf->localScale(), vec3(1.75f));
    tf->SetLocalScale(vec3(1));
    Tween press = Tween::ScaleBy(tf, vec3(0.125f), 0.25f).SetEase(Ease::Linear);
    Run(0.125);
    press.Kill();
    tf->SetLocalScale(vec3(1.125f));
    Tween::ScaleBy(tf, vec3(-0.125f), 0.25f);
    Run(0.25);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(tf->localScale()[axis], 1, 1e-6);
}

TEST_F(TweenTest, RotationTurnsBeyond360AndBezierPaths) {
    Tween::LocalRotate(tf, {0, 0, 720}, 1).SetEase(Ease::Linear);
    auto z = [this] { return tf->localEulerAngles().z; };
    Run(0.125);
    EXPECT_NEAR(z(), 90, 1e-3);
    Run(0.25);
    EXPECT_NEAR(z(), 270, 1e-3);
    Run(0.25);
    EXPECT_NEAR(z(), 90, 1e-3);  // 450: on its second turn
    Run(0.375);
    EXPECT_NEAR(std::fmod(z() + 180, 360) - 180, 0, 1e-3);

    // A spinner: relative -360 for ever.
    Tween spin = Tween::LocalRotate(tf, {0, 0, -360}, 1).SetRelative().SetEase(Ease::Linear).SetLoops(-1);
    Run(2.25);
    EXPECT_NEAR(z(), 270, 1e-3);
    spin.Kill();

    tf->SetLocalPosition({0, 0, 0});
    Tween::LocalBezierMove(tf, {0, 8, 0}, {8, 0, 0}, 1).SetEase(Ease::Linear);
    Run(0.5);
    EXPECT_EQ(tf->localPosition(), vec3(2, 4, 0));
    Run(0.5);
    EXPECT_EQ(tf->localPosition(), vec3(8, 0, 0));
}

TEST_F(TweenTest, RealTimeTweensRunWhileTimeIsStopped) {
    engine::Time::SetTimeScale(0);
    Value game, real;
    game.To(8, 1).SetEase(Ease::Linear);
    real.To(8, 1).SetEase(Ease::Linear).SetUpdate(true);
    Run(0.5);
    EXPECT_EQ(game.v, 0);
    EXPECT_EQ(real.v, 4);
    engine::Time::SetTimeScale(2);
    Run(0.25);
    EXPECT_EQ(game.v, 4);
    EXPECT_EQ(real.v, 6);
}

TEST_F(TweenTest, SequenceWideEaseBendsTheTimeline) {
    Value v;
    Sequence::Create()
        .Append(v.To(4, 0.5f).SetEase(Ease::Linear))
        .Append(v.To(8, 0.5f).SetEase(Ease::Linear))
        .SetEase(Ease::InQuad);
    Run(0.5);
    EXPECT_EQ(v.v, 2);  // timeline at 0.25
    Run(0.25);
    EXPECT_EQ(v.v, 4.5f);  // timeline at 0.5625
    Run(0.25);
    EXPECT_EQ(v.v, 8);
}

TEST_F(TweenTest, DelayWaitsThenReadsTheStartValue) {
    Value v;
    Counts n;
    Tween t = v.To(8, 0.5f).SetEase(Ease::Linear).SetDelay(0.5f);
    n.Watch(t);
    Run(0.25);
    EXPECT_EQ(n.start, 0);
    EXPECT_EQ(v.writes, 0);
    v.v = 4;  // changed during the delay: the tween starts from here
    Run(0.5);
    EXPECT_EQ(n.start, 1);
    EXPECT_EQ(v.v, 6);
    Run(0.25);
    EXPECT_EQ(v.v, 8);
    EXPECT_EQ(n.complete, 1);
}

TEST_F(TweenTest, PauseRestartAndCompleteAndAPausedTimer) {
    int ticks = 0;
    Counts n;
    Sequence timer = Sequence::Create().AppendInterval(1).AppendCallback([&] { ++ticks; }).SetLoops(-1);
    n.Watch(timer);
    timer.Pause();
    Run(2);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(timer.IsPlaying());
    timer.Play();
    Run(2.5);
    EXPECT_EQ(ticks, 2);
    timer.Restart();
    Run(0.75);
    EXPECT_EQ(ticks, 2);
    timer.Complete();  // endless: ends with the current loop
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(n.complete, 1);
    EXPECT_FALSE(timer.IsActive());

    Value v;
    Tween t = v.To(8, 1).SetEase(Ease::Linear);
    Run(0.5);
    t.Restart();
    EXPECT_EQ(v.v, 0);
    Run(0.25);
    EXPECT_EQ(v.v, 2);
    t.Complete();
    EXPECT_EQ(v.v, 8);
    EXPECT_FALSE(t.IsActive());

    // A restarted sequence goes back to its first step's start.
    tf->SetLocalScale(vec3(0.5f));
    Sequence pop =
        Sequence::Create().Append(Tween::Scale(tf, 1.5f, 0.25f)).Append(Tween::Scale(tf, 1.0f, 0.25f)).OnComplete([&] {
            ++ticks;
        });
    Run(0.375);
    pop.Restart();
    EXPECT_EQ(tf->localScale(), vec3(0.5f));
    pop.Complete();
    EXPECT_EQ(tf->localScale(), vec3(1));
    EXPECT_EQ(ticks, 4);
}

TEST_F(TweenTest, CallbacksMayKillAndCreateTweens) {
    // A tween killing itself from its update: no more updates, no completion.
    Value self;
    Counts n;
    Tween t = self.To(8, 1);
    n.Watch(t);
    t.OnUpdate([&] {
        if (++n.update == 2) t.Kill();
    });
    // One tween killing a later one in the same update: the later one is not moved.
    Value victim;
    Value killerValue;
    Tween killer = killerValue.To(1, 1);
    Tween later = victim.To(8, 1);
    killer.OnUpdate([&] { later.Kill(); });
    // A completion starting a new tween, which runs from the next update.
    Value chained;
    Value first;
    first.To(1, 0).OnComplete([&] { chained.To(8, 0.25f).SetEase(Ease::Linear); });
    // A sequence callback killing its own sequence: later steps never run.
    Value seqValue;
    Sequence seq = Sequence::Create();
    seq.AppendCallback([&] { seq.Kill(); }).Append(seqValue.To(8, 0.25f));

    Run(0.25);
    EXPECT_EQ(n.update, 2);
    EXPECT_EQ(n.complete, 0);
    EXPECT_EQ(n.kill, 1);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(victim.writes, 0);
    EXPECT_EQ(seqValue.writes, 0);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(chained.v, 8 * (0.25f - 1 / 64.0f) / 0.25f);
    Run(0.25);
    EXPECT_EQ(chained.v, 8);
}

TEST(TweenReset, EachWorldStartsWithNoTweens) {
    Value v;
    {
        shelftest::World first;
        Tweens::SetCapacity(500, 50);
        v.To(8, 1).SetLoops(-1);
        first.Step(1, kFrame);
        EXPECT_EQ(Tweens::ActiveCount(), 1);
    }
    shelftest::World second;
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    int writes = v.writes;
    second.Step(4, kFrame);
    EXPECT_EQ(v.writes, writes);
    // And the fresh manager runs tweens again.
    v.To(0, 0);
    second.Step(1, kFrame);
    EXPECT_EQ(v.v, 0);
}

}  // namespace
