// The renderer demo: what the window shows while the game registers no
// first scene. A few lit, turning boxes of several materials (one see-through)
// before the camera, and a small UI: a title, a filled bar and a button
// that counts its clicks, so drawing, text and pointer input can be seen.
#pragma once

namespace engine::window {

void BuildDemoScene();

}  // namespace engine::window
