#include "engine/core/kernel.h"

#include <algorithm>
#include <typeinfo>

#include "engine/core/application.h"
#include "engine/core/kernel_detail.h"
#include "engine/core/layers.h"
#include "engine/core/service.h"
#include "engine/core/type_name.h"
#include "engine/log/log.h"
#include "engine/time/clock.h"
#include "engine/time/time.h"

namespace engine {
namespace detail {

const SceneBuilder* FindSceneBuilder(std::string_view name);

namespace {

constexpr uint8_t kListBit[3] = {kHookUpdate, kHookLateUpdate, kHookFixedUpdate};

struct HookList {
    std::vector<Component*> items;
    size_t holes = 0;
    bool walking = false;
};

struct Poller {
    int token;
    FramePhase phase;
    std::shared_ptr<std::function<void()>> fn;
};

struct Message {
    std::string object, method, text;
};

struct State {
    std::unique_ptr<Scene> active = std::make_unique<Scene>("Untitled");
    std::unique_ptr<Scene> kept = std::make_unique<Scene>("DontDestroyOnLoad");
    // Scenes loaded additively, in load order; a single load unloads them.
    std::vector<std::unique_ptr<Scene>> added;
    Scene* building = nullptr;  // where a scene builder's new roots go
    struct PendingLoad {
        std::string name;
        LoadSceneMode mode;
        AsyncOperation op;
    };
    std::vector<PendingLoad> pendingLoads;

    int suspend = 0;
    std::vector<Ref<GameObject>> suspendedRoots;
    std::vector<GameObject*> bornSuspended;
    std::vector<Ref<Component>> startQueue;
    HookList lists[3];
    std::vector<Handle> destroyQueue;

    std::vector<Poller> pollers;
    int nextPollerToken = 1;

    std::mutex messageMutex;
    std::vector<Message> messages;
    std::vector<Message> deliverNow;

    std::vector<std::function<void()>> resets;

