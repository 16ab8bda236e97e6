#include "src/core/dispatcher_mgr.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/failure.h"
#include "engine/core/kernel.h"
#include "engine/core/type_name.h"

namespace dispatcher_detail {

namespace {
std::string NameOf(const std::type_info& type) {
    if (type == typeid(std::string)) return "std::string";
    return engine::TypeName(type);
}
}  // namespace

void ThrowMismatch(std::string_view key, int param, const std::type_info& want, const std::any& got) {
    const std::string gotName = got.has_value() ? NameOf(got.type()) : std::string("null");
    std::string what = "DispatcherMgr \"" + std::string(key) + "\": ";
    if (param == kAnswerResult) {
        what += "the answer is " + gotName + ", not " + NameOf(want);
    } else if (param == kAnswerParam) {
        what += "the answering function takes " + NameOf(want) + ", the argument is " + gotName;
    } else {
        what += "parameter " + std::to_string(param) + " of a listener takes " + NameOf(want) +
                ", the argument is " + gotName;
    }
    throw engine::Failure(what);
}

namespace {
std::uint64_t lastOrder = 0;
}  // namespace

std::uint64_t NextListenerOrder() { return ++lastOrder; }

}  // namespace dispatcher_detail

namespace {

using dispatcher_detail::ListenerPtr;

// One key's listener list. A running walk holds it by shared_ptr; alive is
// true exactly while the list is its table's entry for the key, so a walk
// looks the key up again only after the list was taken out.
struct ListenerList {
    std::vector<ListenerPtr> slots;  // oldest first; once-lists may hold emptied slots
    bool alive = true;
};
using ListPtr = std::shared_ptr<ListenerList>;

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
// Key order is never observable here.
using ListTable = std::unordered_map<std::string, ListPtr, KeyHash, std::equal_to<>>;
using AnswerTable =
    std::unordered_map<std::string, std::shared_ptr<const dispatcher_detail::Answer>, KeyHash, std::equal_to<>>;

struct Tables {
    ListTable gmethods;
    ListTable methods_once;
    ListTable methods;
    AnswerTable methodsback;

    static void Empty(ListTable& t) {
        for (auto& [key, list] : t) list->alive = false;
        t.clear();
    }
};

Tables& T() {
    static Tables* tables = [] {
        auto* t = new Tables();
        engine::RegisterReset([t] {
            Tables::Empty(t->gmethods);
            Tables::Empty(t->methods_once);
            Tables::Empty(t->methods);
            t->methodsback.clear();
        });
        return t;
    }();
    return *tables;
}

ListTable& ListsOf(DispatcherMgr::Table table) {
    Tables& t = T();
    switch (table) {
        case DispatcherMgr::Table::gmethods: return t.gmethods;
        case DispatcherMgr::Table::methods_once: return t.methods_once;
        default: return t.methods;
    }
}

void RemoveKey(ListTable& table, ListTable::iterator it) {
    it->second->alive = false;
    table.erase(it);
}

// The slot before pos holding the newest listener older than bound (that
// is, registered before the walk began and not yet passed), or 0 when none
// is left; the slot is at the returned position minus one. A list keeps its
// listeners in registration order and removals only shift them towards the
// front, so that listener is never behind pos.
std::size_t NextOlder(const std::vector<ListenerPtr>& slots, std::size_t pos, std::uint64_t bound) {
    pos = std::min(pos, slots.size());
    while (pos > 0 && (!slots[pos - 1] || slots[pos - 1]->order >= bound)) --pos;
    return pos;
}

// Steps 1 and 3 of Emit: newest first over the listeners registered when
// the walk began; before each step the list is looked up again (when it was
// taken out) and the walk ends when it is gone. The walk goes by
// registration order, not by position: a listener removing an older one
// shifts the list under the walk, and a position would then reach a newer
// listener a second time. Listeners added meanwhile are newer than all
// those the walk covers.
void WalkList(ListTable& table, std::string_view key, const std::any* args, int n) {
    auto it = table.find(key);
    if (it == table.end()) return;
    ListPtr list = it->second;
    std::uint64_t bound = dispatcher_detail::lastOrder + 1;
    std::size_t pos = list->slots.size();
    for (;;) {
        if (!list->alive) {
            auto again = table.find(key);
            if (again == table.end()) return;
            list = again->second;
        }
        pos = NextOlder(list->slots, pos, bound);
        if (pos == 0) return;
        const ListenerPtr keep = list->slots[--pos];  // stays alive if it is removed while it runs
        bound = keep->order;
        if (keep->arity == n) keep->Invoke(args, key);
    }
}

// Step 2 of Emit, in the same order: each matching once-listener's slot is
// emptied before it runs; emptied slots are removed after the walk (a
// nested emit may do that first), and an emptied list removes the key.
void WalkOnce(ListTable& table, std::string_view key, const std::any* args, int n) {
    auto it = table.find(key);
    if (it == table.end()) return;
    const ListPtr list = it->second;
    std::uint64_t bound = dispatcher_detail::lastOrder + 1;
    std::size_t pos = list->slots.size();
    while (list->alive) {
        pos = NextOlder(list->slots, pos, bound);
        if (pos == 0) break;
        ListenerPtr& slot = list->slots[--pos];
        bound = slot->order;
        if (slot->arity != n) continue;
        const ListenerPtr taken = std::move(slot);  // the slot is empty from here on
        taken->Invoke(args, key);
    }
    if (!list->alive) return;  // taken out meanwhile (a nested emit, Clear)
    std::erase(list->slots, nullptr);
    if (list->slots.empty()) RemoveKey(table, table.find(key));
}

}  // namespace

