/*
 * Hashes the clocks, the generator's state and the current scene's object tree, walked depth first
 * from the roots. Order counts, so both runs must keep roots, children and components in the same
 * order to match.
 */
#include "engine/core/state_digest.h"

#include "engine/core/component.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"

namespace engine {
namespace {

void add_object(state_digest& d, const scene_object& o) {
    d.add(std::string_view(o.name()));
    d.add(o.active_self());
    const transform& t = o.transform();
    d.add(t.local_position());
    d.add(t.local_rotation());
    d.add(t.local_scale());
    for (const auto& c : o.components()) {
        d.add(c->enabled());
        c->digest(d);
    }
    // Marks where the children end: without it, A holding B followed by a root C would feed the
    // same bytes as A holding both.
    d.add(t.children().size());
    for (const transform* child : t.children())
        add_object(d, child->object());
}

} // namespace

std::uint64_t digest_state(const context& ctx) {
    state_digest d;
    d.add(ctx.time.time);
    d.add(ctx.time.frame_count);
    d.add(ctx.time.time_scale);
    d.add(ctx.random.state());
    if (const scene* s = ctx.current_scene()) {
        d.add(std::string_view(s->name()));
        for (const scene_object* root : s->roots())
            add_object(d, *root);
    }
    return d.value();
}

} // namespace engine