    double fixedAccumulator = 0;
    bool inFrame = false;
    bool paused = false;
    bool focused = true;
    bool quitRequested = false;
};

State& S() {
    static State* s = new State();  // lives to process end: components may die late
    return *s;
}

std::vector<Ref<Component>> RefsOf(const std::vector<std::unique_ptr<Component>>& list, size_t from) {
    std::vector<Ref<Component>> out;
    out.reserve(list.size());
    for (size_t i = from; i < list.size(); ++i) out.emplace_back(list[i].get());
    return out;
}

void RunPollers(FramePhase phase) {
    auto& st = S();
    // A reused scratch list: the frame allocates nothing for its pollers.
    static std::vector<int> due;
    size_t base = due.size();  // re-entry keeps the outer walk intact
    for (auto& p : st.pollers)
        if (p.phase == phase) due.push_back(p.token);
    for (size_t i = base; i < due.size(); ++i) {
        int t = due[i];
        auto it = std::find_if(st.pollers.begin(), st.pollers.end(), [t](const Poller& p) { return p.token == t; });
        if (it == st.pollers.end()) continue;  // removed by an earlier poller
        std::shared_ptr<std::function<void()>> fn = it->fn;  // survives its own removal
        try {
            (*fn)();
        } catch (const std::exception& e) {
            Log(LogType::Exception, std::string(e.what()) + "\n  in a frame poller");
        } catch (...) {
            Log(LogType::Exception, "unknown exception\n  in a frame poller");
        }
    }
    due.resize(base);
}

}  // namespace

// ---- reporting ----

void Kernel::ReportFailure(const Ref<Component>& c, const char* where, const char* what) {
    std::string msg = what;
    msg += "\n  in ";
    if (Component* comp = c.get()) {
        msg += TypeName(typeid(*comp)) + "." + where + " on \"" + (comp->gameObject() ? comp->gameObject()->Path() : "") + "\"";
    } else {
        msg += where;
    }
    Log(LogType::Exception, msg);
}

// ---- hook lists ----

void Kernel::AddToLists(Component* c) {
    auto& st = S();
    for (int l = 0; l < 3; ++l) {
        if (!(c->hooks_ & kListBit[l]) || c->listIndex_[l] >= 0) continue;
        c->listIndex_[l] = static_cast<int>(st.lists[l].items.size());
        st.lists[l].items.push_back(c);
    }
}

void Kernel::RemoveFromLists(Component* c) {
    auto& st = S();
    for (int l = 0; l < 3; ++l) {
        int i = c->listIndex_[l];
        if (i < 0) continue;
        HookList& L = st.lists[l];
        if (static_cast<size_t>(i) < L.items.size() && L.items[static_cast<size_t>(i)] == c) {
            L.items[static_cast<size_t>(i)] = nullptr;
            ++L.holes;
        }
        c->listIndex_[l] = -1;
    }
}

void Kernel::RunList(int l) {
    HookList& L = S().lists[l];
    L.walking = true;
    size_t n = L.items.size();
    uint8_t bit = kListBit[l];
    for (size_t i = 0; i < n; ++i) {
        Component* c = L.items[i];
        if (!c || !c->started_) continue;
        Guard(c, l == 0 ? "Update" : l == 1 ? "LateUpdate" : "FixedUpdate", [c, l] {
            if (l == 0) c->Update();
            else if (l == 1) c->LateUpdate();
            else c->FixedUpdate();
        });
        // The base hook clears its bit: not overridden, so leave the list.
        if (L.items[i] == c && !(c->hooks_ & bit)) {
            L.items[i] = nullptr;
            c->listIndex_[l] = -1;
            ++L.holes;
        }
    }
    L.walking = false;
    if (L.holes > 0) {
        size_t w = 0;
        for (size_t i = 0; i < L.items.size(); ++i) {
            Component* c = L.items[i];
            if (!c) continue;
            c->listIndex_[l] = static_cast<int>(w);
            L.items[w++] = c;
        }
        L.items.resize(w);
        L.holes = 0;
    }
}

// ---- lifecycle ----

void Kernel::OnCreated(GameObject* go) {
    auto& st = S();
    if (st.suspend == 0) return;
    // Remember the tops of what the builders create; their trees wake up
    // together when the outermost builder ends.
    bool parentBorn = go->parent_ && std::find(st.bornSuspended.begin(), st.bornSuspended.end(), go->parent_) !=
                                         st.bornSuspended.end();
    st.bornSuspended.push_back(go);
    if (!parentBorn) st.suspendedRoots.emplace_back(go);
}

void Kernel::OnAttached(Component* c) {
    auto& st = S();
    if (st.suspend > 0) {
        GameObject* go = c->gameObject_;
        bool born = std::find(st.bornSuspended.begin(), st.bornSuspended.end(), go) != st.bornSuspended.end();
        if (!born) st.suspendedRoots.emplace_back(go);
        return;
    }
    Activate(c);
}

void Kernel::OnComponentFreed(Component* c) {
    RemoveFromLists(c);
    StopAllRoutines(c);
}

void Kernel::Activate(Component* c) {
    auto& st = S();
    GameObject* go = c->gameObject_;
    if (st.suspend > 0) {
        if (go) st.suspendedRoots.emplace_back(go);  // woken when the outermost builder ends
        return;
    }
    if (!go || !go->activeInHierarchy_ || c == go->components_[0].get() || Dying(go)) return;
    Ref<Component> r(c);
    if (!c->awoken_) {
        c->awoken_ = true;
        Guard(c, "Awake", [c] { c->Awake(); });
        if (!r) return;
    }
    if (c->enabled_ && !c->live_ && c->gameObject_->activeInHierarchy_) {
        c->live_ = true;
        AddToLists(c);
        if (!c->started_ && !c->startQueued_) {
            c->startQueued_ = true;
            st.startQueue.push_back(r);
        }
        Guard(c, "OnEnable", [c] { c->OnEnable(); });
    }
}

void Kernel::Deactivate(Component* c) {
    if (!c->live_) return;
    c->live_ = false;
    RemoveFromLists(c);
    Guard(c, "OnDisable", [c] { c->OnDisable(); });
}

void Kernel::SetEnabled(Component* c, bool enabled) {
    if (c->enabled_ == enabled) return;
    GameObject* go = c->gameObject_;
    if (go && c == go->components_[0].get()) return;
    c->enabled_ = enabled;
    if (!go) return;
    if (enabled) Activate(c);
    else Deactivate(c);
}

void Kernel::CollectTree(GameObject* go, std::vector<Ref<GameObject>>& gos) {
    gos.emplace_back(go);
    for (auto& ch : go->children_) CollectTree(ch.get(), gos);
}

void Kernel::ActivateTree(GameObject* go) {
    if (!go->activeInHierarchy_) return;
    Ref<GameObject> self(go);
    std::vector<Ref<Component>> comps = RefsOf(go->components_, 1);
    std::vector<Ref<GameObject>> kids;
    for (auto& ch : go->children_) kids.emplace_back(ch.get());
    for (auto& r : comps)
        if (Component* c = r.get()) Activate(c);
    for (auto& k : kids)
        if (GameObject* g = k.get(); g && g->parent_ == go && self) ActivateTree(g);
}

void Kernel::RefreshActive(GameObject* go) {
    bool want = go->activeSelf_ && (go->parent_ ? go->parent_->activeInHierarchy_ : true);
    if (want == go->activeInHierarchy_) return;
    // Flip the flags first, then run the hooks: every hook sees the final state.
    std::vector<Ref<GameObject>> changed;
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        bool w = g->activeSelf_ && (g->parent_ ? g->parent_->activeInHierarchy_ : true);
        if (w == g->activeInHierarchy_) continue;
        g->activeInHierarchy_ = w;
        changed.emplace_back(g);
        for (size_t i = g->children_.size(); i-- > 0;) stack.push_back(g->children_[i].get());
    }
    if (want && S().suspend > 0) {  // the builder's end wakes what is active
        S().suspendedRoots.emplace_back(go);
        return;
    }
    for (auto& rg : changed) {
        GameObject* g = rg.get();
        if (!g) continue;
        std::vector<Ref<Component>> comps = RefsOf(g->components_, 1);
        for (auto& rc : comps) {
            Component* c = rc.get();
            // A hook may have switched the object back (reactivated, reparented).
            if (!c || !rg || rg->activeInHierarchy_ != want) continue;
            if (want) {
                Activate(c);
            } else {
                Deactivate(c);
                if (rc) StopAllRoutines(c);
            }
        }
    }
}

void Kernel::ParentChanged(GameObject* go) {
    if (!go->activeInHierarchy_) return;
    // Collected first: a hook may move or destroy what the walk would visit.
    std::vector<Ref<Component>> live;
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        for (size_t i = 1; i < g->components_.size(); ++i)
            if (g->components_[i]->live_) live.emplace_back(g->components_[i].get());
        for (size_t i = g->children_.size(); i-- > 0;)
            if (g->children_[i]->activeInHierarchy_) stack.push_back(g->children_[i].get());
    }
    for (auto& r : live)
        if (Component* c = r.get(); c && c->live_)
            Guard(c, "OnTransformParentChanged", [c] { c->OnTransformParentChanged(); });
}