void DispatcherMgr::AddListener(Table table, std::string_view key, ListenerPtr listener) {
    ListTable& t = ListsOf(table);
    auto it = t.find(key);
    if (it == t.end()) {
        auto list = std::make_shared<ListenerList>();
        list->slots.reserve(4);
        list->slots.push_back(std::move(listener));
        t.emplace(std::string(key), std::move(list));
        return;
    }
    std::vector<ListenerPtr>& slots = it->second->slots;
    if (table != Table::methods_once) {
        for (const ListenerPtr& s : slots)
            if (s && s->identity == listener->identity) return;
    }
    slots.push_back(std::move(listener));
}

void DispatcherMgr::RemoveListener(Table table, std::string_view key, const engine::detail::DelegateIdentity& id) {
    ListTable& t = ListsOf(table);
    auto it = t.find(key);
    if (it == t.end()) return;
    std::vector<ListenerPtr>& slots = it->second->slots;
    for (auto s = slots.begin(); s != slots.end(); ++s) {
        if (*s && (*s)->identity == id) {
            slots.erase(s);
            break;
        }
    }
    if (slots.empty()) RemoveKey(t, it);
}

void DispatcherMgr::Off(std::string_view key) {
    ListTable& t = T().methods;
    auto it = t.find(key);
    if (it != t.end()) RemoveKey(t, it);
}

void DispatcherMgr::OffG(std::string_view key) {
    ListTable& t = T().gmethods;
    auto it = t.find(key);
    if (it != t.end()) RemoveKey(t, it);
}

void DispatcherMgr::EmitArgs(std::string_view key, std::span<const std::any> arguments) {
    Tables& t = T();
    const std::any* args = arguments.data();
    const int n = static_cast<int>(arguments.size());
    WalkList(t.gmethods, key, args, n);
    WalkOnce(t.methods_once, key, args, n);
    WalkList(t.methods, key, args, n);
}

void DispatcherMgr::AddAnswer(std::string_view key, dispatcher_detail::Answer answer) {
    AnswerTable& t = T().methodsback;
    if (t.find(key) != t.end()) return;  // the first registration stays
    t.emplace(std::string(key), std::make_shared<const dispatcher_detail::Answer>(std::move(answer)));
}

std::any DispatcherMgr::Ask(std::string_view key, std::any argument) {
    AnswerTable& t = T().methodsback;
    auto it = t.find(key);
    if (it == t.end()) return {};
    const std::shared_ptr<const dispatcher_detail::Answer> keep = it->second;  // survives a Clear inside it
    return (*keep)(argument, key);
}

void DispatcherMgr::Clear() {
    Tables& t = T();
    Tables::Empty(t.methods_once);
    Tables::Empty(t.methods);
    t.methodsback.clear();
}

bool DispatcherMgr::Has(Table table, std::string_view key) { return Count(table, key) > 0; }

std::size_t DispatcherMgr::Count(Table table, std::string_view key) {
    if (table == Table::methodsback) return T().methodsback.count(key);
    ListTable& t = ListsOf(table);
    auto it = t.find(key);
    return it == t.end() ? 0 : it->second->slots.size();
}
