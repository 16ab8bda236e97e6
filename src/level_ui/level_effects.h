// The level screens' effects on their UI: the sparks trailing a flying
// star, the confetti over a won level, the chest that idles and opens, and
// the ribbon that springs in under the title. Each adds its particle
// system or skeletal animation to a node of a template being built.
//
//   HudEffects::AddConfetti(dialogRoot);      // plays when the dialog opens
//   HudEffects::AddChest(chestIcon)->SetAnimation(0, "open", false);
#pragma once

#include "engine/anim/skeleton_animation.h"
#include "engine/core/game_object.h"
#include "engine/fx/particle_system.h"

namespace HudEffects {

// Gold sparks left behind where the node flies (world space), for as long
// as it is active.
engine::ParticleSystem* AddSparkTrail(engine::GameObject* node);

// Paper bits in the game's colours thrown up across the top of the screen
// and falling, for two seconds, each time the node is enabled; a child of
// parent anchored to its top edge.
engine::ParticleSystem* AddConfetti(engine::GameObject* parent);

// The wooden chest over the node's rect: "idle" (a slow breath, looped, and
// playing), "open" (a squash, a wiggle, the lid up from its middle on),
// "close" (the lid down), and "close-idle" / "open-idle" (resting shut or
// open).
engine::SkeletonAnimation* AddChest(engine::GameObject* node);

// The red ribbon over the node's rect: "in" (springs up from small, then
// "idle" loops on), "idle" (a slight sway).
engine::SkeletonAnimation* AddRibbon(engine::GameObject* node);

// The stage-pass flash on the skeleton that plays "next" and "final": a
// glint over its rect that grows, turns and fades (further for "final").
void DressStagePass(engine::SkeletonAnimation* sk);

}  // namespace HudEffects
