// Where the UI catches up inside the frame. On first use the UI registers
// two frame pollers: in the Input phase it sizes the root canvases for the
// screen, rebuilds the layouts marked dirty and then delivers the queued
// pointer input; after LateUpdate (the Completions phase, the frame's end
// as far as drawing is concerned) it sizes canvases and rebuilds layouts
// again, so what a frame changed is laid out before the next one reads it.
//
//   engine::ui::Refresh();  // the same catch-up now (the harness, before it
//                           // aims a click at an object)
#pragma once

#include <vector>

#include "engine/core/object.h"

namespace engine {

class Canvas;

namespace ui {
void EnsureFramePollers();
void Refresh();
}  // namespace ui

namespace detail {
// The canvases whose component is enabled on an active object.
const std::vector<Ref<Canvas>>& EnabledCanvases();
}  // namespace detail

}  // namespace engine