void Kernel::BeginSuspend() { ++S().suspend; }

void Kernel::EndSuspend() {
    auto& st = S();
    if (--st.suspend > 0) return;
    auto roots = std::move(st.suspendedRoots);
    st.suspendedRoots.clear();
    st.bornSuspended.clear();
    for (auto& r : roots)
        if (GameObject* g = r.get()) ActivateTree(g);
}

Scene* Kernel::SceneOfRoot(const GameObject* go) {
    while (go->parent_) go = go->parent_;
    return go->scene_;
}

std::unique_ptr<GameObject> Kernel::Detach(GameObject* go) {
    auto& list = go->parent_ ? go->parent_->children_ : SceneOfRoot(go)->roots_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == go) {
            std::unique_ptr<GameObject> out = std::move(*it);
            list.erase(it);
            return out;
        }
    }
    return nullptr;
}

void Kernel::KeepOnLoad(GameObject* root) {
    if (root->scene_ == S().kept.get()) return;
    std::unique_ptr<GameObject> g = Detach(root);
    if (!g) return;
    root->dontDestroyOnLoad_ = true;
    root->scene_ = S().kept.get();
    S().kept->roots_.push_back(std::move(g));
}

// ---- destruction ----

bool Kernel::Dying(const GameObject* go) {
    for (; go; go = go->parent_)
        if (go->dying_) return true;
    return false;
}

// Queued even under a marked ancestor: it may leave that ancestor before the step.
void Kernel::MarkDestroy(GameObject* go) {
    if (go->destroyMarked_) return;
    go->destroyMarked_ = true;
    S().destroyQueue.push_back(go->handle());
}

void Kernel::MarkDestroy(Component* c) {
    if (c->destroyMarked_) return;
    c->destroyMarked_ = true;
    S().destroyQueue.push_back(c->handle());
}

