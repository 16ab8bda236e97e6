// DispatcherMgr: the game's string-keyed event hub. Any code
// raises a named event with up to four arguments; any code listens to names
// without knowing who raises them. The untyped companion of the typed pooled
// events (src/core/event_system.h). Main thread only; no locks.
//
//   DispatcherMgr::On("Update_Account", engine::Bind(this, &HomeContent::Refresh));
//   DispatcherMgr::On("GamePause", engine::Bind(this, &Trigger::OnPause));  // void OnPause(bool, std::string)
//   DispatcherMgr::Emit("GamePause", true, "Store");
//   DispatcherMgr::Off("Update_Account", engine::Bind(this, &HomeContent::Refresh));
//   DispatcherMgr::On("Update_Account", this, &HomeContent::Refresh);    // the same, shorter
//
// Listeners return nothing and take 0 to 4 parameters, by value or by const
// reference: an engine::Delegate<void(A...)>, or a lambda or function of one
// fixed signature (made into a Delegate; generic lambdas are refused). An
// emit reaches, in order, the key's global listeners (OnG), its
// once-listeners (Once) and its normal listeners (On), newest first within
// each list, and only those whose parameter count equals the emit's
// argument count. Listeners may register and remove listeners during an
// emit: it calls none twice, reaches every listener that was registered
// when it began and still is when its turn comes, and leaves those added
// meanwhile to the next emit. Listener identity is engine::Delegate identity: the same method on
// the same receiver (or the same function) is the same listener; every
// lambda made into a Delegate is a listener of its own, so keep the Delegate
// to remove it later. A listener bound to a destroyed engine object does
// nothing: a member function is held with its object's weak handle.
//
// Arguments are boxed into std::any: text (const char*, std::string_view) as
// std::string, nullptr as an empty value, everything else as its decayed
// type. A parameter accepts its argument when the decayed types are equal, or
// when the parameter is a number that the argument converts to without loss
// (an integer in range, an integer to floating point, float to double), or
// when the parameter is std::any (any argument) or a pointer (an empty value
// gives nullptr). Otherwise the call fails with engine::Failure, which leaves
// Emit at once (later listeners of that emit are not called).
#pragma once

#include <any>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "engine/core/delegate.h"

namespace dispatcher_detail {

// ---- boxing ----------------------------------------------------------------

template <class T>
std::any Box(T&& value) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, std::any>) {
        return std::forward<T>(value);
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
        return std::any();
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        // Through a local: a string literal arrives as an array, never null.
        const char* text = value;
        if (text == nullptr) return std::any();
        return std::any(std::in_place_type<std::string>, text);
    } else if constexpr (std::is_same_v<D, std::string_view>) {
        return std::any(std::in_place_type<std::string>, value);
    } else {
        return std::any(std::in_place_type<D>, std::forward<T>(value));
    }
}

// ---- unboxing --------------------------------------------------------------

// param: a listener's zero-based parameter index, or one of these two.
inline constexpr int kAnswerResult = -1;  // the result EmitB converts
inline constexpr int kAnswerParam = -2;   // the answering function's parameter
[[noreturn]] void ThrowMismatch(std::string_view key, int param, const std::type_info& want, const std::any& got);

template <class D>
constexpr bool kWidenTarget =
    (std::is_integral_v<D> && !std::is_same_v<D, bool> && !std::is_same_v<D, char> &&
     !std::is_same_v<D, wchar_t> && !std::is_same_v<D, char8_t> && !std::is_same_v<D, char16_t> &&
     !std::is_same_v<D, char32_t>) ||
    std::is_floating_point_v<D>;

template <class D, class S>
bool WidenFrom(const std::any& a, D& out) {
    const S* p = std::any_cast<S>(&a);
    if (!p) return false;
    if constexpr (std::is_integral_v<S>) {
        if constexpr (std::is_floating_point_v<D>) {
            out = static_cast<D>(*p);
            return true;
        } else {
            if (!std::in_range<D>(*p)) return false;
            out = static_cast<D>(*p);
            return true;
        }
    } else if constexpr (std::is_floating_point_v<D> && sizeof(D) >= sizeof(S)) {
        out = static_cast<D>(*p);
        return true;
    } else {
        return false;
    }
}

