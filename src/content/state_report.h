#pragma once

namespace engine {
class context;
class json_writer;
} // namespace engine

namespace content {

// The game's fields of the --state report, written into the open object:
// progress, the vessel, its cargo, the current part, the worn and owned items,
// what holds the screen (menu) and the settings. A piece the scene lacks (no registry, no vessel yet)
// reports null, and the vessel's flags report false; see docs/architecture.md.
// On the title screen the menu reads "splash" and a "splash" object follows
// with the title's phase, whether the consent notice shows, whether consent
// is stored, whether the fade into the game runs and presentation mode.
void write_state_report(engine::context& ctx, engine::json_writer& w);

} // namespace content
