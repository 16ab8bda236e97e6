// The window on a display (scripts/test gives it Xvfb with Mesa's software
// renderer): what it draws, the input it feeds, and the host's window run.
#include "engine/window/window.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <SDL2/SDL.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/fx/particle_system.h"
#include "engine/host/host.h"
#include "engine/scene3d/camera.h"
#include "engine/screen/screen.h"
#include "engine/ui/selectable.h"
#include "engine/ui/shadow.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "tests/support/render_scenes.h"
#include "tests/support/world.h"

// Mesa and the X libraries keep allocations to process end. The GL driver
// is kept loaded (never closed), so the leak check can still name it.
namespace {
// Initialising this constant runs the loads before any test does. RTLD_NODELETE keeps a library
// mapped even after it is closed. The results of dlopen are ignored, so a machine that lacks one
// of these names simply doesn't pin it.
const bool kDriversPinned = [] {
    for (const char* lib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libLLVM-15.so.1"})
        dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
    return true;
}();
}  // namespace

// LeakSanitizer looks this function up by its exact name, hence the C linkage. Each "leak:" entry
// is a pattern matched against the frames of a leak's stack, and a match drops the report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa\nleak:libGL.so\nleak:swrast_dri\nleak:libLLVM\nleak:libX11\nleak:libxcb\nleak:libSDL2\n"
           "leak:libdbus\nleak:libfontconfig\nleak:libEGL\nleak:libgallium\nleak:dri\n";
}

namespace engine::window {
namespace {

namespace fs = std::filesystem;

// Plain ints, so that differences and products of channels can't wrap as bytes would.
struct Rgb {
    int r, g, b;
};

// Screen pixels from the lower left, as the engine counts them.
Rgb At(const Pixels& p, int x, int y) {
    // The rows in rgba run from the top, so y is flipped: in a 960 high shot y 0 is row 959. Each
    // pixel takes four bytes. The coordinates are not checked, so callers must stay inside the
    // picture.
    size_t i = (static_cast<size_t>(p.height - 1 - y) * p.width + x) * 4;
    return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
}

// Gives each test a fresh world and an open window without audio. Tests build their scene, run
// some Frames and then look at a capture or at what the input did.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // A skip in SetUp keeps the test body from running, but TearDown still runs, with neither
        // world nor window made.
        if (!display || !*display) GTEST_SKIP() << "no display: scripts/test runs these under xvfb-run";
        world = std::make_unique<shelftest::World>();
        Options o;
        o.audio = false;
        std::string error;
        window = SdlWindow::Open(o, error);
        // A fatal failure here also stops the test body, so tests can use the window without
        // checking it.
        ASSERT_TRUE(window) << error;
    }
    void TearDown() override {
        // The world is null after a skip, and then there is no scene to reset.
        if (world) ResetEngine();  // the scene goes before its window
        window.reset();
    }
    // One turn of the main loop per frame: take input, advance the engine by 1/64 s, draw. Pumping
    // first lets events queued before the call act within the same frame.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            window->Pump();
            Frame(1.0 / 64);
            window->Present();
        }
    }

    std::unique_ptr<shelftest::World> world;
    std::unique_ptr<SdlWindow> window;
};

