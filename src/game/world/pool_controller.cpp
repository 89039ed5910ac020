/*
 * Builds pools of sleeping clones up front and lends them out by name. start_pool turns the
 * pool_multiply groups into ordinary pools and then fills them; after that the get calls step a
 * pool's cursor round its ring and return what stands there, while get_hiden looks for a sleeping
 * object. When get is given an object with no pool of its name, or get_hiden finds nothing asleep
 * for one, temp_pool supplies a clone made on demand. Borrowers return an object by switching it
 * off, or through hide_in_pool, which also hangs it under root again.
 */
#include "game/world/pool_controller.h"

#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"

#include <algorithm>
#include <cstdint>

namespace game {

namespace {

using pool_t = pool_controller::_pool;

// An object that will still be there after this frame.
bool lasting(const engine::scene_object* o) {
    return o && !o->is_destroy_pending();
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A designer may have typed a cursor out of range; it wraps instead of indexing outside.
void step(pool_t& p) {
    // The cursor moves before it is read, so a fresh pool of three gives slots 1, 2, 0. Callers
    // check that GOS is not empty first, since the wrap to 0 needs a slot to land on.
    ++p.cur;
    if (p.cur < 0 || p.cur >= static_cast<int>(p.GOS.size())) p.cur = 0;
}

void fill(pool_controller& pc, std::size_t index) {
    engine::scene& scene = pc.owner_scene();
    engine::random& rnd = pc.ctx().random;
    const int count = pc.pool[index].count;
    for (int i = 0; i < count; ++i) {
        // Re-read every time: a clone's creation step may reach the pools.
        pool_t& p = pc.pool[index];
        engine::scene_object* source = p.source.get();
        if (!source) return;
        // The source is the last variant; the designer's list itself stays as it was.
        const std::size_t n = p.variants.size() + 1;
        // With two variants n is 3: queue order picks 0, 1, 2, 0 and so on, and 2, being past the
        // list's end, stands for the source.
        std::size_t pick = n - 1;
        if (n > 1) {
            pick = p.variants_emission == pool_controller::_variants_emission::random
                       ? static_cast<std::size_t>(rnd.range(std::int32_t{0}, static_cast<std::int32_t>(n)))
                       : static_cast<std::size_t>(i) % n;
        }
        engine::scene_object* from = pick < p.variants.size() ? p.variants[pick].get() : source;
        if (!from) from = source; // an empty variant slot still gives the pool an object
        // Clones of a variant take the source's name too, because range clears and the lookups by
        // object compare object names.
        const std::string name = source->name();
        // A clone of an active template wakes here and goes to sleep at once,
        // so its creation work is done while loading, never during play.
        engine::scene_object& clone = scene.instantiate(*from, pc.root.get());
        clone.set_name(name);
        pc.pool[index].GOS.push_back(&clone);
        clone.set_active(false);
    }
}

// Temporary clones are not pooled, so range clears leave them where they are.
template <class Wanted> void clear_where(pool_controller& pc, float x_from, float x_to, Wanted wanted) {
    // Both ends of the range count as inside, and x is the world position. The loops index afresh
    // on each pass, so they stay valid if switching an object off leads to code that adds to the
    // lists.
    for (std::size_t i = 0; i < pc.pool.size(); ++i)
        for (std::size_t k = 0; k < pc.pool[i].GOS.size(); ++k) {
            engine::scene_object* o = pc.pool[i].GOS[k].get();
            if (!o || !wanted(o->name())) continue;
            float x = o->transform().position().x;
            if (x >= x_from && x <= x_to) pc.hide_in_pool(*o);
        }
}

} // namespace

void pool_controller::awake() {
    if (start_on_creation) start_pool();
}

void pool_controller::remap(const engine::ref_remapper& r) {
    for (_pool& p : pool) {
        r(p.source);
        r(p.variants);
        r(p.GOS);
    }
    r(root);
    for (_pool_multiply& m : pool_multiply)
        r(m.sources);
    r(templates);
    r(temp_pool);
    r(shot_light_TR);
    r(shot_light_GO);
}

// Group sources are appended behind the designer's own pools, so one loop fills both kinds. Run it
// once: a second call would append the groups again and add another full set of clones to the
// existing pools.
void pool_controller::start_pool() {
    start_pool_event.invoke();
    for (std::size_t g = 0; g < pool_multiply.size(); ++g) {
        for (std::size_t s = 0; s < pool_multiply[g].sources.size(); ++s) {
            engine::scene_object* source = pool_multiply[g].sources[s].get();
            if (!source) continue;
            _pool made;
            made.name = source->name();
            made.source = source;
            made.count = pool_multiply[g].count;
            pool.push_back(std::move(made));
        }
    }
    for (std::size_t i = 0; i < pool.size(); ++i)
        fill(*this, i);
    end_pool_event.invoke();
}

// The first pool of that name wins, and -1 means there is none. world_controller keeps the indices
// it gets here, which works because this class only ever appends pools.
int pool_controller::get_index(std::string_view name) const {
    for (std::size_t i = 0; i < pool.size(); ++i)
        if (pool[i].name == name) return static_cast<int>(i);
    return -1;
}

// Takes the next slot even if its object is still in use. In a pool of ten, the eleventh call
// returns the same object as the first, so the count must cover as many as are needed at once. The
// result is null for a bad index, an empty pool or an object that has vanished.
engine::scene_object* pool_controller::get(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= pool.size()) return nullptr;
    _pool& p = pool[static_cast<std::size_t>(index)];
    if (p.GOS.empty()) return nullptr;
    step(p);
    return p.GOS[static_cast<std::size_t>(p.cur)].get();
}

engine::scene_object* pool_controller::get(std::string_view name) {
    int index = get_index(name);
    return index < 0 ? nullptr : get(index);
}

// A pool of that name answers first. Without one, a temporary clone is returned even while it is
// active, so repeated calls keep yielding the same object until it is destroyed.
engine::scene_object* pool_controller::get(engine::scene_object& GO) {
    int index = get_index(GO.name());
    if (index >= 0) return get(index);
    for (const auto& t : temp_pool) {
        engine::scene_object* o = t.get();
        if (lasting(o) && o->name() == GO.name()) return o;
    }
    return add_temp_pool(GO);
}

// With only_next one slot is tried; otherwise the whole ring is. Either way the object found is
// moved back under root, as its last borrower may have left it hanging elsewhere, and it is still
// asleep when returned.
engine::scene_object* pool_controller::get_hiden(std::string_view name, bool only_next) {
    int index = get_index(name);
    if (index < 0) return nullptr;
    _pool& p = pool[static_cast<std::size_t>(index)];
    if (p.GOS.empty()) return nullptr;
    if (only_next) {
        const int was = p.cur;
        step(p);
        engine::scene_object* o = p.GOS[static_cast<std::size_t>(p.cur)].get();
        // A vanished object is skipped for good, so the cursor stays past it.
        if (!lasting(o)) return nullptr;
        // A busy object keeps its turn: with the cursor at 4 and slot 5 active, the cursor returns
        // to 4 and the next call asks for slot 5 again.
        if (o->active_self()) {
            p.cur = was;
            return nullptr;
        }
        o->transform().set_parent(root.get());
        return o;
    }
    // At most one full turn, so a pool with no sleeping object ends in null rather than an endless
    // loop.
    for (std::size_t tries = 0; tries < p.GOS.size(); ++tries) {
        step(p);
        engine::scene_object* o = p.GOS[static_cast<std::size_t>(p.cur)].get();
        if (lasting(o) && !o->active_self()) {
            o->transform().set_parent(root.get());
            return o;
        }
    }
    return nullptr;
}

// The short forms differ: by name only the next slot is tried, by object the whole ring is
// searched.
engine::scene_object* pool_controller::get_hiden(std::string_view name) {
    return get_hiden(name, true);
}

// Does not return null: when the pool is missing or has nothing asleep, a temporary clone takes
// its place.
engine::scene_object* pool_controller::get_hiden(engine::scene_object& GO, bool only_next) {
    if (engine::scene_object* o = get_hiden(GO.name(), only_next)) return o;
    return add_temp_pool(GO);
}

engine::scene_object* pool_controller::get_hiden(engine::scene_object& GO) {
    return get_hiden(GO, false);
}

// Reuses a sleeping temporary clone of the same name before making a new one, so the list grows
// only when those it has are in use. Either way the clone comes back asleep and without a parent,
// unlike a pooled object, which hangs under root.
engine::scene_object* pool_controller::add_temp_pool(engine::scene_object& GO) {
    for (const auto& t : temp_pool) {
        engine::scene_object* o = t.get();
        if (lasting(o) && o->name() == GO.name() && !o->active_self()) {
            o->transform().set_parent(nullptr);
            return o;
        }
    }
    const std::string name = GO.name();
    engine::scene_object& clone = owner_scene().instantiate(GO, nullptr);
    clone.set_name(name);
    // Clones someone else destroyed would otherwise pile up here.
    std::erase_if(temp_pool, [](const engine::ref<engine::scene_object>& t) { return !t; });
    temp_pool.push_back(&clone);
    // Handed out asleep like a pooled clone: the borrower places it, then wakes it.
    clone.set_active(false);
    return &clone;
}

engine::scene_object* pool_controller::get_source(std::string_view name) const {
    int index = get_index(name);
    return index < 0 ? nullptr : pool[static_cast<std::size_t>(index)].source.get();
}

engine::scene_object* pool_controller::get_template(std::string_view name) const {
    for (const auto& t : templates)
        if (t && t->name() == name) return t.get();
    return nullptr;
}

engine::scene_object* pool_controller::get_template(const engine::scene_object& GO) const {
    return get_template(GO.name());
}

std::size_t pool_controller::object_count() const {
    std::size_t n = temp_pool.size();
    for (const _pool& p : pool)
        n += p.GOS.size();
    return n;
}

// The configured count, which says nothing about how many clones still exist.
int pool_controller::get_size(std::string_view name) const {
    int index = get_index(name);
    return index < 0 ? 0 : pool[static_cast<std::size_t>(index)].count;
}

// Adds up the pools that share the name, whereas get_index stops at the first of them.
int pool_controller::get_active_count(std::string_view name) const {
    int active = 0;
    for (const _pool& p : pool) {
        if (p.name != name) continue;
        for (const auto& o : p.GOS)
            if (o && o->active_self()) ++active;
    }
    return active;
}

// Leaves the cursor alone, so a returned object waits until the ring comes round to it.
void pool_controller::hide_in_pool(engine::scene_object& GO) {
    GO.transform().set_parent(root.get());
    GO.set_active(false);
}

// Brings an object home without switching it off, for one that must stay visible when what it
// hangs under goes away.
void pool_controller::parent_back(engine::transform& TR) {
    TR.set_parent(root.get());
}

// Matches the source object's name, not the pool's own name, which a designer may have set
// differently. A pool whose source is gone is passed over.
void pool_controller::clear(std::string_view name) {
    for (std::size_t i = 0; i < pool.size(); ++i) {
        if (!pool[i].source || pool[i].source->name() != name) continue;
        for (std::size_t k = 0; k < pool[i].GOS.size(); ++k)
            if (engine::scene_object* o = pool[i].GOS[k].get()) hide_in_pool(*o);
    }
}

void pool_controller::clear() {
    // Pooled objects come home first, so none is lost with a temporary clone it hangs under.
    for (std::size_t i = 0; i < pool.size(); ++i)
        for (std::size_t k = 0; k < pool[i].GOS.size(); ++k)
            if (engine::scene_object* o = pool[i].GOS[k].get()) hide_in_pool(*o);
    // The clones go at the end of the frame; the list forgets them now so nothing reuses them meanwhile.
    std::vector<engine::ref<engine::scene_object>> doomed;
    doomed.swap(temp_pool);
    for (const auto& t : doomed)
        if (engine::scene_object* o = t.get()) owner_scene().destroy(*o);
    // Raised last, so that listeners find the pooled objects already home and asleep.
    clear_pool_event.invoke();
}

void pool_controller::clear_range(float x_from, float x_to) {
    clear_where(*this, x_from, x_to, [](const std::string&) { return true; });
}

void pool_controller::clear_range_exclude(float x_from, float x_to, const std::vector<std::string>& exclist) {
    clear_where(*this, x_from, x_to, [&](const std::string& name) { return !listed(exclist, name); });
}

void pool_controller::clear_range(float x_from, float x_to, const std::vector<std::string>& Clist) {
    clear_where(*this, x_from, x_to, [&](const std::string& name) { return listed(Clist, name); });
}

} // namespace game
