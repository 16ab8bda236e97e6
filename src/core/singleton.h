// The three singleton kinds every manager derives from.
//
//   class ConfigManager : public Orvel::Singleton::Singleton<ConfigManager> {...};
//   ConfigManager::Instance().Load();
//
//   class TimeManager : public Orvel::Singleton::MonoSingleton<TimeManager> {...};
//   TimeManager::Instance()->SetupAlert(...);   // a component under "SingletonRoot"
//
// Each instance is dropped by the test harness's reset so tests start fresh.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/type_name.h"
#include "engine/log/log.h"

namespace Orvel::Singleton {

// A plain object created lazily with its default constructor; no lock.
template <class T>
class Singleton {
public:
    static T& Instance() {
        auto& slot = Slot();
        if (!slot) {
            slot = std::make_unique<T>();
            static bool registered = (engine::RegisterReset([] { Slot().reset(); }), true);
            (void)registered;
        }
        return *slot;
    }

protected:
    Singleton() = default;

private:
    static std::unique_ptr<T>& Slot() {
        static std::unique_ptr<T> slot;
        return slot;
    }
};

namespace detail {
engine::GameObject* SingletonRoot();
void ReportDuplicate(const std::string& className);
void LogSetup(const std::string& typeName);
}  // namespace detail

// An engine component on its own object under the persistent root
// "SingletonRoot". "Empty" means destroyed: the slot is a weak handle.
template <class T>
class MonoSingleton : public engine::Component {
public:
    static constexpr const char* ROOT_NAME = "SingletonRoot";

    static T* Instance() {
        if (T* t = Slot().get()) return t;
        engine::GameObject* go = engine::GameObject::Create(engine::ShortTypeName<T>(), Root());
        T* t = go->AddComponent<T>();  // its creation step registers it and runs Init
        Slot() = t;
        return t;
    }

    static engine::GameObject* Root() { return detail::SingletonRoot(); }
    // The live instance, without creating one.
    static T* Existing() { return Slot().get(); }

    void Dispose() { engine::Destroy(gameObject()); }

protected:
    virtual void Init() {}

    void Awake() override {
        T* self = static_cast<T*>(this);
        if (!Slot()) {
            Slot() = self;
            gameObject()->SetParent(Root());
            Init();
        } else if (Slot().get() != self) {
            detail::ReportDuplicate(engine::ShortTypeName<T>());
        }
    }

    // Overrides call this first.
    void OnDestroy() override {
        if (Slot().get() == static_cast<T*>(this)) Slot().reset();
    }

private:
    static engine::Ref<T>& Slot() {
        static engine::Ref<T> slot;
        return slot;
    }
};

// The lock-protected kind with a one-time Setup.
class ISetup {
public:
    virtual ~ISetup() = default;
    virtual void Setup() = 0;
};

template <class T>
class GSingleton : public ISetup {
public:
    // Other threads see the instance only once its Setup has finished: a
    // caller that comes while it runs waits at the lock. A Setup that throws
    // leaves no instance; the next call tries again. Setup must not call
    // ins() of its own type.
    static T& ins() {
        if (T* t = Ptr().load(std::memory_order_acquire)) return *t;
        std::lock_guard lock(LockObj());
        if (!Ptr().load(std::memory_order_relaxed)) {
            static bool registered = (engine::RegisterReset([] {
                                          std::lock_guard l(LockObj());
                                          Ptr().store(nullptr, std::memory_order_release);
                                          Holder().reset();
                                      }),
                                      true);
            (void)registered;
            auto owned = std::make_unique<T>();
            owned->Setup();
            T* t = owned.get();
            Holder() = std::move(owned);
            Ptr().store(t, std::memory_order_release);
            detail::LogSetup(engine::TypeName<T>());
        }
        return *Ptr().load(std::memory_order_acquire);
    }

private:
    static std::mutex& LockObj() {
        static std::mutex m;
        return m;
    }
    static std::atomic<T*>& Ptr() {
        static std::atomic<T*> p{nullptr};
        return p;
    }
    static std::unique_ptr<T>& Holder() {
        static std::unique_ptr<T> h;
        return h;
    }
};

}  // namespace Orvel::Singleton
