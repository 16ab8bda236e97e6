// Base of everything that lives in the scene (objects and components), and
// Ref<T>, the weak handle game code keeps to things it does not own.
//
// Every Object owns a slot in one live table; a Ref holds the slot index and
// its generation, so it reads null as soon as the object is freed and can
// never dangle. A Ref stays non-null while an object is only marked for
// destruction: it is freed at the frame's deferred-destroy step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

struct Handle {
    uint32_t index = 0;  // 0 is the null handle
    uint32_t gen = 0;
    friend bool operator==(Handle, Handle) = default;
};

class Object;

namespace detail {
// The live table. Freed slots are reused with a new generation.
class ObjectTable {
public:
    static Handle Add(Object* obj);
    static void Remove(Handle h);
    static Object* Get(Handle h) {
        auto& s = slots();
        if (h.index == 0 || h.index >= s.size()) return nullptr;
        const Slot& slot = s[h.index];
        return slot.gen == h.gen ? slot.ptr : nullptr;
    }
    static size_t LiveCount();

private:
    struct Slot {
        Object* ptr = nullptr;
        uint32_t gen = 0;
    };
    static std::vector<Slot>& slots();
};
}  // namespace detail

class Object {
public:
    Object() : handle_(detail::ObjectTable::Add(this)) {}
    virtual ~Object() { detail::ObjectTable::Remove(handle_); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Handle handle() const { return handle_; }

private:
    Handle handle_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : h_(p ? static_cast<const Object*>(p)->handle() : Handle{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        Object* o = detail::ObjectTable::Get(h_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { h_ = {}; }
    Handle handle() const { return h_; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.h_ == b.h_; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    Handle h_;
};

}  // namespace engine
