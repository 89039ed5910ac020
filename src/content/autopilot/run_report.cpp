/*
 * Turns the record of an autopilot run into JSON text, and separately reads the process's resident
 * memory. Frame times are counted into a histogram of fixed size, from which the median and 99th
 * percentile are read back. Level results sit in a map ordered by level, so one forward pass can
 * gather them into ranges of 25.
 */
#include "content/autopilot/run_report.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace content::autopilot {
namespace {

// JSON has no NaN or infinity, so those go out as 0. to_chars ignores the locale, so the decimal
// sign stays a point, and its shortest form reads back as the same double.
void append_number(std::string& out, double v) {
    std::array<char, 40> buf{};
    if (!std::isfinite(v)) v = 0;
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    if (ec != std::errc{}) end = buf.data();
    out.append(buf.data(), end);
}

void append_int(std::string& out, std::int64_t v) {
    out += std::to_string(v);
}

// The range a level falls in: -1 is in -25..-1, as 0 is in 0..24.
int range_start(int level) {
    // Integer division truncates toward zero, so negatives are pushed away from it by hand: -25
    // gives -(49 / 25) * 25 = -25, and -26 gives -(50 / 25) * 25 = -50.
    return level >= 0 ? level / 25 * 25 : -((-level + 24) / 25) * 25;
}

} // namespace

void frame_time_histogram::add(double seconds) {
    const double us = seconds * 1e6;
    // The negated test also sends NaN to bin 0. The limit is checked before the cast, which is
    // undefined for a double outside int's range.
    int bin = !(us >= 0) ? 0 : us >= bins ? bins : static_cast<int>(us);
    ++counts_[static_cast<std::size_t>(bin)];
    ++count_;
}

double frame_time_histogram::quantile_ms(double q) const {
    if (count_ == 0) return 0;
    const auto rank = static_cast<std::int64_t>(std::ceil(q * static_cast<double>(count_)));
    std::int64_t seen = 0;
    for (int b = 0; b <= bins; ++b) {
        seen += counts_[static_cast<std::size_t>(b)];
        // Five samples at q = 0.5 give rank 3, so the bin holding the third smallest answers with
        // its middle: bin 16600 reads as 16.6005 ms. The floor of 1 keeps q = 0 from stopping at
        // an empty first bin.
        if (seen >= std::max<std::int64_t>(rank, 1)) return (b + 0.5) / 1000.0;
    }
    return bins / 1000.0;
}

int run_tally::levels_attempted() const {
    int n = 0;
    for (const auto& [level, e] : levels)
        if (e.attempts > 0) ++n;
    return n;
}

int run_tally::levels_cleared() const {
    int n = 0;
    for (const auto& [level, e] : levels)
        if (e.cleared) ++n;
    return n;
}

std::string report_json(const run_tally& tally, const frame_time_histogram& sim) {
    std::string out = "{\n  \"levels_attempted\": ";
    append_int(out, tally.levels_attempted());
    out += ",\n  \"levels_cleared\": ";
    append_int(out, tally.levels_cleared());
    out += ",\n  \"losses\": ";
    append_int(out, tally.losses);
    out += ",\n  \"parcels_opened\": ";
    append_int(out, tally.parcels_opened);
    out += ",\n  \"bonus_levels\": ";
    append_int(out, tally.bonus_levels);
    out += ",\n  \"star_gifts_accepted\": ";
    append_int(out, tally.star_gifts_accepted);
    out += ",\n  \"star_gifts_declined\": ";
    append_int(out, tally.star_gifts_declined);
    out += ",\n  \"coins_banked\": ";
    append_int(out, tally.coins_banked);
    out += ",\n  \"frames\": ";
    append_int(out, tally.frames);
    out += ",\n  \"game_seconds\": ";
    append_number(out, tally.game_seconds);
    out += ",\n  \"sim_ms\": {\"median\": ";
    append_number(out, sim.quantile_ms(0.5));
    out += ", \"p99\": ";
    append_number(out, sim.quantile_ms(0.99));
    out += "},\n  \"ranges\": [";
    bool first = true;
    auto it = tally.levels.begin();
    while (it != tally.levels.end()) {
        const int from = range_start(it->first);
        int attempts = 0, cleared = 0, levels = 0;
        // This loop moves the outer loop's iterator. Its first test holds, since from came from
        // that same entry, so the outer loop always advances.
        for (; it != tally.levels.end() && range_start(it->first) == from; ++it) {
            if (it->second.attempts == 0) continue;
            attempts += it->second.attempts;
            levels += 1;
            if (it->second.cleared) ++cleared;
        }
        if (levels == 0) continue;
        out += first ? "\n    " : ",\n    ";
        first = false;
        out += "{\"from\": ";
        append_int(out, from);
        out += ", \"to\": ";
        append_int(out, from + 24);
        out += ", \"levels\": ";
        append_int(out, levels);
        out += ", \"attempts\": ";
        append_int(out, attempts);
        out += ", \"cleared\": ";
        append_int(out, cleared);
        out += "}";
    }
    out += first ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

long long resident_kib() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long long pages_total = 0, pages_resident = 0;
    const int read = std::fscanf(f, "%lld %lld", &pages_total, &pages_resident);
    std::fclose(f);
    if (read != 2) return -1;
    const long page = sysconf(_SC_PAGESIZE);
    // With 4096-byte pages, 2560 resident pages make 2560 * 4 = 10240 KiB. sysconf gives -1 when
    // it fails.
    return page > 0 ? pages_resident * (page / 1024) : -1;
}

} // namespace content::autopilot
