// Haptics: the vibration switch and the impacts that accompany a few
// moments of play (a triple destroyed, the failure dialog, the sample when
// vibration is switched on in the settings).
//
//   using Zentrel::Rollvan::Vibration::VibrationController;
//   if (auto* vc = VibrationController::I()) vc->Impact();   // medium, only when switched on
//   vc->SetShockOn(true);
//   vc->ImpactL();
//
// The controller sits on a scene object the scene provides; the first one
// created is the instance and survives scene loads. Its switch starts from
// the saved setting "Settings.bVibrate", or, when none is saved, from
// whether the device has haptics. Impacts go to engine::Haptics.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace Zentrel::Rollvan::Vibration {

class VibrationController : public engine::Component {
public:
    // The settings record keeps its bVibrate field under this key.
    static constexpr const char* kVibrateKey = "Settings.bVibrate";

    static VibrationController* I() { return _instance().get(); }

    bool IsShockdOn() const { return _isShockdOn; }
    void SetShockOn(bool b_open) { _isShockdOn = b_open; }

    void ImpactL();  // light
    void Impact();   // medium
    void ImpactM();  // medium
    void ImpactH();  // heavy

protected:
    void Awake() override;

private:
    static engine::Ref<VibrationController>& _instance();

    bool _isShockdOn = false;
};

}  // namespace Zentrel::Rollvan::Vibration