TEST_F(WindowTest, DrawsTheSceneThroughTheCameraThenTheUi) {
    EXPECT_EQ(Screen::width(), 540);
    EXPECT_EQ(Screen::height(), 960);
    Camera* cam = shelftest::AddMainCamera({0, 0, -5});
    auto red = std::make_shared<Material>("Standard");
    red->SetColor({1, 0, 0, 1});
    GameObject* box = shelftest::AddBox(nullptr, "Box", {0.4f, 1.0f, 0}, glm::vec3(1.2f), red);

    GameObject* canvas = shelftest::AddCanvas("Canvas", 0);
    GameObject* icon = shelftest::AddUiBox(canvas, "Icon", {60, 1400}, {300, 300});  // reference units
    icon->AddComponent<Image>()->color = {0, 0, 1, 1};
    // A sprite with pixels draws them (a white image adds no tint).
    std::string leafPng;
    // All zero at first; the loop sets only green and alpha, which makes every pixel opaque green.
    std::vector<uint8_t> leafPx(4 * 4 * 4, 0);
    for (size_t i = 0; i < leafPx.size(); i += 4) leafPx[i + 1] = leafPx[i + 3] = 255;
    // The writer may hand over the PNG in several pieces, so the callback appends. The last
    // argument is the row stride, 4 pixels of 4 bytes.
    stbi_write_png_to_func([](void* out, void* data, int n) { static_cast<std::string*>(out)->append(static_cast<char*>(data), n); },
                           &leafPng, 4, 4, 4, leafPx.data(), 16);
    Sprite::Register("leaf", 4, 4, std::make_shared<const std::string>(leafPng));
    GameObject* leaf = shelftest::AddUiBox(canvas, "Leaf", {700, 1400}, {300, 300});
    leaf->AddComponent<Image>()->sprite = "leaf";
    GameObject* line = shelftest::AddUiBox(canvas, "Line", {60, 300}, {900, 120});
    auto* text = line->AddComponent<Text>();
    text->text = "HELLO WINDOW";
    text->fontSize = 80;
    text->alignment = TextAnchor::MiddleLeft;
    Frames(2);

    Pixels shot = window->Capture();
    ASSERT_EQ(shot.width, 540);
    ASSERT_EQ(shot.height, 960);
    // Projecting through the scene's own camera finds the box's pixel without fixing it as a
    // number here.
    glm::vec3 centre = cam->WorldToScreenPoint(box->transform().position());
    Rgb c = At(shot, static_cast<int>(centre.x), static_cast<int>(centre.y));
    // Shading may darken the box, so red has only to pass 100; the plain UI colours below are held
    // to 200.
    EXPECT_GT(c.r, 100);
    EXPECT_LT(c.g, 40);
    EXPECT_LT(c.b, 40);

    Rect iconRect = icon->UseTransform<RectTransform>().GetScreenRect();
    EXPECT_LT(iconRect.xMax(), 270.0f);  // the top-left quarter
    EXPECT_GT(iconRect.yMin(), 480.0f);
    Rgb b = At(shot, static_cast<int>(iconRect.center().x), static_cast<int>(iconRect.center().y));
    EXPECT_GT(b.b, 200);
    EXPECT_LT(b.r, 40);
    EXPECT_LT(b.g, 40);

    Rect leafRect = leaf->UseTransform<RectTransform>().GetScreenRect();
    Rgb g = At(shot, static_cast<int>(leafRect.center().x), static_cast<int>(leafRect.center().y));
    EXPECT_GT(g.g, 200);
    EXPECT_LT(g.r, 40);
    EXPECT_LT(g.b, 40);

    Rect lineRect = line->UseTransform<RectTransform>().GetScreenRect();
    int bright = 0, outside = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            Rgb p = At(shot, x, y);
            bool white = p.r > 200 && p.g > 200 && p.b > 200;
            if (!white) continue;
            // A pixel is tested by its centre, half a unit in from its corner, so that pixels on
            // the edge of the rectangle fall clearly on one side.
            if (lineRect.Contains({x + 0.5f, y + 0.5f})) ++bright;
            else ++outside;
        }
    EXPECT_GT(bright, 300);  // glyph strokes
    // Strokes cover only part of the line; a solid white block would pass the lower bound but fail
    // this one.
    EXPECT_LT(bright, static_cast<int>(lineRect.width * lineRect.height) / 2);
    EXPECT_EQ(outside, 0);

    // The screenshot file holds the same picture.
    fs::path png = fs::path(world->dataDir()) / "shot.png";
    std::string error;
    ASSERT_TRUE(window->Screenshot(png.string(), error)) << error;
    int w = 0, h = 0, n = 0;
    // The final 4 asks for four channels whatever the file holds, which the index arithmetic below
    // depends on.
    stbi_uc* px = stbi_load(png.c_str(), &w, &h, &n, 4);
    ASSERT_TRUE(px);
    EXPECT_EQ(w, 540);
    // The file's rows also run from the top, so the same flip is done by hand: 959 - y, times 540
    // pixels a row. Offset 2 is the blue channel.
    size_t i = (static_cast<size_t>(959 - static_cast<int>(iconRect.center().y)) * 540 +
                static_cast<size_t>(iconRect.center().x)) * 4;
    EXPECT_GT(px[i + 2], 200);
    stbi_image_free(px);
}

