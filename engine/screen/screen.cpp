/*
 * Answers the desktop screen's questions from its options and the device layer, and keeps the
 * process's one ScreenDevice in Service<ScreenDevice>, which device() reads and SetDevice
 * replaces.
 */
#include "engine/screen/screen.h"

#include "engine/core/service.h"
#include "engine/device/device.h"

namespace engine {
namespace {

}  // namespace

ScreenRect DesktopScreen::safeArea() const {
    return {0, 0, static_cast<float>(options_.width), static_cast<float>(options_.height)};
}

ScreenOrientation DesktopScreen::orientation() const {
    // A square window counts as portrait.
    return options_.width > options_.height ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

std::string DesktopScreen::deviceModel() const { return Device::Current().Model(); }

ScreenDevice& Screen::device() { return Service<ScreenDevice>::Get(); }

void Screen::SetDevice(std::unique_ptr<ScreenDevice> device) { Service<ScreenDevice>::Install(std::move(device)); }

}  // namespace engine
