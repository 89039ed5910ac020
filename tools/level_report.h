#pragma once

#include <filesystem>
#include <string>

namespace tools {

// The part the boat starts in after a level restart at `level` (or a bonus
// part), built headless with default debug switches and an intact dome, in
// world coordinates after the world shift.
std::string describe_level_json(int level, bool bonus);

// The same layout drawn as an SVG picture. False with `error` set on failure.
bool write_level_svg(int level, bool bonus, const std::filesystem::path& file, std::string& error);

} // namespace tools
