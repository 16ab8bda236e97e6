#include "engine/core/object.h"

namespace engine::detail {
namespace {
std::vector<uint32_t>& FreeList() {
    static std::vector<uint32_t> f;
    return f;
}
size_t g_live = 0;
}  // namespace

std::vector<ObjectTable::Slot>& ObjectTable::slots() {
    static std::vector<Slot> s(1);  // slot 0 stays null
    return s;
}

Handle ObjectTable::Add(Object* obj) {
    auto& s = slots();
    auto& f = FreeList();
    ++g_live;
    if (!f.empty()) {
        uint32_t i = f.back();
        f.pop_back();
        s[i].ptr = obj;
        return {i, s[i].gen};
    }
    s.push_back({obj, 1});
    return {static_cast<uint32_t>(s.size() - 1), 1};
}

void ObjectTable::Remove(Handle h) {
    auto& s = slots();
    if (h.index == 0 || h.index >= s.size() || s[h.index].gen != h.gen) return;
    s[h.index].ptr = nullptr;
    ++s[h.index].gen;
    FreeList().push_back(h.index);
    --g_live;
}

size_t ObjectTable::LiveCount() { return g_live; }

}  // namespace engine::detail
