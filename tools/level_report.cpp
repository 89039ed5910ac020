/*
 * Builds one game level without a display and reports its layout as JSON text or as an SVG
 * picture. Both public functions take the same path: level_builder loads the scene and opens the
 * level, describe() sorts the placed objects into a layout, and to_json or svg_of turns that into
 * text. The layout borrows pointers from the scene, so the builder has to live until the text is
 * finished. describe() reads the shared game::G::AME instance without a check, so ok() has to be
 * asked first.
 */
#include "level_report.h"

#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/output_file.h"
#include "engine/core/scene.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/polygon_collider.h"
#include "engine/prefs/preference_store.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/world/pool_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tools {
namespace {

using content::laid_out_hard;

using json = nlohmann::ordered_json;
using engine::vec3;

// Everything placed on one part, sorted by what it is.
struct layout {
    const game::world_part* part = nullptr;
    // Not owned. Positions are read through these pointers only when the text is made, not copied
    // when the layout is filled.
    std::vector<const engine::transform*> coins, garbage, extra_coins, heals;
    const engine::transform* collector = nullptr;
    bool gift_parcel = false;
};

// A headless game scene in which a level restart at `level` has just run.
class level_builder {
public:
    // The preferences are opened in memory, so a report neither reads nor changes stored ones. The
    // headless and audio switches are set before the scene loads, so that loading already sees
    // them.
    level_builder(int level, bool bonus) : ctx_(engine::preference_store::open_in_memory()) {
        engine::log_set_min_level(engine::log_level::warning);
        ctx_.headless = true;
        ctx_.audio_disabled = true;
        // A bonus part is seeded from the game clock: build it at this moment.
        if (bonus) {
            auto now = std::chrono::system_clock::now().time_since_epoch();
            // Seconds since midnight UTC, from 0 up to but not including 86400. Reports of the
            // same bonus level made at different moments can therefore differ.
            ctx_.time.time = std::fmod(std::chrono::duration<double>(now).count(), 86400.0);
        }
        content::register_scenes(ctx_);
        ok_ = ctx_.load_scene("game");
        game::G* g = game::G::AME.get();
        // The order matters: g is tested before its members are read, and WORLD before its parts
        // are counted. describe() relies on this when it takes parts[0].
        ok_ = ok_ && g && g->PL && g->WORLD && g->POOL && g->WORLD->parts.size() == 2;
        if (!ok_) return;
        // Fixed steps of a sixtieth of a second: the frame count, not the speed of the machine,
        // decides how far the scene has got before open_level runs.
        for (int i = 0; i < content::frames_to_first_level; ++i)
            ctx_.run_frame(1.0 / 60);
        content::open_level(*g, level, bonus);
    }

    bool ok() const { return ok_; }

    layout describe() const {
        game::G& g = *game::G::AME;
        layout out;
        out.part = g.WORLD->parts[0].get();
        // Pooled objects are recognised by the name of the source object behind each pool key, so
        // an instance has to carry the same name as its source to be reported.
        auto source_name = [&](const char* pool) {
            engine::scene_object* src = g.POOL->get_source(pool);
            return src ? src->name() : std::string();
        };
        const std::string coin = source_name("coin"), garbage = source_name("garbage"),
                          extra = source_name("extra_coin"), heal = source_name("heal"),
                          collector = source_name("garbage_collector"), gift = source_name("gift_parcel");
        for (const auto& r : out.part->pool) {
            const engine::scene_object* o = r.get();
            // The pool may hold empty slots and switched-off objects; neither is part of the
            // visible layout.
            if (!o || !o->active_self()) continue;
            const std::string& n = o->name();
            if (n == coin)
                out.coins.push_back(&o->transform());
            else if (n == garbage)
                out.garbage.push_back(&o->transform());
            else if (n == extra)
                out.extra_coins.push_back(&o->transform());
            else if (n == heal)
                out.heals.push_back(&o->transform());
            else if (n == collector)
                out.collector = &o->transform();
            else if (n == gift)
                out.gift_parcel = true;
        }
        // A parcel counts whether it is found among the pooled objects or held directly by the
        // part.
        if (out.part->parcelGO) out.gift_parcel = true;
        return out;
    }

private:
    engine::context ctx_;
    bool ok_ = false;
};

// Every number here was a float: kept as one, and written back as the
// shortest decimal that reads as the same float.
double num(float f) {
    return f;
}

// Writes JSON without spaces, walking objects and arrays itself so that it controls how the float
// leaves are printed. Strings, integers, booleans and null go through the library's own dump.
void dump_compact(const json& j, std::string& out) {
    if (j.is_object()) {
        out += '{';
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it != j.begin()) out += ',';
            // Wrapping the key in a json value gives it quotes and escaping.
            out += json(it.key()).dump() + ':';
            dump_compact(it.value(), out);
        }
        out += '}';
    } else if (j.is_array()) {
        out += '[';
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (i) out += ',';
            dump_compact(j[i], out);
        }
        out += ']';
    } else if (j.is_number_float()) {
        char buf[32];
        // Narrowing back to float loses nothing, as the double came from one. It keeps the text
        // short: 0.1f held as a double would print as 0.10000000149011612, while this prints 0.1.
        // A whole value such as 3.0f comes out as 3, without a decimal point.
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(j.get<double>()));
        out.append(buf, ec == std::errc{} ? end : buf);
    } else {
        out += j.dump();
    }
}

