// One slot per process-wide service, keyed by its interface. The owner of
// the real implementation installs it at start-up; until then (and after
// the engine reset, which every slot registers for once) callers get the
// interface's default. A default the game reaches logs one warning, so a
// missing Install shows up in the log instead of silently doing nothing.
//
//   struct IGold { virtual ~IGold() = default; virtual bool Open() const { return false; } };
//   engine::Service<IGold>::Install(std::make_shared<RealGold>());
//   if (engine::Service<IGold>::Get().Open()) ...
//
// The default is I itself, or I::DefaultService when I declares one (an
// abstract interface must):
//
//   class IQueue { public: using DefaultService = CountingQueue; ... };
//
// A default that takes more than a constructor (a choice, a folder to
// open) comes from a factory instead:
//
//   class IStore { public: static std::shared_ptr<IStore> MakeDefaultService(); ... };
//
// A default that is meant to be the service (not a stand-in) declares
//   static constexpr bool kQuietDefault = true;
//
// Two slots of one interface are told apart by a key type, which then
// declares the default in the interface's place:
//
//   class Random { public: using DefaultService = XorShiftSource; ... };
//   engine::Service<RandomSource, Random>::Get().NextU32();
// ServiceSlots() lists every slot the program's code names, listed before
// main, so a start-up check can see which still run on their defaults.
// Main thread only.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/kernel.h"
#include "engine/core/type_name.h"
#include "engine/log/log.h"

namespace engine {

// One slot as ServiceSlots() reports it.
struct ServiceSlotState {
    std::string name;  // the interface's full name: "Orvel::Time::IServerTimeRequest"
    bool installed = false;
    bool quietDefault = false;  // its default is the service itself
};

// Every slot of the program, ordered by name.
std::vector<ServiceSlotState> ServiceSlots();

namespace detail {
bool ListServiceSlot(std::string (*name)(), bool (*installed)(), bool quietDefault);

template <class I, class Key>
struct ServiceDefault {
    using type = I;
};
template <class I, class Key>
    requires requires { typename Key::DefaultService; }
struct ServiceDefault<I, Key> {
    using type = typename Key::DefaultService;
};
template <class I, class Key>
concept HasServiceFactory = requires {
    { Key::MakeDefaultService() } -> std::convertible_to<std::shared_ptr<I>>;
};
template <class I>
constexpr bool QuietDefault() {
    if constexpr (requires { I::kQuietDefault; })
        return I::kQuietDefault;
    else
        return false;
}
}  // namespace detail

template <class I, class Key = I>
class Service {
public:
    using Default = typename detail::ServiceDefault<I, Key>::type;
    static_assert(std::is_base_of_v<I, Default>, "a service default implements its interface");

    // The installed service, else the default (made on first use).
    static I& Get() {
        State& s = S();
        if (s.installed) return *s.installed;
        if (!s.fallback) {
            if constexpr (detail::HasServiceFactory<I, Key>)
                s.fallback = Key::MakeDefaultService();
            else
                s.fallback = std::make_shared<Default>();
            if constexpr (!detail::QuietDefault<Key>()) {
                if (!s.warned) {
                    s.warned = true;
                    LogWarning("Service " + ShortTypeName<Key>() + " is not installed; using its default");
                }
            }
        }
        return *s.fallback;
    }

    // Get() as a shared owner, for callers that keep it across an Install.
    static std::shared_ptr<I> Shared() {
        Get();
        State& s = S();
        return s.installed ? s.installed : s.fallback;
    }

    // The default itself when nothing is installed (tests read its state).
    static Default* DefaultInstance() {
        State& s = S();
        if (s.installed) return nullptr;
        Get();
        return static_cast<Default*>(s.fallback.get());
    }

    // Null puts a fresh default back.
    static void Install(std::shared_ptr<I> impl) {
        State& s = S();
        s.installed = std::move(impl);
        s.fallback.reset();
    }

    static bool Installed() { return S().installed != nullptr; }

private:
    struct State {
        std::shared_ptr<I> installed;
        std::shared_ptr<I> fallback;
        bool warned = false;
    };

    static std::string Name() { return TypeName<Key>(); }
    static inline const bool listed_ = detail::ListServiceSlot(&Name, &Installed, detail::QuietDefault<Key>());

    static State& S() {
        (void)listed_;
        static State* state = new State();  // lives to process end: late readers at exit
        static const bool registered = (RegisterReset([] { S() = State{}; }), true);
        (void)registered;
        return *state;
    }
};

// A value with a default that the engine reset puts back: the least form of
// a process-wide setting (a callback, a flag) that is not an interface.
template <class T>
class ResetSlot {
public:
    ResetSlot() {
        RegisterReset([this] { value_ = T{}; });
    }
    explicit ResetSlot(const T& initial)
        requires std::copy_constructible<T>
        : value_(initial) {
        RegisterReset([this, initial] { value_ = initial; });
    }
    ResetSlot(const ResetSlot&) = delete;
    ResetSlot& operator=(const ResetSlot&) = delete;

    T& operator*() { return value_; }
    T* operator->() { return &value_; }
    const T& operator*() const { return value_; }

private:
    T value_{};
};

}  // namespace engine
