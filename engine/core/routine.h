// Routines: C++20 coroutines that resume on later frames.
//
//   engine::Routine Blink(int times) {            // member or free function,
//       for (int i = 0; i < times; ++i) {         // by-value parameters only
//           co_await engine::WaitForSeconds{0.5};
//       }
//       co_await Fade(0.25f);                     // nested routine
//   }
//   handle = StartRoutine(Blink(3));              // runs its first part now
//
// Awaitables: NextFrame, WaitForSeconds (game time), WaitForRealSeconds,
// WaitForEndOfFrame, WaitForFixedUpdate, WaitUntil / WaitWhile, an
// AsyncOperation, another Routine; `co_yield 0.5f` publishes progress and
// waits one frame. A parent resumes in the same frame as its child's last
// part, driven by the kernel's loop (never by symmetric transfer, which
// overflows the stack under ASan).
//
// Coding rules that keep g++ 12 from miscompiling coroutines: no capturing
// coroutine lambdas; no co_await inside ?:, &&, || or an argument list —
// one `auto x = co_await ...;` per statement. An awaitable that carries a
// callable (WaitUntil, WaitWhile) is a named local, awaited with std::move:
//     engine::WaitUntil ready{[op] { return op->done; }};
//     co_await std::move(ready);
// g++ 12 destroys such a temporary twice inside a nested routine.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

namespace detail {
struct RoutineState;
class Kernel;
}  // namespace detail

// Refers to a started routine; stale once it ends or is stopped.
struct RoutineHandle {
    uint32_t index = 0;
    uint32_t gen = 0;
    bool Running() const;
    // Progress last yielded (0 before the first yield, 1 once finished).
    float Progress() const;
    explicit operator bool() const { return Running(); }
};

struct NextFrame {};
struct WaitForSeconds {
    double seconds;
};
struct WaitForRealSeconds {
    double seconds;
};
struct WaitForEndOfFrame {};
struct WaitForFixedUpdate {};
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};

// Shared state of something that finishes later; copies refer to the same
// operation. Awaiting it resumes the routine in the first frame that sees it done.
class AsyncOperation {
public:
    AsyncOperation() : s_(std::make_shared<State>()) {}
    bool isDone() const { return s_->done; }
    float progress() const { return s_->done ? 1.0f : s_->progress; }
    void SetProgress(float p) { s_->progress = p; }
    void Complete() { s_->done = true; }

protected:
    // A fresh, pending state for an operation object that is used again;
    // copies made before keep the old one.
    void Restart() { s_ = std::make_shared<State>(); }

private:
    struct State {
        bool done = false;
        float progress = 0.0f;
    };
    std::shared_ptr<State> s_;
};

namespace detail {

enum class WaitKind : uint8_t { None, Frame, Seconds, RealSeconds, Predicate, EndOfFrame, Fixed };

struct WaitSpec {
    WaitKind kind = WaitKind::Frame;
    double seconds = 0;
    std::function<bool()> predicate;
};

inline WaitSpec Spec(WaitKind kind, double seconds = 0, std::function<bool()> predicate = {}) {
    WaitSpec s;
    s.kind = kind;
    s.seconds = seconds;
    s.predicate = std::move(predicate);
    return s;
}

void Park(RoutineState* s, WaitSpec spec);
void SetProgress(RoutineState* s, float progress);

struct WaitAwaiter {
    RoutineState* state;
    WaitSpec spec;
    bool await_ready() const {
        return spec.kind == WaitKind::Predicate && spec.predicate();
    }
    void await_suspend(std::coroutine_handle<>) { Park(state, std::move(spec)); }
    void await_resume() const noexcept {}
};

}  // namespace detail

class Routine {
public:
    struct promise_type;
    using handle_type = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    explicit operator bool() const { return static_cast<bool>(h_); }

    // Hands the frame to the kernel, which destroys it.
    handle_type Release() { return std::exchange(h_, {}); }

private:
    explicit Routine(handle_type h) : h_(h) {}
    handle_type h_;
};

namespace detail {
struct ChildAwaiter {
    RoutineState* parent;
    Routine child;
    bool await_ready() const noexcept { return !child; }
    void await_suspend(std::coroutine_handle<>);
    void await_resume() const noexcept {}
};
}  // namespace detail

struct Routine::promise_type {
    detail::RoutineState* state = nullptr;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(handle_type::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    detail::WaitAwaiter await_transform(NextFrame) { return {state, detail::Spec(detail::WaitKind::Frame)}; }
    detail::WaitAwaiter await_transform(WaitForSeconds w) {
        return {state, detail::Spec(detail::WaitKind::Seconds, w.seconds)};
    }
    detail::WaitAwaiter await_transform(WaitForRealSeconds w) {
        return {state, detail::Spec(detail::WaitKind::RealSeconds, w.seconds)};
    }
    detail::WaitAwaiter await_transform(WaitForEndOfFrame) { return {state, detail::Spec(detail::WaitKind::EndOfFrame)}; }
    detail::WaitAwaiter await_transform(WaitForFixedUpdate) { return {state, detail::Spec(detail::WaitKind::Fixed)}; }
    detail::WaitAwaiter await_transform(WaitUntil&& w) {
        return {state, detail::Spec(detail::WaitKind::Predicate, 0, std::move(w.predicate))};
    }
    detail::WaitAwaiter await_transform(WaitWhile&& w) {
        auto p = std::move(w.predicate);
        return {state, detail::Spec(detail::WaitKind::Predicate, 0, [p = std::move(p)] { return !p(); })};
    }
    detail::WaitAwaiter await_transform(const AsyncOperation& op) {
        return {state, detail::Spec(detail::WaitKind::Predicate, 0, [op] { return op.isDone(); })};
    }
    detail::ChildAwaiter await_transform(Routine&& child) { return {state, std::move(child)}; }

    detail::WaitAwaiter yield_value(float progress) {
        detail::SetProgress(state, progress);
        return {state, detail::Spec(detail::WaitKind::Frame)};
    }
};

}  // namespace engine
