#include "src/ui/vibration_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/haptics/haptics.h"
#include "src/core/storage_mgr.h"

namespace Zentrel::Rollvan::Vibration {

engine::Ref<VibrationController>& VibrationController::_instance() {
    static engine::ResetSlot<engine::Ref<VibrationController>> slot;
    return *slot;
}

void VibrationController::Awake() {
    if (!_instance()) {
        _instance() = this;
        engine::DontDestroyOnLoad(gameObject());
    }
    // Every controller reads the switch, registered or not. A device
    // without haptics starts with vibration off.
    bool supported = engine::Haptics::Current().Supported();
    _isShockdOn = StorageMgr::GetBool(kVibrateKey, supported);
}

void VibrationController::ImpactL() {
    if (_isShockdOn) engine::Haptics::Current().Impact(engine::HapticImpact::Light);
}

void VibrationController::Impact() {
    if (_isShockdOn) engine::Haptics::Current().Impact(engine::HapticImpact::Medium);
}

void VibrationController::ImpactM() {
    if (_isShockdOn) engine::Haptics::Current().Impact(engine::HapticImpact::Medium);
}

void VibrationController::ImpactH() {
    if (_isShockdOn) engine::Haptics::Current().Impact(engine::HapticImpact::Heavy);
}

}  // namespace Zentrel::Rollvan::Vibration