// The lossless number conversions; only tried when the exact type failed.
template <class D>
bool Widen(const std::any& a, D& out) {
    return WidenFrom<D, int>(a, out) || WidenFrom<D, long>(a, out) || WidenFrom<D, long long>(a, out) ||
           WidenFrom<D, unsigned>(a, out) || WidenFrom<D, unsigned long>(a, out) ||
           WidenFrom<D, unsigned long long>(a, out) || WidenFrom<D, short>(a, out) ||
           WidenFrom<D, unsigned short>(a, out) || WidenFrom<D, signed char>(a, out) ||
           WidenFrom<D, unsigned char>(a, out) || WidenFrom<D, float>(a, out) || WidenFrom<D, double>(a, out);
}

// Small values by value, everything else by reference into the box.
template <class D>
using ArgResult = std::conditional_t<std::is_scalar_v<D>, D, const D&>;

template <class D>
ArgResult<D> Unbox(const std::any& a, std::string_view key, int param) {
    if constexpr (std::is_same_v<D, std::any>) {
        return a;
    } else {
        if (const D* p = std::any_cast<D>(&a)) return *p;
        if constexpr (std::is_pointer_v<D>) {
            if (!a.has_value()) return nullptr;
        }
        if constexpr (kWidenTarget<D>) {
            D v{};
            if (Widen(a, v)) return v;
        }
        ThrowMismatch(key, param, typeid(D), a);
    }
}

// ---- listeners -------------------------------------------------------------

// Rises with every listener made: a list holds its listeners in rising
// order, and a walk tells by it which ones it has passed.
std::uint64_t NextListenerOrder();

// A type-erased listener: its identity, its parameter count and a call that
// unboxes each argument. Immutable; shared by the lists and running walks.
// One is made per registration.
class Listener {
public:
    Listener(const engine::detail::DelegateIdentity& id, int count)
        : identity(id), arity(count), order(NextListenerOrder()) {}
    virtual ~Listener() = default;
    // args holds at least arity values.
    virtual void Invoke(const std::any* args, std::string_view key) const = 0;

    const engine::detail::DelegateIdentity identity;
    const int arity;
    const std::uint64_t order;
};

template <class... A>
class ListenerOf final : public Listener {
    static_assert(sizeof...(A) <= 4, "a listener takes at most 4 parameters");
    static_assert(((!std::is_reference_v<A> || std::is_const_v<std::remove_reference_t<A>>) && ...),
                  "listener parameters are taken by value or by const reference");
    static_assert((!std::is_rvalue_reference_v<A> && ...), "listener parameters cannot be rvalue references");

public:
    explicit ListenerOf(engine::Delegate<void(A...)> d)
        : Listener(d.Identity(), static_cast<int>(sizeof...(A))), d_(std::move(d)) {}

    void Invoke(const std::any* args, std::string_view key) const override {
        Call(args, key, std::index_sequence_for<A...>{});
    }

private:
    template <std::size_t... I>
    void Call([[maybe_unused]] const std::any* args, [[maybe_unused]] std::string_view key,
              std::index_sequence<I...>) const {
        d_(Unbox<std::decay_t<A>>(args[I], key, static_cast<int>(I))...);
    }

    engine::Delegate<void(A...)> d_;
};

using ListenerPtr = std::shared_ptr<const Listener>;

// ---- signature deduction -----------------------------------------------------

template <class T>
struct IsDelegate : std::false_type {};
template <class Sig>
struct IsDelegate<engine::Delegate<Sig>> : std::true_type {};

template <class... A>
struct FirstOf {
    using type = void;
};
template <class H, class... T>
struct FirstOf<H, T...> {
    using type = H;
};