json point(vec3 p) {
    return json::array({num(p.x), num(p.y), num(p.z)});
}

json points(const std::vector<vec3>& list) {
    json a = json::array();
    for (vec3 p : list)
        a.push_back(point(p));
    return a;
}

json positions(const std::vector<const engine::transform*>& list) {
    json a = json::array();
    for (const auto* t : list)
        a.push_back(point(t->position()));
    return a;
}

// A wall piece's outline in world coordinates: its collider's polygon, or
// the unit square of its pose.
std::vector<vec3> outline_of(const engine::transform& t) {
    // Corners in order around the square, so that they join into a closed polygon. A polygon
    // collider, when present, replaces all four.
    std::vector<engine::vec2> local = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    if (const auto* poly = t.object().get_component<engine::polygon_collider>())
        local.assign(poly->points().begin(), poly->points().end());
    std::vector<vec3> world;
    for (engine::vec2 p : local)
        world.push_back(t.transform_point({p.x, p.y, 0}));
    return world;
}

// The key order here is the order in the output, because ordered_json keeps insertion order. Lists
// with nothing in them are still written, as empty arrays.
json to_json(const layout& l, int level, bool bonus) {
    const game::world_part& p = *l.part;
    json walls = json::array();
    for (const auto& w : p.walls) {
        if (!w) continue;
        // The position is in world space while the scale is the local one; of the rotation only z
        // is kept, the turn within the picture plane.
        walls.push_back({{"position", point(w->position())},
                         {"rotation", num(w->euler_angles().z)},
                         {"scale", point(w->local_scale())},
                         {"piece", w->object().name()}});
    }
    json j;
    j["id"] = p.ID;
    j["bonus"] = bonus;
    j["hard"] = laid_out_hard(level);
    j["w_offset"] = num(p.w_offset);
    j["origin"] = point(p.TR->position());
    j["height"] = num(p.back_root->local_scale().y);
    j["way_points"] = points(p.way_points);
    j["vel_points"] = points(p.vel_points);
    j["platform_points"] = points(p.platform_points);
    // coin_spots are the points stored on the part, while coins are the active coin objects found
    // in the pool; the two lists come from different sources and need not match.
    j["coin_spots"] = points(p.coins);
    j["coins"] = positions(l.coins);
    j["walls"] = walls;
    j["garbage"] = positions(l.garbage);
    // An explicit null keeps the key present when the part has no collector.
    j["collector"] = l.collector ? point(l.collector->position()) : json(nullptr);
    j["extra_coins"] = positions(l.extra_coins);
    j["heals"] = positions(l.heals);
    j["gift_parcel"] = l.gift_parcel;
    j["total_coins"] = p.total_coins;
    j["garbage_count"] = p.garbage_count;
    j["obstacle_count"] = p.obstacle_coint;
    return j;
}

