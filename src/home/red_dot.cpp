/*
 * Switches dots on and off from a count per key. Both sides meet in UpdateRedDotVisible: a new
 * count refreshes the dots that list its key, and a new dot is refreshed from the counts already
 * held. RedDot joins the list in Awake and leaves it in OnDestroy.
 */
#include "src/home/red_dot.h"

#include <algorithm>

void RedDotMonitor::AddRedDot(engine::GameObject* redDot, const KeyList& redDotKeylist) {
    if (!redDot) return;
    for (const auto& [dot, keys] : _redDotCache)
        if (dot.get() == redDot) return;
    _redDotCache.emplace_back(engine::Ref<engine::GameObject>(redDot), redDotKeylist);
    UpdateRedDotVisible(redDot);
}

void RedDotMonitor::Remove(engine::GameObject* redDot, const KeyList& /*redDotKeylist*/) {
    // Freed dots go too: their handles read null.
    std::erase_if(_redDotCache, [redDot](const auto& entry) { return !entry.first || entry.first.get() == redDot; });
}

void RedDotMonitor::RegisterRedDot(RedDotKey redDotKey, std::function<void()> action) {
    if (!_redDotUpdate.count(redDotKey)) _redDotUpdate.emplace(redDotKey, action);
    if (action) action();
}

void RedDotMonitor::UpdateRedDotInfo(RedDotKey redDotKey) {
    auto it = _redDotUpdate.find(redDotKey);
    if (it == _redDotUpdate.end() || !it->second) return;
    // Runs from a copy, so the updater may register further keys and change the map without
    // destroying itself.
    const std::function<void()> action = it->second;
    action();
}

int RedDotMonitor::GetRedDotCount(RedDotKey redDotKey) const {
    auto it = _redDotCount.find(redDotKey);
    return it == _redDotCount.end() ? 0 : it->second;
}

void RedDotMonitor::UpdateRedDotCount(RedDotKey redDotKey, int count) {
    auto it = _redDotCount.find(redDotKey);
    if (it == _redDotCount.end())
        _redDotCount.emplace(redDotKey, count);
    else
        it.value() = count;
    UpdateRedDotVisible(redDotKey);
}

bool RedDotMonitor::AnyPositive(const KeyList& keys) const {
    int sum = 0;
    // Negative counts are taken as 0 so they cannot hide another key: 2 and -5 add up to 2, and
    // the dot shows.
    for (RedDotKey k : keys) sum += std::max(0, GetRedDotCount(k));
    return sum > 0;
}

void RedDotMonitor::UpdateRedDotVisible(RedDotKey redDotKey) {
    for (const auto& [dot, keys] : _redDotCache)
        if (dot && std::find(keys.begin(), keys.end(), redDotKey) != keys.end()) dot->SetActive(AnyPositive(keys));
}

void RedDotMonitor::UpdateRedDotVisible(engine::GameObject* redDot) {
    for (const auto& [dot, keys] : _redDotCache)
        if (dot && dot.get() == redDot) {
            // Switched off first, so a dot that was already active goes through a full off and on.
            dot->SetActive(false);
            dot->SetActive(AnyPositive(keys));
        }
}

void RedDotMonitor::UpdateAllRedDotVisible() {
    for (const auto& [dot, keys] : _redDotCache)
        if (dot) dot->SetActive(AnyPositive(keys));
}

void RedDot::Awake() { RedDotMonitor::Instance().AddRedDot(_redDotIcon.get(), _redDotKeys); }

void RedDot::OnDestroy() { RedDotMonitor::Instance().Remove(_redDotIcon.get(), _redDotKeys); }
