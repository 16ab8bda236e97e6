/*
 * Turns an item id into text through a switch, with a numeric fallback.
 */
#include "src/core/prop_id.h"

std::string PropIDName(PropID id) {
    switch (id) {
        case PropID::Money:
            return "Money";
        case PropID::Star:
            return "Star";
        case PropID::Energy:
            return "Energy";
        case PropID::Hint:
            return "Hint";
        case PropID::ExtraTime:
            return "ExtraTime";
        case PropID::Back:
            return "Back";
        case PropID::AdFree:
            return "AdFree";
        case PropID::EnergyTime:
            return "EnergyTime";
        case PropID::Resurgence:
            return "Resurgence";
        case PropID::CardSystemCard:
            return "CardSystemCard";
    }
    // The switch has no default, so an id cast from an unlisted number ends up here: 5 gives "5".
    return std::to_string(static_cast<int>(id));
}
