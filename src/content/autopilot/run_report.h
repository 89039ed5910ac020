#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace content::autopilot {

// Wall time per frame spent simulating, in microsecond bins up to a limit
// (one overflow bin beyond), so a run of any length keeps a fixed size.
class frame_time_histogram {
public:
    static constexpr int bins = 100000; // 0.1 s

    void add(double seconds);
    std::int64_t count() const { return count_; }
    // The time in milliseconds below which that share of frames stayed.
    double quantile_ms(double q) const;

private:
    std::array<std::uint32_t, bins + 1> counts_{};
    std::int64_t count_ = 0;
};

// What a run of the bot did, level by level.
struct run_tally {
    struct level_entry {
        int attempts = 0;
        bool cleared = false;
        bool skipped = false;
    };
    std::map<int, level_entry> levels;
    int losses = 0;
    int parcels_opened = 0;
    int bonus_levels = 0;
    int star_gifts_accepted = 0;
    int star_gifts_declined = 0;
    std::int64_t coins_banked = 0;
    std::int64_t frames = 0;
    double game_seconds = 0;

    int levels_attempted() const;
    int levels_cleared() const;
};

// The process's resident memory in KiB (Linux: /proc/self/statm), or -1
// where it cannot be read. For the soak runs' memory curve.
long long resident_kib();

// The report as JSON: the totals, the frame times and one entry per 25
// levels (from a multiple of 25 to 24 above it) that the run touched.
std::string report_json(const run_tally& tally, const frame_time_histogram& sim);

} // namespace content::autopilot
