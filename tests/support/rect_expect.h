// ExpectRect: a UI rect equal to the wanted one within a thousandth of a
// unit in each of position and size (float sums of layout maths).
//
//   shelftest::ExpectRect(rt.GetScreenRect(), {10, 456, 280, 24});
#pragma once

#include <gtest/gtest.h>

#include "engine/ui/rect.h"

namespace shelftest {

inline void ExpectRect(const engine::Rect& r, const engine::Rect& want) {
    EXPECT_NEAR(r.x, want.x, 1e-3f);
    EXPECT_NEAR(r.y, want.y, 1e-3f);
    EXPECT_NEAR(r.width, want.width, 1e-3f);
    EXPECT_NEAR(r.height, want.height, 1e-3f);
}

}  // namespace shelftest