void Kernel::DestroyNow(GameObject* go) {
    Ref<GameObject> root(go);
    go->destroyMarked_ = true;
    std::vector<Ref<GameObject>> gos;
    CollectTree(go, gos);
    std::vector<std::vector<Ref<Component>>> comps(gos.size());
    for (size_t i = 0; i < gos.size(); ++i) {
        gos[i]->dying_ = true;  // hooks can no longer move objects in or out, nor wake new components
        comps[i] = RefsOf(gos[i]->components_, 1);
    }

    for (auto& list : comps)
        for (auto& r : list)
            if (Component* c = r.get()) Deactivate(c);
    // Children before parents.
    for (size_t i = comps.size(); i-- > 0;) {
        for (auto& r : comps[i]) {
            Component* c = r.get();
            if (!c || !c->awoken_) continue;
            c->awoken_ = false;  // OnDestroy runs once
            Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
        }
    }
    for (auto& list : comps)
        for (auto& r : list)
            if (Component* c = r.get()) StopAllRoutines(c);
    if (GameObject* g = root.get()) Detach(g);  // frees the subtree
}

void Kernel::DestroyNow(Component* c) {
    Ref<Component> r(c);
    c->destroyMarked_ = true;
    Deactivate(c);
    if (r && c->awoken_) {
        c->awoken_ = false;
        Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
    }
    if (!r) return;
    StopAllRoutines(c);
    GameObject* go = c->gameObject_;
    for (auto it = go->components_.begin(); it != go->components_.end(); ++it) {
        if (it->get() == c) {
            std::unique_ptr<Component> owned = std::move(*it);
            go->components_.erase(it);
            return;
        }
    }
}

void Kernel::ProcessDestroys() {
    auto& q = S().destroyQueue;
    for (size_t i = 0; i < q.size(); ++i) {  // hooks may queue more
        Object* o = ObjectTable::Get(q[i]);
        if (!o) continue;
        if (auto* go = dynamic_cast<GameObject*>(o)) DestroyNow(go);
        else DestroyNow(static_cast<Component*>(o));
    }
    q.clear();
}

// ---- frame ----

void Kernel::RunStarts() {
    auto queue = std::move(S().startQueue);
    S().startQueue.clear();
    for (auto& r : queue) {
        Component* c = r.get();
        if (!c) continue;
        c->startQueued_ = false;
        if (c->started_ || !c->live_) continue;  // re-queued when enabled again
        c->started_ = true;
        Guard(c, "Start", [c] { c->Start(); });
    }
}

namespace {
// Destroy hooks may create objects in the scene being unloaded: those go too.
void Clear(std::vector<std::unique_ptr<GameObject>>& roots) {
    for (int round = 0; round < 8 && !roots.empty(); ++round) {
        std::vector<Ref<GameObject>> refs;
        for (auto& r : roots) refs.emplace_back(r.get());
        for (auto& r : refs)
            if (GameObject* g = r.get()) Kernel::DestroyNow(g);
    }
}
}  // namespace

void Kernel::ApplyPendingScene() {
    auto& st = S();
    if (st.pendingLoads.empty()) return;
    auto loads = std::move(st.pendingLoads);
    st.pendingLoads.clear();
    for (auto& load : loads) {
        const SceneBuilder* builder = FindSceneBuilder(load.name);
        if (!builder) continue;
        Scene* scene = nullptr;
        if (load.mode == LoadSceneMode::Single) {
            for (auto& a : st.added) Clear(a->roots_);
            st.added.clear();
            Clear(st.active->roots_);
            st.active = std::make_unique<Scene>(load.name);
            scene = st.active.get();
        } else {
            st.added.push_back(std::make_unique<Scene>(load.name));
            scene = st.added.back().get();
        }
        st.building = scene;
        BeginSuspend();
        try {
            (*builder)(*scene);
        } catch (const std::exception& e) {
            Log(LogType::Exception, std::string(e.what()) + "\n  in the builder of scene \"" + load.name + "\"");
        } catch (...) {
            Log(LogType::Exception, "unknown exception\n  in the builder of scene \"" + load.name + "\"");
        }
        st.building = nullptr;
        EndSuspend();
        load.op.Complete();
    }
}

Scene& Kernel::CreationScene() {
    auto& st = S();
    return st.building ? *st.building : *st.active;
}

size_t Kernel::OpenSceneCount() { return S().added.size() + 2; }