// Draws in painter's order: background, corridor, walls, path, then the items and the label, so
// later shapes cover earlier ones.
std::string svg_of(const layout& l, int level) {
    const game::world_part& p = *l.part;
    vec3 o = p.TR->position();
    float height = p.back_root->local_scale().y;
    // Picture units: 40 pixels per world unit, x from -7 to 7, y up.
    const float scale = 40, x0 = -7, width = 14;
    // For example, the corridor's left edge at x -1.8 lands at 208 pixels in a picture 560 wide.
    // No origin is subtracted, so parts are expected around world x 0.
    auto X = [&](float x) { return (x - x0) * scale; };
    // SVG counts y downwards, so the axis is flipped: the part's top, o.y + height, maps to 0 and
    // its origin to the bottom edge.
    auto Y = [&](float y) { return (o.y + height - y) * scale; };
    std::ostringstream s;
    // Fixed notation with one decimal keeps large or tiny coordinates out of exponent form; a
    // tenth of a pixel is fine enough here.
    s.setf(std::ios::fixed);
    s.precision(1);
    s << "<svg xmlns='http://www.w3.org/2000/svg' width='" << width * scale << "' height='" << height * scale
      << "' viewBox='0 0 " << width * scale << ' ' << height * scale << "'>\n";
    s << "<rect width='100%' height='100%' fill='#0d3a5c'/>\n";
    s << "<rect x='" << X(-1.8f) << "' y='0' width='" << 3.6f * scale << "' height='" << height * scale
      << "' fill='#124a70'/>\n"; // the corridor
    for (const auto& w : p.walls) {
        if (!w) continue;
        s << "<polygon fill='#5d7f8c' stroke='#2b4652' stroke-width='1' points='";
        for (vec3 q : outline_of(*w))
            s << X(q.x) << ',' << Y(q.y) << ' ';
        s << "'/>\n";
    }
    s << "<polyline fill='none' stroke='#9fe7ff' stroke-width='2' stroke-dasharray='6 4' points='";
    for (vec3 q : p.way_points)
        s << X(q.x) << ',' << Y(q.y) << ' ';
    s << "'/>\n";
    for (vec3 q : p.vel_points)
        s << "<circle cx='" << X(q.x) << "' cy='" << Y(q.y) << "' r='4' fill='none' stroke='#ffffff'/>\n";
    // SVG places a rectangle by its top left corner, so half the size is subtracted to centre it
    // on the point: 16 of 32 and 3 of 6.
    for (vec3 q : p.platform_points)
        s << "<rect x='" << X(q.x) - 16 << "' y='" << Y(q.y) - 3
          << "' width='32' height='6' fill='#c8e6a0'/>\n";
    for (const auto* t : l.coins)
        s << "<circle cx='" << X(t->position().x) << "' cy='" << Y(t->position().y)
          << "' r='6' fill='#FFCF31'/>\n";
    for (const auto* t : l.extra_coins)
        s << "<circle cx='" << X(t->position().x) << "' cy='" << Y(t->position().y)
          << "' r='9' fill='#ffe27a' stroke='#b8860b' stroke-width='2'/>\n";
    for (const auto* t : l.heals)
        s << "<circle cx='" << X(t->position().x) << "' cy='" << Y(t->position().y)
          << "' r='8' fill='#ff5a7a'/>\n";
    for (const auto* t : l.garbage)
        s << "<rect x='" << X(t->position().x) - 8 << "' y='" << Y(t->position().y) - 8
          << "' width='16' height='16' fill='#3cb043'/>\n";
    // Centred sideways, but shifted up by its full height, so the collector's position marks the
    // middle of its bottom edge.
    if (l.collector)
        s << "<rect x='" << X(l.collector->position().x) - 24 << "' y='" << Y(l.collector->position().y) - 16
          << "' width='48' height='16' fill='#e0e0e0' stroke='#3cff6a' stroke-width='3'/>\n";
    s << "<text x='8' y='24' fill='#ffffff' font-family='sans-serif' font-size='18'>level " << p.ID
      << (p.BONUS ? " (bonus)" : "") << (laid_out_hard(level) ? " (hard)" : "") << "</text>\n";
    s << "</svg>\n";
    return s.str();
}

} // namespace

// Returns an empty string when the scene could not be built; there is no error text, so callers
// have to test for that.
std::string describe_level_json(int level, bool bonus) {
    level_builder b(level, bonus);
    if (!b.ok()) return {};
    // One key a line, each value compact: long point lists stay readable.
    json j = to_json(b.describe(), level, bonus);
    std::string out = "{\n";
    // The top level is written here rather than by dump_compact, which would put everything on one
    // line. Each entry looks like "bonus": false, and the last one gets no comma, as JSON
    // requires.
    for (auto it = j.begin(); it != j.end(); ++it) {
        out += "  " + json(it.key()).dump() + ": ";
        dump_compact(it.value(), out);
        out += std::next(it) == j.end() ? "\n" : ",\n";
    }
    return out + "}\n";
}

// Unlike the JSON function it reports failure through error: a fixed message if the scene is not
// ready, otherwise whatever the file writer sets.
bool write_level_svg(int level, bool bonus, const std::filesystem::path& file, std::string& error) {
    level_builder b(level, bonus);
    if (!b.ok()) {
        error = "the game scene could not be built";
        return false;
    }
    // The whole picture is composed in memory before the writer is called, so a failed build never
    // touches the file.
    return engine::write_whole_file(file, svg_of(b.describe(), level), error);
}

} // namespace tools
