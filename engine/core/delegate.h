// engine::Delegate: a callable with an identity, so that listener lists can
// find and remove "the same" listener. Identity is receiver + method for
// bound members, the function for plain functions, and a fresh id for every
// lambda (copies of one Delegate share it). Never compare std::functions.
//
// A delegate bound to an engine Object holds a Ref to it and does nothing
// once the object is gone.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/object.h"

namespace engine {

namespace detail {
uint64_t NextDelegateId();

struct DelegateIdentity {
    const void* receiver = nullptr;
    std::array<unsigned char, 16> method{};
    uint64_t unique = 0;
    friend bool operator==(const DelegateIdentity&, const DelegateIdentity&) = default;
};

template <class P>
std::array<unsigned char, 16> MethodBytes(P p) {
    static_assert(sizeof(P) <= 16, "method pointer too large");
    std::array<unsigned char, 16> out{};
    std::memcpy(out.data(), &p, sizeof(P));
    return out;
}
}  // namespace detail

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
public:
    Delegate() = default;

    // Any callable; a lambda gets an identity of its own.
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Delegate> &&
                                                std::is_invocable_r_v<R, F&, A...>>>
    Delegate(F f) {
        if constexpr (std::is_pointer_v<std::decay_t<F>> &&
                      std::is_function_v<std::remove_pointer_t<std::decay_t<F>>>) {
            id_.receiver = reinterpret_cast<const void*>(f);
        } else {
            id_.unique = detail::NextDelegateId();
        }
        fn_ = std::move(f);
    }

    // The method may be declared in a base of the receiver's class; an
    // engine Object receiver guards the call either way.
    template <class Rc, class C, class = std::enable_if_t<std::is_base_of_v<C, Rc>>>
    Delegate(Rc* receiver, R (C::*method)(A...)) {
        C* self = receiver;
        Bind(self, method, GuardOf(receiver),
             [self, method](A... a) -> R { return (self->*method)(std::forward<A>(a)...); });
    }
    template <class Rc, class C, class = std::enable_if_t<std::is_base_of_v<C, Rc>>>
    Delegate(const Rc* receiver, R (C::*method)(A...) const) {
        const C* self = receiver;
        Bind(self, method, GuardOf(receiver),
             [self, method](A... a) -> R { return (self->*method)(std::forward<A>(a)...); });
    }

    R operator()(A... a) const {
        if (bound_ && !detail::ObjectTable::Get(receiverHandle_)) {
            if constexpr (std::is_void_v<R>) return;
            else return R{};
        }
        return fn_(std::forward<A>(a)...);
    }

    explicit operator bool() const { return static_cast<bool>(fn_); }
    // False once a bound engine object is gone.
    bool Alive() const { return fn_ && (!bound_ || detail::ObjectTable::Get(receiverHandle_)); }
    const void* Receiver() const { return id_.receiver; }
    const detail::DelegateIdentity& Identity() const { return id_; }

    friend bool operator==(const Delegate& a, const Delegate& b) { return a.id_ == b.id_; }

    // A delegate of this signature that calls f but keeps the identity (and
    // the bound object) of source: adapters stay removable by the original.
    template <class OtherSig, class F>
    static Delegate Rebind(const Delegate<OtherSig>& source, F f) {
        Delegate d;
        d.fn_ = std::move(f);
        d.id_ = source.id_;
        d.receiverHandle_ = source.receiverHandle_;
        d.bound_ = source.bound_;
        return d;
    }

private:
    template <class>
    friend class Delegate;

    // The engine Object whose handle guards a call on receiver, if any.
    template <class Rc>
    static const Object* GuardOf(const Rc* receiver) {
        if constexpr (std::is_base_of_v<Object, Rc>) {
            return receiver;
        } else {
            return nullptr;
        }
    }

    // Identity is the receiver as the method's class sees it.
    template <class C, class M, class F>
    void Bind(C* receiver, M method, const Object* guard, F f) {
        id_.receiver = receiver;
        id_.method = detail::MethodBytes(method);
        bound_ = guard != nullptr;
        if (guard) receiverHandle_ = guard->handle();
        fn_ = std::move(f);
    }

    std::function<R(A...)> fn_;
    detail::DelegateIdentity id_;
    Handle receiverHandle_;
    bool bound_ = false;
};

// Bind(obj, &Class::Method) reads better at call sites than the constructor.
template <class Rc, class C, class R, class... A, class = std::enable_if_t<std::is_base_of_v<C, Rc>>>
Delegate<R(A...)> Bind(Rc* receiver, R (C::*method)(A...)) {
    return Delegate<R(A...)>(receiver, method);
}
template <class Rc, class C, class R, class... A, class = std::enable_if_t<std::is_base_of_v<C, Rc>>>
Delegate<R(A...)> Bind(const Rc* receiver, R (C::*method)(A...) const) {
    return Delegate<R(A...)>(receiver, method);
}

}  // namespace engine
