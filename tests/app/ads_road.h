// The main road with the desktop's test ads on, shared by the headless
// test and the window test: a player at level 9 loses the level and the
// autoplay bot takes the revive by ad; the level goes on and is won
// without a second ad; the next level's victory multiplier is taken by ad.
// Headless, the analytics file shows the ad events with their placements.
// Checks with gtest; frame draws a window's frame; shot(stage) runs while
// an ad shows ("revive", "multiplier").
//
//   adsroad::Play(world, {}, nullptr);
#pragma once

#include <functional>
#include <string>

#include "tests/app/road_play.h"
#include "tests/support/world.h"

namespace adsroad {

void Play(shelftest::World& world, const std::function<void()>& frame,
          const std::function<void(const std::string& stage)>& shot);

}  // namespace adsroad
