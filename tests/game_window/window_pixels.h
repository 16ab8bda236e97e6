// What the game window tests read back from a frame, and whether there is a
// display to open the window on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "engine/resources/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/window/gl_renderer.h"
#include "engine/window/window.h"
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

// A silent window for the frames under test; why none opened is in the
// failure message.
inline std::unique_ptr<engine::window::SdlWindow> OpenWindow() {
    engine::window::Options o;
    o.audio = false;
    std::string error;
    auto window = engine::window::SdlWindow::Open(o, error);
    EXPECT_TRUE(window) << error;
    return window;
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

// n frames of 1/64 s, drawn.
inline void Frames(engine::window::SdlWindow& window, int n) {
    for (int i = 0; i < n; ++i) {
        window.Pump();
        engine::Frame(1.0 / 64);
        window.Present();
    }
}

// The frame as drawn, kept as the build folder's screenshots/<file>.
inline engine::window::Pixels Save(engine::window::SdlWindow& window, const std::string& file) {
    engine::window::Pixels pixels = window.Capture();
    const std::filesystem::path dir = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(window.Screenshot((dir / file).string(), error)) << error;
    return pixels;
}

// A plain colour over the whole screen, behind what the test shows.
inline void Backdrop(engine::GameObject* parent, glm::vec4 colour) {
    engine::GameObject* back = engine::GameObject::Create("Back", parent);
    auto& rt = back->UseTransform<engine::RectTransform>();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
    rt.SetSizeDelta({0, 0});
    back->AddComponent<engine::Image>()->color = colour;
}

}  // namespace gwtest
