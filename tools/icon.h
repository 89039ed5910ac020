#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tools {

// The desktop icon: the cat in its glass-domed tub on deep water, drawn on the
// CPU from the game's own shapes so that a build needs no display.
std::vector<std::uint8_t> draw_icon(int size); // RGBA rows, top row first

constexpr int min_icon_size = 8;
constexpr int max_icon_size = 1024;

bool write_icon(int size, const std::filesystem::path& file, std::string& error);

} // namespace tools