// A closed mesh hides what lies inside it: its near faces are the ones
// drawn, whatever the shape.
TEST_F(WindowTest, AClosedMeshHidesWhatIsInsideIt) {
    Camera* cam = shelftest::AddMainCamera({0, 1, -5});
    // From one unit up and five back, a tilt of 10 degrees points the view almost at the origin,
    // where both boxes sit.
    cam->transform().SetLocalRotation(glm::quat(glm::radians(glm::vec3(10, 0, 0))));
    auto red = std::make_shared<Material>("Standard");
    red->SetColor({1, 0, 0, 1});
    auto blue = std::make_shared<Material>("Standard");
    blue->SetColor({0, 0, 1, 1});
    // The boxes share a centre and the outer one is twice as large. If its near faces were left
    // out, the blue inner box would show through at the centre.
    GameObject* outer = shelftest::AddBox(nullptr, "Outer", {0, 0, 0}, glm::vec3(2.0f), red);
    shelftest::AddBox(nullptr, "Inner", {0, 0, 0}, glm::vec3(1.0f), blue);
    auto* mf = outer->GetComponent<MeshFilter>();
    for (const char* shape : {"Box", "RoundedBox", "Cylinder", "Sphere", "Capsule", "Lathe"}) {
        // The same mesh filter changes shape on each turn, so every shape is drawn with the same
        // camera, material and inner box.
        mf->shape = shape;
        mf->round = 0.3f;
        mf->profile = {{0.9f, 0}, {1, 0.5f}, {0.9f, 1}};
        Frames(2);
        const glm::vec3 centre = cam->WorldToScreenPoint({0, 0, 0});
        const Rgb c = At(window->Capture(), static_cast<int>(centre.x), static_cast<int>(centre.y));
        EXPECT_TRUE(c.r > 60 && c.b < 40) << shape << ": the outer mesh's near side is drawn over the inner one ("
                                          << c.r << ", " << c.g << ", " << c.b << ")";
    }
}

// Sparks in the scene: textured quads facing the camera, blended over what
// is behind them and hidden by what is in front.
TEST_F(WindowTest, ParticlesDrawAsBlendedCameraFacingQuads) {
    Camera* cam = shelftest::AddMainCamera({0, 0, -5});
    cam->backgroundColor = {0, 0, 0, 1};
    // A green dot: opaque in its middle, clear at its corners.
    std::string png;
    std::vector<uint8_t> px(8 * 8 * 4, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = &px[static_cast<size_t>(y * 8 + x) * 4];
            // White all over, even where it is clear, so the colour on screen comes from the
            // particle's startColors alone.
            p[0] = p[1] = p[2] = 255;
            // Opaque in the middle 4 x 4 of 8 x 8 pixels, half of the quad's width.
            p[3] = (x >= 2 && x < 6 && y >= 2 && y < 6) ? 255 : 0;
        }
    stbi_write_png_to_func([](void* out, void* data, int n) { static_cast<std::string*>(out)->append(static_cast<char*>(data), n); },
                           &png, 8, 8, 4, px.data(), 32);
    Sprite::Register("dot", 8, 8, std::make_shared<const std::string>(png));
    // No speed and no radius keep the particle exactly at the emitter, and its lifetime outlasts
    // the test, so each quad can be sampled at a known place.
    auto emitter = [](const std::string& name, glm::vec3 at, glm::vec4 colour) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->main.loop = true;
        ps->main.startLifetime = 10;
        ps->main.startSpeed = 0;
        ps->main.startSize = 1.5f;
        ps->main.startColors = {colour};
        ps->shape.radius = 0;
        ps->emission.rateOverTime = 1;  // one quad for the test's time
        ps->renderer.sprites = {"dot"};
        return ps;
    };
    emitter("Front", {-1, 0, 0}, {0, 1, 0, 1});
    // The camera looks from z -5, and the box reaches from -0.5 to 0.5 in depth, so z 2 lies
    // behind it.
    emitter("Hidden", {1, 0, 2}, {0, 1, 0, 1});  // behind the box
    // At height 1.6 the dot's opaque part starts near 1.2, above the box's top at 0.5, so it
    // blends with the black background alone.
    emitter("Half", {1, 1.6f, -1}, {0, 1, 0, 0.5f});
    auto red = std::make_shared<Material>("Standard");
    red->SetColor({1, 0, 0, 1});
    shelftest::AddBox(nullptr, "Wall", {1, 0, 0}, glm::vec3(1.0f), red);
    Frames(2);

    Pixels shot = window->Capture();
    // Projects a world point and reads the pixel there from the one capture all the checks share.
    auto at = [&](glm::vec3 world) {
        glm::vec3 s = cam->WorldToScreenPoint(world);
        return At(shot, static_cast<int>(s.x), static_cast<int>(s.y));
    };
    const Rgb front = at({-1, 0, 0});
    EXPECT_GT(front.g, 200);
    EXPECT_LT(front.r, 40);
    // The quad's clear corner shows the black behind it.
    const Rgb corner = at({-1 + 0.7f, 0.7f, 0});
    // A quad of size 1.5 reaches 0.75 from its centre and its opaque part 0.375, so an offset of
    // 0.7 is inside the quad but in its clear rim.
    EXPECT_LT(corner.g, 40);
    // The box in front of the far sparks keeps its colour.
    const Rgb wall = at({1, 0, 0});
    EXPECT_GT(wall.r, 100);
    EXPECT_LT(wall.g, 40);
    // Half see-through over black: half as bright.
    const Rgb half = at({1, 1.6f, -1});
    // Half of 255 is about 128; the bounds leave 40 or so either way.
    EXPECT_GT(half.g, 90);
    EXPECT_LT(half.g, 170);
}

