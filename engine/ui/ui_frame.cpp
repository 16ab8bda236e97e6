#include "engine/ui/ui_frame.h"

#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"

namespace engine::ui {
namespace {

bool& Registered() {
    static bool registered = false;
    static bool reset = (RegisterReset([] { registered = false; }), true);  // the engine reset dropped the pollers
    (void)reset;
    return registered;
}

}  // namespace

void EnsureFramePollers() {
    bool& registered = Registered();
    if (registered) return;
    registered = true;
    AddFramePoller(FramePhase::Input, [] {
        Refresh();
        Service<EventSystem>::Get().Process();
    });
    AddFramePoller(FramePhase::Completions, [] { Refresh(); });
}

void Refresh() {
    Canvas::UpdateRootCanvases();
    LayoutRebuilder::RebuildMarked();
}

}  // namespace engine::ui
