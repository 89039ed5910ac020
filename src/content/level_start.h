#pragma once

namespace game {
class G;
class world_part;
} // namespace game

namespace content {

// What a level restart does to the course, for the tools and the viewer
// until the boat brings the real restart: the two parts of `level` built at
// once (the first a bonus part when asked), the level's atmosphere shown.
void start_level(game::G& registry, int level, bool bonus);

// Whether the part of `level` is laid out as a hard level: the rule looks at
// the level number before the part's own, as the player's number stands while
// the part builds, with the registry's debug switch when there is one.
bool laid_out_hard(int level);

} // namespace content