template <class F>
struct CallSig : CallSig<decltype(&F::operator())> {};
template <class R, class... A>
struct CallSig<R (*)(A...)> {
    using Result = R;
    using Listener = engine::Delegate<void(A...)>;
    static constexpr std::size_t kParams = sizeof...(A);
    using First = typename FirstOf<A...>::type;
};
template <class R, class... A>
struct CallSig<R (*)(A...) noexcept> : CallSig<R (*)(A...)> {};
template <class C, class R, class... A>
struct CallSig<R (C::*)(A...)> : CallSig<R (*)(A...)> {};
template <class C, class R, class... A>
struct CallSig<R (C::*)(A...) const> : CallSig<R (*)(A...)> {};
template <class C, class R, class... A>
struct CallSig<R (C::*)(A...) noexcept> : CallSig<R (*)(A...)> {};
template <class C, class R, class... A>
struct CallSig<R (C::*)(A...) const noexcept> : CallSig<R (*)(A...)> {};

// A lambda or function (pointer) as the Delegate of its own signature.
template <class F>
auto ToDelegate(F f) {
    using Sig = CallSig<F>;
    static_assert(std::is_void_v<typename Sig::Result>, "listeners return nothing");
    return typename Sig::Listener(std::move(f));
}

template <class... A>
ListenerPtr MakeListener(engine::Delegate<void(A...)> d) {
    return std::make_shared<const ListenerOf<A...>>(std::move(d));
}

// ---- answering functions -------------------------------------------------------

// Takes the argument and the event name (for failure messages).
using Answer = std::function<std::any(const std::any&, std::string_view)>;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class R>
std::any BoxResult(R&& r) {
    using D = std::decay_t<R>;
    if constexpr (IsOptional<D>::value) {
        if (!r) return std::any();
        return Box(*std::forward<R>(r));
    } else {
        return Box(std::forward<R>(r));
    }
}

template <class F>
Answer ToAnswer(F f) {
    using Sig = CallSig<F>;
    static_assert(Sig::kParams == 1, "an answering function takes one parameter");
    static_assert(!std::is_void_v<typename Sig::Result>, "an answering function returns a value");
    using P = std::decay_t<typename Sig::First>;
    return [f = std::move(f)](const std::any& a, std::string_view key) -> std::any {
        return BoxResult(f(Unbox<P>(a, key, kAnswerParam)));
    };
}

}  // namespace dispatcher_detail

class DispatcherMgr {
public:
    // ---- listeners ----

    // Adds to the key's normal list unless an equal listener is already there.
    template <class... A>
    static void On(std::string_view key, engine::Delegate<void(A...)> listener) {
        if (listener) AddListener(Table::methods, key, dispatcher_detail::MakeListener(std::move(listener)));
    }
    template <class F>
        requires(!dispatcher_detail::IsDelegate<std::decay_t<F>>::value)
    static void On(std::string_view key, F listener) {
        On(key, dispatcher_detail::ToDelegate(std::move(listener)));
    }

    // The same on the global list, which Clear keeps.
    template <class... A>
    static void OnG(std::string_view key, engine::Delegate<void(A...)> listener) {
        if (listener) AddListener(Table::gmethods, key, dispatcher_detail::MakeListener(std::move(listener)));
    }
    template <class F>
        requires(!dispatcher_detail::IsDelegate<std::decay_t<F>>::value)
    static void OnG(std::string_view key, F listener) {
        OnG(key, dispatcher_detail::ToDelegate(std::move(listener)));
    }

    // Appends to the key's once-list (no duplicate check).
    template <class... A>
    static void Once(std::string_view key, engine::Delegate<void(A...)> listener) {
        if (listener) AddListener(Table::methods_once, key, dispatcher_detail::MakeListener(std::move(listener)));
    }
    template <class F>
        requires(!dispatcher_detail::IsDelegate<std::decay_t<F>>::value)
    static void Once(std::string_view key, F listener) {
        Once(key, dispatcher_detail::ToDelegate(std::move(listener)));
    }

    // Removes the first equal listener from the key's normal list; removes
    // the key when its list is then empty.
    template <class... A>
    static void Off(std::string_view key, const engine::Delegate<void(A...)>& listener) {
        RemoveListener(Table::methods, key, listener.Identity());
    }
    template <class F>
        requires(!dispatcher_detail::IsDelegate<std::decay_t<F>>::value)
    static void Off(std::string_view key, F listener) {
        Off(key, dispatcher_detail::ToDelegate(std::move(listener)));
    }
    // Removes the key's whole normal list.
    static void Off(std::string_view key);

