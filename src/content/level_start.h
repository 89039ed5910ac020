#pragma once

namespace game {
class G;
}

namespace content {

// What a level restart does to the course, for the tools and the viewer
// until the boat brings the real restart: the two parts of `level` built at
// once (the first a bonus part when asked), the level's atmosphere shown.
void start_level(game::G& registry, int level, bool bonus);

} // namespace content