TEST_F(WindowTest, ProportionalTextWithAnOutline) {
    GameObject* canvas = shelftest::AddCanvas("Canvas", 0);
    auto label = [&](const char* name, const char* s, float y) {
        GameObject* go = shelftest::AddUiBox(canvas, name, {60, y}, {900, 160});
        auto* t = go->AddComponent<Text>();
        t->text = s;
        t->fontSize = 100;
        t->alignment = TextAnchor::MiddleLeft;
        return go;
    };
    // Both labels have six letters at the same size, so only the glyph widths can make them
    // differ.
    GameObject* narrow = label("Narrow", "iiiiii", 1400);
    GameObject* wide = label("Wide", "WWWWWW", 1000);
    GameObject* outlined = label("Outlined", "Outline", 400);
    auto* o = outlined->AddComponent<Outline>();
    o->effectColor = {1, 0, 0, 1};
    o->effectDistance = {6, -6};
    Frames(2);
    Pixels shot = window->Capture();

    // How far right white ink reaches, and how much red lies in a box.
    auto inkRight = [&](GameObject* go) {
        Rect r = go->UseTransform<RectTransform>().GetScreenRect();
        // Stays 0 when no white pixel is found, and the result is then zero or negative.
        int right = 0;
        for (int y = static_cast<int>(r.yMin()); y < static_cast<int>(r.yMax()); ++y)
            for (int x = static_cast<int>(r.xMin()); x < static_cast<int>(r.xMax()); ++x) {
                Rgb p = At(shot, x, y);
                if (p.r > 200 && p.g > 200 && p.b > 200) right = std::max(right, x);
            }
        return right - static_cast<int>(r.xMin());
    };
    // Has to hold before the ratio below means anything: with no ink in the narrow label, the wide
    // one would pass that test whatever it drew.
    EXPECT_GT(inkRight(narrow), 20);
    EXPECT_GT(inkRight(wide), 3 * inkRight(narrow));
    Rect r = outlined->UseTransform<RectTransform>().GetScreenRect();
    int red = 0, white = 0;
    for (int y = static_cast<int>(r.yMin()); y < static_cast<int>(r.yMax()); ++y)
        for (int x = static_cast<int>(r.xMin()); x < static_cast<int>(r.xMax()); ++x) {
            Rgb p = At(shot, x, y);
            // A comparison adds 0 or 1, so these sums count pixels. Blended edge pixels fit
            // neither test and are left out of both.
            red += p.r > 200 && p.g < 60 && p.b < 60;
            white += p.r > 200 && p.g > 200 && p.b > 200;
        }
    EXPECT_GT(white, 200);
    EXPECT_GT(red, white / 2);  // the outline rings every stroke
}