    // A member function of receiver, as engine::Bind(receiver, method).
    template <class R, class C, class... A>
    static void On(std::string_view key, R* receiver, void (C::*method)(A...)) {
        On(key, engine::Delegate<void(A...)>(receiver, method));
    }
    template <class R, class C, class... A>
    static void OnG(std::string_view key, R* receiver, void (C::*method)(A...)) {
        OnG(key, engine::Delegate<void(A...)>(receiver, method));
    }
    template <class R, class C, class... A>
    static void Once(std::string_view key, R* receiver, void (C::*method)(A...)) {
        Once(key, engine::Delegate<void(A...)>(receiver, method));
    }
    template <class R, class C, class... A>
    static void Off(std::string_view key, R* receiver, void (C::*method)(A...)) {
        Off(key, engine::Delegate<void(A...)>(receiver, method));
    }
    template <class R, class C, class... A>
    static void OffG(std::string_view key, R* receiver, void (C::*method)(A...)) {
        OffG(key, engine::Delegate<void(A...)>(receiver, method));
    }

    // As Off, on the global list.
    template <class... A>
    static void OffG(std::string_view key, const engine::Delegate<void(A...)>& listener) {
        RemoveListener(Table::gmethods, key, listener.Identity());
    }
    template <class F>
        requires(!dispatcher_detail::IsDelegate<std::decay_t<F>>::value)
    static void OffG(std::string_view key, F listener) {
        OffG(key, dispatcher_detail::ToDelegate(std::move(listener)));
    }
    static void OffG(std::string_view key);

    // ---- emitting ----

    // Raises the event: global, then once, then normal listeners (see top).
    template <class... T>
    static void Emit(std::string_view key, T&&... arguments) {
        if constexpr (sizeof...(T) == 0) {
            EmitArgs(key, {});
        } else {
            const std::array<std::any, sizeof...(T)> boxed{dispatcher_detail::Box(std::forward<T>(arguments))...};
            EmitArgs(key, boxed);
        }
    }
    // The same with an argument array already boxed.
    static void EmitArgs(std::string_view key, std::span<const std::any> arguments);

    // ---- answering functions ----

    // Stores the key's answering function unless it already has one. The
    // function takes one parameter (std::any, or a type unboxed as for
    // listeners) and returns a value (std::any, std::optional<X> or X; an
    // empty std::any or optional is the null result).
    template <class F>
    static void OnB(std::string_view key, F answer) {
        AddAnswer(key, dispatcher_detail::ToAnswer(std::move(answer)));
    }

    // Calls the key's answering function with the argument. Empty when the
    // key has none or it answered null; a result that is not a T (nor a
    // number that converts to T without loss) fails with engine::Failure.
    template <class T, class A>
    static std::optional<T> EmitB(std::string_view key, A&& argument) {
        std::any r = Ask(key, dispatcher_detail::Box(std::forward<A>(argument)));
        if (!r.has_value()) return std::nullopt;
        if constexpr (std::is_same_v<T, std::any>) {
            return r;
        } else {
            return std::optional<T>(dispatcher_detail::Unbox<T>(r, key, dispatcher_detail::kAnswerResult));
        }
    }

    // Empties the normal, once and answer tables; the global table stays.
    static void Clear();

    // ---- state, for tests and tools ----

    enum class Table { gmethods, methods_once, methods, methodsback };
    static bool Has(Table table, std::string_view key);
    // Slots in the key's list (a once-list counts its emptied slots); 0 when
    // the key has no entry. For methodsback 0 or 1.
    static std::size_t Count(Table table, std::string_view key);

private:
    static void AddListener(Table table, std::string_view key, dispatcher_detail::ListenerPtr listener);
    static void RemoveListener(Table table, std::string_view key, const engine::detail::DelegateIdentity& id);
    static void AddAnswer(std::string_view key, dispatcher_detail::Answer answer);
    static std::any Ask(std::string_view key, std::any argument);
};
