/*
 * Lends out reusable objects by pool name, by index or by an example object. A pool clones its
 * source up front and a cursor goes round the clones; an object that no pool can serve gets a
 * temporary clone instead. get hands out the next in the cycle, while get_hiden hands out one that
 * is asleep, which the borrower must place and wake.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/event_list.h"

#include <string>
#include <string_view>
#include <vector>

namespace game {

// Owns every reusable object of the course. Each pool hands its clones out in
// a fixed cycle whatever their state; users give them back by deactivating.
class pool_controller : public engine::component_of<pool_controller> {
public:
    // queue takes the variants in list order, then the source, and starts over; random draws one
    // of them for each clone.
    enum class _variants_emission { queue = 0, random = 1 };

    struct _pool {
        std::string name;
        engine::ref<engine::scene_object> source;
        // Other objects to clone; the source counts as one more after the last of them.
        std::vector<engine::ref<engine::scene_object>> variants;
        _variants_emission variants_emission = _variants_emission::queue;
        int count = 10;
        std::vector<engine::ref<engine::scene_object>> GOS;
        // The slot handed out last, as lookups advance it before reading.
        int cur = 0;
    };

    // Shorthand for many pools of equal size: four sources with a count of 3 become four pools and
    // twelve clones.
    struct _pool_multiply {
        std::string group_name;
        std::vector<engine::ref<engine::scene_object>> sources;
        int count = 3;
    };

    bool start_on_creation = true;
    std::vector<_pool> pool;
    engine::ref<engine::transform> root;
    std::vector<_pool_multiply> pool_multiply;
    // get_template returns the listed object itself, not a clone of it.
    std::vector<engine::ref<engine::scene_object>> templates;
    // Clones made on demand, outside the pools; a full clear destroys them, while a range clear
    // passes them by.
    std::vector<engine::ref<engine::scene_object>> temp_pool;
    engine::ref<engine::transform> shot_light_TR;
    engine::ref<engine::scene_object> shot_light_GO;
    engine::event_list start_pool_event;
    engine::event_list end_pool_event;
    engine::event_list clear_pool_event;

    void awake() override;
    void remap(const engine::ref_remapper& r) override;

    void start_pool();
    int get_index(std::string_view name) const;
    engine::scene_object* get(int index);
    engine::scene_object* get(std::string_view name);
    engine::scene_object* get(engine::scene_object& GO);
    engine::scene_object* get_hiden(std::string_view name, bool only_next);
    engine::scene_object* get_hiden(std::string_view name);
    engine::scene_object* get_hiden(engine::scene_object& GO, bool only_next);
    engine::scene_object* get_hiden(engine::scene_object& GO);
    engine::scene_object* add_temp_pool(engine::scene_object& GO);
    engine::scene_object* get_source(std::string_view name) const;
    engine::scene_object* get_template(std::string_view name) const;
    engine::scene_object* get_template(const engine::scene_object& GO) const;
    int get_size(std::string_view name) const;
    // Every pooled object and temporary clone there is.
    std::size_t object_count() const;
    int get_active_count(std::string_view name) const;
    void hide_in_pool(engine::scene_object& GO);
    void parent_back(engine::transform& TR);
    void clear(std::string_view name);
    void clear();
    void clear_range(float x_from, float x_to);
    void clear_range_exclude(float x_from, float x_to, const std::vector<std::string>& exclist);
    void clear_range(float x_from, float x_to, const std::vector<std::string>& Clist);
};

} // namespace game
