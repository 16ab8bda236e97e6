// The road with the desktop's test ads, headless (ads_road.h).
#include <gtest/gtest.h>

#include "tests/app/ads_road.h"

TEST(AdsRoad, TheBotRevivesByAdOnceAndTakesTheNextVictoryMultiplier) {
    shelftest::World world;
    adsroad::Play(world, {}, nullptr);
}