Scene& Kernel::OpenScene(size_t index) {
    auto& st = S();
    if (index == 0) return *st.active;
    if (index <= st.added.size()) return *st.added[index - 1];
    return *st.kept;
}

void Kernel::DeliverMessages() {
    auto& st = S();
    auto msgs = std::move(st.deliverNow);
    st.deliverNow.clear();
    for (auto& m : msgs) {
        GameObject* go = FindObject(m.object);
        if (!go) {
            LogWarning("SendMessage: no active object named \"" + m.object + "\" for " + m.method);
            continue;
        }
        std::vector<Ref<Component>> comps = RefsOf(go->components_, 0);
        bool handled = false;
        for (auto& r : comps) {
            Component* c = r.get();
            if (!c) continue;
            auto handlers = c->messageHandlers_;
            for (auto& entry : handlers) {
                if (entry.first != m.method || !r) continue;
                handled = true;
                auto& fn = entry.second;
                Guard(c, entry.first.c_str(), [&fn, &m] { fn(m.text); });
            }
        }
        if (!handled) LogWarning("SendMessage " + m.method + " has no receiver on \"" + m.object + "\"");
    }
}

void Kernel::Broadcast(int kind, bool value) {
    std::vector<Ref<GameObject>> gos;
    for (size_t i = 0; i < OpenSceneCount(); ++i)
        for (auto& r : OpenScene(i).roots_) CollectTree(r.get(), gos);
    std::vector<Ref<Component>> comps;
    for (auto& g : gos)
        if (g && g->activeInHierarchy_) {
            auto more = RefsOf(g->components_, 1);
            comps.insert(comps.end(), more.begin(), more.end());
        }
    for (auto& r : comps) {
        Component* c = r.get();
        if (!c || !c->live_) continue;
        if (kind == 0) Guard(c, "OnApplicationPause", [c, value] { c->OnApplicationPause(value); });
        else if (kind == 1) Guard(c, "OnApplicationFocus", [c, value] { c->OnApplicationFocus(value); });
        else Guard(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
    }
}

void Kernel::Frame(double dt) {
    auto& st = S();
    if (st.inFrame) {
        LogError("Frame called from inside a frame; ignored");
        return;
    }
    st.inFrame = true;
    AdvanceTime(dt);
    Service<ClockSource>::Get().Advance(dt);
    {
        std::lock_guard lock(st.messageMutex);
        st.deliverNow = std::move(st.messages);
        st.messages.clear();
    }
    ApplyPendingScene();
    RunStarts();
    RunPollers(FramePhase::Input);

    st.fixedAccumulator += Time::deltaTime();
    const double step = Time::fixedDeltaTime();
    while (st.fixedAccumulator + 1e-9 >= step) {
        st.fixedAccumulator -= step;
        EnterFixedStep();
        RunList(2);
        RunWaiters(2);
        LeaveFixedStep();
    }

    RunList(0);
    RunWaiters(0);
    RunPollers(FramePhase::Tweens);
    RunList(1);
    RunPollers(FramePhase::Completions);
    DeliverMessages();
    ProcessDestroys();
    RunWaiters(1);
    ProcessDestroys();
    st.inFrame = false;
}

void Kernel::Reset() {
    auto& st = S();
    for (size_t i = 0; i < OpenSceneCount(); ++i) {
        Scene* s = &OpenScene(i);
        std::vector<Ref<GameObject>> roots;
        for (auto& r : s->roots_) roots.emplace_back(r.get());
        for (auto& r : roots)
            if (GameObject* g = r.get()) DestroyNow(g);
        s->roots_.clear();
    }
    st.added.clear();
    st.active = std::make_unique<Scene>("Untitled");
    st.kept = std::make_unique<Scene>("DontDestroyOnLoad");
    st.building = nullptr;
    st.pendingLoads.clear();
    st.suspend = 0;
    st.suspendedRoots.clear();
    st.bornSuspended.clear();
    st.startQueue.clear();
    for (auto& l : st.lists) l = HookList{};
    st.destroyQueue.clear();
    st.pollers.clear();
    {
        std::lock_guard lock(st.messageMutex);
        st.messages.clear();
    }
    st.deliverNow.clear();
    st.fixedAccumulator = 0;
    st.inFrame = false;
    st.paused = false;
    st.focused = true;
    st.quitRequested = false;
    ResetRoutines();
    ResetTime();
    Layers::ResetToDefaults();
}

}  // namespace detail

