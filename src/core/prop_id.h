// Item ids shared by the bag, rewards, props, the shop and the level model.
#pragma once

#include <string>

enum class PropID : int {
    Money = 0,
    Star = 1,
    Energy = 2,
    Hint = 10,
    ExtraTime = 13,
    Back = 14,
    AdFree = 20,
    EnergyTime = 21,
    Resurgence = 22,
    CardSystemCard = 23,
};

// The member's name ("ExtraTime"); the number as text for other values.
std::string PropIDName(PropID id);
