#include "engine/screen/screen.h"

#include "engine/core/kernel.h"
#include "engine/device/device.h"

namespace engine {
namespace {

std::unique_ptr<ScreenDevice>& Slot() {
    static auto* slot = new std::unique_ptr<ScreenDevice>();  // lives to process end
    static bool registered = (RegisterReset([] { slot->reset(); }), true);
    (void)registered;
    return *slot;
}

}  // namespace

ScreenRect DesktopScreen::safeArea() const {
    return {0, 0, static_cast<float>(options_.width), static_cast<float>(options_.height)};
}

ScreenOrientation DesktopScreen::orientation() const {
    return options_.width > options_.height ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

std::string DesktopScreen::deviceModel() const { return Device::Current().Model(); }

ScreenDevice& Screen::device() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<DesktopScreen>();
    return *slot;
}

void Screen::SetDevice(std::unique_ptr<ScreenDevice> device) { Slot() = std::move(device); }

}  // namespace engine