// ---- public API ----

void Frame(double dt) { detail::Kernel::Frame(dt); }

void Destroy(GameObject* obj) {
    if (obj) detail::Kernel::MarkDestroy(obj);
}

void Destroy(Component* c) {
    if (!c) return;
    if (c == &c->transform()) {
        LogError("Destroying a Transform is not allowed: destroy its object instead");
        return;
    }
    detail::Kernel::MarkDestroy(c);
}

void DestroyImmediate(GameObject* obj) {
    if (obj) detail::Kernel::DestroyNow(obj);
}

void DestroyImmediate(Component* c) {
    if (!c) return;
    if (c == &c->transform()) {
        LogError("Destroying a Transform is not allowed: destroy its object instead");
        return;
    }
    detail::Kernel::DestroyNow(c);
}

int AddFramePoller(FramePhase phase, std::function<void()> poller) {
    auto& st = detail::S();
    int token = st.nextPollerToken++;
    st.pollers.push_back({token, phase, std::make_shared<std::function<void()>>(std::move(poller))});
    return token;
}

void RemoveFramePoller(int token) {
    auto& p = detail::S().pollers;
    p.erase(std::remove_if(p.begin(), p.end(), [token](const detail::Poller& x) { return x.token == token; }),
            p.end());
}

void SendMessage(std::string objectName, std::string method, std::string text) {
    auto& st = detail::S();
    std::lock_guard lock(st.messageMutex);
    st.messages.push_back({std::move(objectName), std::move(method), std::move(text)});
}

void RegisterReset(std::function<void()> reset) { detail::S().resets.push_back(std::move(reset)); }

void RunResets() {
    auto resets = detail::S().resets;
    for (auto& r : resets) r();
}

void ResetEngine() { detail::Kernel::Reset(); }

Scene& ActiveScene() { return *detail::S().active; }

std::optional<AsyncOperation> LoadSceneAsync(std::string name, LoadSceneMode mode) {
    if (!detail::FindSceneBuilder(name)) {
        LogError("LoadScene: no scene named \"" + name + "\"");
        return std::nullopt;
    }
    AsyncOperation op;
    detail::S().pendingLoads.push_back({std::move(name), mode, op});
    return op;
}

void LoadScene(std::string name, LoadSceneMode mode) { LoadSceneAsync(std::move(name), mode); }

// ---- application ----

namespace {
std::string& DataPath() {
    static std::string p;
    return p;
}
std::string& PackagePath() {
    static std::string p;
    return p;
}
}  // namespace

const std::string& Application::persistentDataPath() { return DataPath(); }
void Application::SetPersistentDataPath(std::string path) { DataPath() = std::move(path); }
const std::string& Application::packagePath() { return PackagePath(); }
void Application::SetPackagePath(std::string path) { PackagePath() = std::move(path); }

namespace {
struct Switches {
    int fps = -1;
    bool multiTouch = false;
    bool neverSleep = false;
};
Switches& TheSwitches() {
    static Switches s;
    static bool registered = (RegisterReset([] { s = Switches{}; }), true);
    (void)registered;
    return s;
}
}  // namespace

void Application::SetTargetFrameRate(int fps) { TheSwitches().fps = fps; }
int Application::targetFrameRate() { return TheSwitches().fps; }
void Application::SetMultiTouchEnabled(bool on) { TheSwitches().multiTouch = on; }
bool Application::multiTouchEnabled() { return TheSwitches().multiTouch; }
void Application::SetNeverSleep(bool on) { TheSwitches().neverSleep = on; }
bool Application::neverSleep() { return TheSwitches().neverSleep; }

void Application::SendPause(bool paused) {
    detail::S().paused = paused;
    detail::Kernel::Broadcast(0, paused);
}
void Application::SendFocus(bool focused) {
    detail::S().focused = focused;
    detail::Kernel::Broadcast(1, focused);
}
void Application::SendQuit() { detail::Kernel::Broadcast(2, false); }
bool Application::isPaused() { return detail::S().paused; }
bool Application::isFocused() { return detail::S().focused; }
void Application::Quit() { detail::S().quitRequested = true; }
bool Application::quitRequested() { return detail::S().quitRequested; }
void Application::ClearQuitRequest() { detail::S().quitRequested = false; }

}  // namespace engine
