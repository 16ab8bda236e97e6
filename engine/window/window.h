// The desktop window: an SDL2 window with an OpenGL 3.3 core context that
// shows the engine's draw list, feeds mouse and touch input to the UI's
// pointer events and the window's size to the screen facts, and plays
// sound through SDL2_mixer. Only this library needs a display; the engine
// itself stays headless.
//
//   engine::window::Install();   // before engine::host::Main: runs open a window
//
//   engine::window::Options o;   // tests: a window of their own
//   std::string error;
//   auto w = engine::window::SdlWindow::Open(o, error);
//   w->Pump(); engine::Frame(dt); w->Present();
//   engine::window::Pixels shot = w->Capture();
//
// Input: the left mouse button is pointer 0 (down, drag, up; a press and
// release in place is a click), each finger pointer 1 and up, the wheel
// scrolls at the mouse position. Window points become screen pixels from
// the lower left. A resize changes the screen's size (the canvas scaler
// keeps the reference layout); losing focus and minimising send the focus
// and pause notifications.
#pragma once

#include <memory>
#include <string>

#include "engine/host/host.h"
#include "engine/render/draw_list.h"
#include "engine/window/gl_renderer.h"

namespace engine::window {

struct Options {
    int width = 540;
    int height = 960;
    std::string title = "shelfgame";
    bool vsync = true;
    bool audio = true;  // SDL2_mixer as the audio backend
};

class SdlWindow final : public host::Window {
public:
    // Null with a reason when there is no display or no GL 3.3.
    static std::unique_ptr<SdlWindow> Open(const Options& options, std::string& error);
    ~SdlWindow() override;

    bool Pump() override;
    void Present() override;
    bool Screenshot(const std::string& path, std::string& error) override;
    void ShowDemoScene() override;

    // Draws the current state into the back buffer and reads it back.
    Pixels Capture();
    int drawableWidth() const { return width_; }
    int drawableHeight() const { return height_; }
    // Window points to screen pixels (lower-left origin) and back.
    glm::vec2 ToScreen(int x, int y) const;
    glm::ivec2 ToWindow(const glm::vec2& screen) const;
    const render::DrawList& lastDrawList() const { return list_; }
    void* sdlWindow() const { return window_; }

private:
    SdlWindow() = default;
    void UpdateScreen();
    void DrawNow();

    void* window_ = nullptr;   // SDL_Window
    void* context_ = nullptr;  // SDL_GLContext
    std::unique_ptr<GlRenderer> renderer_;
    render::DrawList list_;
    int width_ = 0, height_ = 0;
    bool vsync_ = false;
    bool audio_ = false;
    bool mouseDown_ = false;
    double lastPresent_ = 0;
};

// Makes host runs open an SdlWindow (see engine/host/host.h).
void Install();

}  // namespace engine::window
