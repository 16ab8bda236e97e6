// Screen facts: the pixel size of the display, its density, the safe area
// (the part not covered by notches and rounded corners), the orientation
// and the device model. The camera and the UI size themselves from here.
//
//   float top = engine::Screen::height() - engine::Screen::safeArea().yMax();
//   auto fake = std::make_unique<engine::FakeScreen>();  // tests
//   fake->pixelWidth = 1242; fake->pixelHeight = 2688; fake->safe = {0, 102, 1242, 2454};
//   engine::Screen::SetDevice(std::move(fake));
//
// One device serves the process: a desktop screen until replaced; the
// harness's reset puts a fresh desktop screen back. Pixel coordinates have
// their origin at the bottom-left corner, y up.
#pragma once

#include <memory>
#include <string>

namespace engine {

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

class DesktopScreen;

class ScreenDevice {
public:
    using DefaultService = DesktopScreen;  // the desktop one is the real default
    static constexpr bool kQuietDefault = true;
    virtual ~ScreenDevice() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual float dpi() const = 0;
    virtual ScreenRect safeArea() const = 0;
    virtual ScreenOrientation orientation() const = 0;
    virtual std::string deviceModel() const = 0;
};

// A phone-shaped window on the desktop. No notch: the safe area is the
// whole screen. The model is the device layer's, so both agree.
class DesktopScreen final : public ScreenDevice {
public:
    struct Options {
        int width = 1080;
        int height = 1920;
        float dpi = 160;  // one density-independent pixel per pixel
    };

    DesktopScreen() : DesktopScreen(Options{}) {}
    explicit DesktopScreen(Options options) : options_(options) {}

    int width() const override { return options_.width; }
    int height() const override { return options_.height; }
    float dpi() const override { return options_.dpi; }
    ScreenRect safeArea() const override;
    // Portrait unless the window is wider than tall.
    ScreenOrientation orientation() const override;
    std::string deviceModel() const override;

private:
    Options options_;
};

// Answers whatever the test sets.
class FakeScreen final : public ScreenDevice {
public:
    int width() const override { return pixelWidth; }
    int height() const override { return pixelHeight; }
    float dpi() const override { return density; }
    ScreenRect safeArea() const override { return safe; }
    ScreenOrientation orientation() const override { return facing; }
    std::string deviceModel() const override { return model; }

    int pixelWidth = 1080;
    int pixelHeight = 1920;
    float density = 440;
    ScreenRect safe{0, 0, 1080, 1920};
    ScreenOrientation facing = ScreenOrientation::Portrait;
    std::string model = "Fake Phone";
};

namespace Screen {
ScreenDevice& device();
// Null puts a fresh desktop screen back.
void SetDevice(std::unique_ptr<ScreenDevice> device);

inline int width() { return device().width(); }
inline int height() { return device().height(); }
inline float dpi() { return device().dpi(); }
inline ScreenRect safeArea() { return device().safeArea(); }
inline ScreenOrientation orientation() { return device().orientation(); }
inline std::string deviceModel() { return device().deviceModel(); }
}  // namespace Screen

}  // namespace engine