TEST_F(WindowTest, MouseEventsSentToTheWindowReachTheButton) {
    GameObject* canvas = shelftest::AddCanvas("Canvas", 0);
    GameObject* go = shelftest::AddUiBox(canvas, "Play", {340, 800}, {400, 160});
    go->AddComponent<Image>();
    auto* button = go->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&clicks] { ++clicks; });
    Frames(1);

    // Goes from the engine's screen, counted from the lower left, to the window coordinates that
    // SDL mouse events carry.
    glm::ivec2 at = window->ToWindow(go->UseTransform<RectTransform>().GetScreenRect().center());
    glm::ivec2 away = window->ToWindow({10, 10});
    // Only queues the event; nothing happens until the next Frames pumps it. A press and a release
    // sent together are therefore handled in one frame and must still make a click.
    auto send = [&](Uint32 type, glm::ivec2 p) {
        SDL_Event e{};
        e.type = type;
        // The event names the window it belongs to, as one from the system would.
        e.button.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window->sdlWindow()));
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = p.x;
        e.button.y = p.y;
        SDL_PushEvent(&e);
    };
    send(SDL_MOUSEBUTTONDOWN, at);
    send(SDL_MOUSEBUTTONUP, at);
    Frames(1);
    EXPECT_EQ(clicks, 1);

    send(SDL_MOUSEBUTTONDOWN, away);  // pressed elsewhere: no click
    send(SDL_MOUSEBUTTONUP, at);
    Frames(1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowTest, ResizeChangesTheScreenAndCloseEndsThePump) {
    SDL_SetWindowSize(static_cast<SDL_Window*>(window->sdlWindow()), 600, 800);
    // The display applies a new size in its own time, so this polls for up to 100 rounds with 10
    // ms between them and ends as soon as the width arrives.
    for (int i = 0; i < 100 && Screen::width() != 600; ++i) {
        Frames(1);
        SDL_Delay(10);
    }
    EXPECT_EQ(Screen::width(), 600);
    EXPECT_EQ(Screen::height(), 800);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // Pump is called directly because Frames ignores its result, and false is how the window says
    // that it should close.
    EXPECT_FALSE(window->Pump());
}

TEST_F(WindowTest, AShelfWallOfThreeHundredProducts) {
    shelftest::BuildShelfWall(30, 10);
    shelftest::BuildCellUi(30);
    Frames(2);
    const render::DrawList& list = window->lastDrawList();
    // 30 x 10 products account for 300 of these instances.
    EXPECT_EQ(list.meshInstances(), 330u);
    // One call per mesh would take at least 330, so the limit holds only while meshes are drawn in
    // batches.
    EXPECT_LE(list.drawCalls(), 60u);
    Pixels shot = window->Capture();
    // The ten product colours show.
    int kinds = 0;
    // Three of the ten colours stand for the rest.
    const Rgb want[] = {{230, 51, 51}, {51, 178, 76}, {51, 102, 230}};
    for (const Rgb& k : want) {
        bool seen = false;
        // Stops at the first pixel of the right hue. Cross products compare ratios without
        // dividing: {115, 26, 26} against {230, 51, 51} gives 115 x 51 - 26 x 230 = -115, well
        // inside 2040. The brightness floor is needed because black gives 0 and would match every
        // colour.
        for (size_t i = 0; i < shot.rgba.size() && !seen; i += 4) {
            int r = shot.rgba[i], g = shot.rgba[i + 1], b = shot.rgba[i + 2];
            // Lit or darkened, the hue stays: compare channel ratios.
            seen = std::abs(r * k.g - g * k.r) < 8 * 255 && std::abs(g * k.b - b * k.g) < 8 * 255 && r + g + b > 120;
        }
        kinds += seen;
    }
    EXPECT_EQ(kinds, 3);
    std::string error;
    // The path is relative, so the picture lands in the working directory and not in the world's
    // data folder.
    EXPECT_TRUE(WritePng("shelf_wall.png", shot, error)) << error;
}

TEST_F(WindowTest, HostRunWritesTheLastFrameOfTheDemoScene) {
    window.reset();  // the host opens its own
    // Gives the host the means to open a window. It is taken away again after the run, so it
    // doesn't carry over into later tests.
    Install();
    host::Options o;
    o.dataDir = world->dataDir();
    o.frames = 5;
    o.screenshot = (fs::path(world->dataDir()) / "demo.png").string();
    // No scene of this name is registered, and the run must still succeed, showing the demo scene
    // in its place.
    EXPECT_EQ(host::Run(o, "NoSuchScene"), 0);
    host::SetWindowOpener(nullptr);
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load(o.screenshot.c_str(), &w, &h, &n, 4);
    ASSERT_TRUE(px);
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    // The demo's title is white text near the top.
    int white = 0;
    // Rows in the file start at the top, so the first 200 are the top of the picture and no flip
    // is needed here.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < w; ++x) {
            const stbi_uc* p = px + (static_cast<size_t>(y) * w + x) * 4;
            white += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    EXPECT_GT(white, 200);
    stbi_image_free(px);
}

}  // namespace
}  // namespace engine::window
