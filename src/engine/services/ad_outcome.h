#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// How the local advertisement service answers: with the panel of our own
// (the player closes it), or at once with a fixed answer (tests and demos,
// `--ad-outcome`).
enum class ad_outcome : std::uint8_t {
    panel,
    complete,  // every show completes
    skip,      // every show is skipped
    fail_init, // initialisation always fails
    fail_load, // initialisation works, every load fails
    silent,    // nothing ever calls back
};

// "complete", "skip", "fail-init", "fail-load", "silent" (and "panel").
std::string_view ad_outcome_name(ad_outcome o);
std::optional<ad_outcome> ad_outcome_from_name(std::string_view name);

} // namespace engine
