// The frame loop and the kernel's global operations.
//
// One Frame(dt), in order: advance the clocks (and apply a pending scene
// load); Start for components created since the last frame; Input pollers;
// the fixed steps due (FixedUpdate, then routines waiting on a fixed step);
// Update; routines waiting on a frame, on time or on a condition; Tweens
// pollers; LateUpdate; Completions pollers and the native messages queued
// before this frame began; deferred destroys; end-of-frame routines;
// deferred destroys again.
//
// Every hook, routine step and delivered callback runs under the kernel's
// catch: a throw is logged and the frame goes on.
#pragma once

#include <functional>
#include <string>

namespace engine {

class GameObject;
class Component;

void Frame(double dt);

// Marks for destruction; freed at the deferred-destroy step.
void Destroy(GameObject* obj);
void Destroy(Component* component);
// Runs the disable and destroy hooks and frees at once.
void DestroyImmediate(GameObject* obj);
void DestroyImmediate(Component* component);

enum class FramePhase { Input, Tweens, Completions };
// Returns a token for RemoveFramePoller.
int AddFramePoller(FramePhase phase, std::function<void()> poller);
void RemoveFramePoller(int token);

// A native message: delivered on the next frame to the handlers that
// components of the active object named objectName registered for method.
// Safe from any thread.
void SendMessage(std::string objectName, std::string method, std::string text);

// Functions that put a process-wide service back to its first state; the
// test harness runs them all between tests.
void RegisterReset(std::function<void()> reset);
void RunResets();

// Destroys every object (running their hooks), every routine, queued
// message and poller, and resets the clocks. The engine is fresh afterwards.
void ResetEngine();

}  // namespace engine
