// What the game window tests read back from a frame, and whether there is a
// display to open the window on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include <glm/glm.hpp>

#include "engine/resources/resources.h"
#include "engine/window/gl_renderer.h"
#include "src/assets/load_mgr.h"

namespace gwtest {

inline constexpr const char* kNoDisplay = "no display: scripts/test runs these under xvfb-run";

// The built-in pictures of the packed content, with the UI sheet the game
// loads at start-up.
inline void LoadPictures() {
    engine::Resources::SetRoot(std::string(SHELF_PACKAGE_DIR) + "/resources");
    LoadMgr::LoadUiSheet();
}

inline bool HaveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

struct Rgb {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

// Pixels from the lower left, clamped to the frame.
inline Rgb At(const engine::window::Pixels& p, int x, int y) {
    x = std::clamp(x, 0, p.width - 1);
    y = std::clamp(y, 0, p.height - 1);
    const size_t i = (static_cast<size_t>(p.height - 1 - y) * p.width + x) * 4;
    return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
}

inline Rgb At(const engine::window::Pixels& p, glm::vec2 screen) {
    return At(p, static_cast<int>(screen.x), static_cast<int>(screen.y));
}

}  // namespace gwtest
