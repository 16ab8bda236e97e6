/*
 * Opens an SDL window with an OpenGL 3.3 core context and runs the engine's input and frames
 * through it. Pump drains SDL's queue and hands pointers, scrolls, focus and pause on to the
 * engine; Present builds the draw list, renders and swaps it. width_ and height_ hold the size in
 * drawable pixels, not window units; UpdateScreen sets them, and the input mapping and drawing
 * both rely on them. Screen points count y from the bottom, SDL's from the top.
 */
#include "engine/window/window.h"

#include <epoxy/gl.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/core/application.h"
#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/screen/screen.h"
#include "engine/ui/event_system.h"
#include "engine/window/demo_scene.h"
#include "engine/window/sdl_audio.h"

namespace engine::window {
namespace {

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const Options& o, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    // These attributes count only for a window created afterwards.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* win = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!win) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    w->window_ = win;
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    if (!ctx) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;  // the destructor closes the window
    }
    w->context_ = ctx;
    // False also when the driver refuses the interval; Present then paces frames itself.
    w->vsync_ = o.vsync && SDL_GL_SetSwapInterval(1) == 0;
    w->renderer_ = std::make_unique<GlRenderer>();
    if (!w->renderer_->Init(error)) return nullptr;
    w->UpdateScreen();
    if (o.audio) {
        std::string why;
        if (auto audio = SdlAudioBackend::Open(why)) {
            Service<AudioBackend>::Install(std::move(audio));
            w->audio_ = true;
        } else {
            LogWarning("No sound (" + why + "); audio stays silent");
        }
    }
    w->lastPresent_ = Now();
    return w;
}

// Also runs on a half-opened window, so each handle is tested first.
SdlWindow::~SdlWindow() {
    if (audio_) Service<AudioBackend>::Install(nullptr);  // back to the silent one
    if (context_) {
        renderer_.reset();  // its GL objects go while the context is current
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    }
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlWindow::UpdateScreen() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
    // A zero size keeps the last good one, and an unchanged size does not replace the screen
    // device.
    if (w <= 0 || h <= 0 || (w == width_ && h == height_)) return;
    width_ = w;
    height_ = h;
    Screen::SetDevice(std::make_unique<DesktopScreen>(DesktopScreen::Options{w, h, 160}));
}

// Scales window units to drawable pixels, flips y and aims at the pixel's centre. In an 800x600
// window with 1600x1200 pixels, (0, 0) becomes (1, 1199).
glm::vec2 SdlWindow::ToScreen(int x, int y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &ww, &wh);
    float sx = ww > 0 ? static_cast<float>(width_) / ww : 1.0f, sy = wh > 0 ? static_cast<float>(height_) / wh : 1.0f;
    return {(x + 0.5f) * sx, (wh - y - 0.5f) * sy};
}

// Undoes ToScreen; the cast cuts off the half pixel: (1, 1199) gives (0.5, 0.5) and so (0, 0).
glm::ivec2 SdlWindow::ToWindow(const glm::vec2& s) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &ww, &wh);
    float sx = ww > 0 ? static_cast<float>(width_) / ww : 1.0f, sy = wh > 0 ? static_cast<float>(height_) / wh : 1.0f;
    return {static_cast<int>(s.x / sx), static_cast<int>(wh - s.y / sy)};
}

// Returns false once a quit or close was seen, but still handles the rest of the queue first.
bool SdlWindow::Pump() {
    auto& es = Service<EventSystem>::Get();
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_WINDOWEVENT:
                // SDL also sends RESTORED when a maximised window shrinks back, so the resume goes
                // out only if the application is paused.
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
                else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateScreen();
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Application::SendFocus(false);
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Application::SendFocus(true);
                else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) Application::SendPause(true);
                else if (e.window.event == SDL_WINDOWEVENT_RESTORED && Application::isPaused()) Application::SendPause(false);
                break;
            case SDL_MOUSEBUTTONDOWN:
                // SDL can repeat a touch as mouse events; those are skipped because the finger
                // cases report it already.
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                    mouseDown_ = true;
                    es.QueuePointerDown(0, ToScreen(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (mouseDown_ && e.motion.which != SDL_TOUCH_MOUSEID) es.QueuePointerMove(0, ToScreen(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && mouseDown_ && e.button.which != SDL_TOUCH_MOUSEID) {
                    mouseDown_ = false;
                    es.QueuePointerUp(0, ToScreen(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEWHEEL: {
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                es.QueueScroll(ToScreen(x, y), {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Fingers come normalised to the window.
                glm::vec2 p(e.tfinger.x * width_, (1.0f - e.tfinger.y) * height_);
                // The mouse is pointer 0, so fingers start at 1: fingerId 2 becomes 3.
                int id = 1 + static_cast<int>(e.tfinger.fingerId & 0xffff);
                if (e.type == SDL_FINGERDOWN) es.QueuePointerDown(id, p);
                else if (e.type == SDL_FINGERMOTION) es.QueuePointerMove(id, p);
                else es.QueuePointerUp(id, p);
                break;
            }
            default:
                break;
        }
    }
    return open;
}

// Renders to the back buffer without showing it, so Present and Capture can share it.
void SdlWindow::DrawNow() {
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
    render::Build(list_);
    renderer_->Draw(list_, width_, height_);
}

void SdlWindow::Present() {
    DrawNow();
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
    // Without vsync (a virtual display) hold the frame rate near 60 Hz.
    double now = Now();
    if (!vsync_) {
        // If 10 ms have passed since the last present, about 6.7 ms are slept. The clock is read
        // again afterwards so that the next frame counts from the end of the sleep.
        double wait = 1.0 / 60 - (now - lastPresent_);
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        now = Now();
    }
    lastPresent_ = now;
}

// Draws afresh because a swap leaves the back buffer undefined, so reading it after Present would
// not be reliable.
Pixels SdlWindow::Capture() {
    DrawNow();
    glFinish();
    return renderer_->Read(width_, height_);
}

bool SdlWindow::Screenshot(const std::string& path, std::string& error) { return WritePng(path, Capture(), error); }

void SdlWindow::ShowDemoScene() { BuildDemoScene(); }

void Install() {
    // The host's options take no part: the window opens with the defaults of Options, and only
    // when the host calls the opener.
    host::SetWindowOpener([](const host::Options&, std::string& error) -> std::unique_ptr<host::Window> {
        return SdlWindow::Open(Options{}, error);
    });
}

}  // namespace engine::window
