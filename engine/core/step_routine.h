// StepRoutine: a coroutine that its owner advances by hand, one piece of
// work per MoveNext. Each piece ends with `co_yield <float>` (its progress)
// or with the end of the body. It cannot await anything: a step that waits
// polls and yields again on the next advance.
//
//   engine::StepRoutine Load() {
//       co_yield 0.5f;
//       co_yield 1.0f;
//   }
//   while (step.MoveNext()) show(step.Current());
//
// An exception inside a piece reaches the caller of MoveNext; the step has
// then ended.
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

class StepRoutine {
public:
    struct promise_type {
        float current = 0.0f;
        std::exception_ptr error;

        StepRoutine get_return_object() { return StepRoutine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(float v) noexcept {
            current = v;
            return {};
        }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
        template <class T>
        void await_transform(T&&) = delete;  // steps poll; they never wait
    };
    using Handle = std::coroutine_handle<promise_type>;

    StepRoutine() = default;
    StepRoutine(StepRoutine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    StepRoutine& operator=(StepRoutine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    StepRoutine(const StepRoutine&) = delete;
    StepRoutine& operator=(const StepRoutine&) = delete;
    ~StepRoutine() {
        if (h_) h_.destroy();
    }

    // Runs the next piece: true when it yielded, false when the step ended.
    bool MoveNext() {
        if (!h_ || h_.done()) return false;
        h_.resume();
        if (std::exception_ptr e = std::exchange(h_.promise().error, nullptr)) std::rethrow_exception(e);
        return !h_.done();
    }
    float Current() const { return h_ ? h_.promise().current : 0.0f; }
    explicit operator bool() const { return static_cast<bool>(h_); }

private:
    explicit StepRoutine(Handle h) : h_(h) {}
    Handle h_;
};

}  // namespace engine
