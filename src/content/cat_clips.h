#pragma once

// The cat's animation clips, made in code. Their paths are those of
// `content::cat_paths` below the figure's root, where the player sits.

#include "engine/anim/animation_clip.h"

#include <memory>
#include <string_view>
#include <vector>

namespace content {

inline constexpr std::string_view cat_push_clip = "push", cat_idle_clip = "idle";

// Played once on every push: a squash and stretch of the whole cat, the paws
// paddling, the ears flicking and the tail swishing, then it eases into idle.
std::shared_ptr<engine::animation_clip> make_cat_push_clip();
// Loops: breathing, a lazy tail, an ear twitch, a paw tap.
std::shared_ptr<engine::animation_clip> make_cat_idle_clip();
// Both, push first.
std::vector<std::shared_ptr<const engine::animation_clip>> make_cat_clips();

} // namespace content
