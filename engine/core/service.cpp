#include "engine/core/service.h"

#include <algorithm>

namespace engine {

namespace {

struct Listed {
    std::string (*name)();
    bool (*installed)();
    bool quietDefault;
};

// Filled during static initialisation, read afterwards.
std::vector<Listed>& Listing() {
    static std::vector<Listed> listing;
    return listing;
}

}  // namespace

bool detail::ListServiceSlot(std::string (*name)(), bool (*installed)(), bool quietDefault) {
    Listing().push_back({name, installed, quietDefault});
    return true;
}

std::vector<ServiceSlotState> ServiceSlots() {
    std::vector<ServiceSlotState> out;
    for (const Listed& l : Listing()) out.push_back({l.name(), l.installed(), l.quietDefault});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

}  // namespace engine
