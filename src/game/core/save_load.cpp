/*
 * Moves the player's progress and settings between the live player object and the preference
 * store. Saving writes through a batch that is committed only if no write was refused, so a failed
 * save leaves the earlier state in place. Loading falls back to a default or to the player's
 * present value for absent keys, and checks the coin count against a second stored number. Both
 * directions find the player through `G::AME` and do nothing without one, so the registry has to
 * be set before a load.
 */
#include "game/core/save_load.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/mesh.h"
#include "game/audio/audio.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/item.h"
#include "game/ui/items_list.h"
#include "game/world/atmosphere_preset.h"

#include <optional>
#include <string>
#include <vector>

namespace game {

namespace {

player* the_player() {
    G* g = G::AME.get();
    return g ? g->PL.get() : nullptr;
}

const std::string& name_of(const item& it) {
    return it.object().name();
}

// Only a text entry names a catalogue entry; any other kind counts as absent.
std::optional<std::string> read_name(const engine::preference_store& prefs, const char* key) {
    // The kind is tested first, so a number stored under the same key is never read as a name.
    if (prefs.kind_of(key) != engine::preference_store::kind::text) return std::nullopt;
    return prefs.get_string(key);
}

// `ok` is shared with the caller: after one refused write the rest of this line and the lines
// after it write nothing.
void write_line(engine::preference_store& prefs, const std::vector<engine::ref<item>>& line, bool& ok) {
    for (const auto& entry : line) {
        item* it = entry.get();
        if (!it) continue;
        // Ownership is never withdrawn, so nothing here deletes a "shop_" key.
        if (ok && it->purchased) ok = prefs.set_int("shop_" + name_of(*it), 0);
        // Written for unpurchased items too, so partial progress survives.
        if (ok) ok = prefs.set_int("shop_ad_" + name_of(*it), it->ad_lock_progress);
    }
}

// The worn slot changes only on a name match; an absent or unknown name leaves the item already
// there. The stored state replaces the one in memory, so a purchase that was not saved is lost on
// a reload.
void read_line(const engine::preference_store& prefs, std::vector<engine::ref<item>>& line,
               const char* worn_key, engine::ref<item>& worn) {
    std::optional<std::string> worn_name = read_name(prefs, worn_key);
    for (const auto& entry : line) {
        item* it = entry.get();
        if (!it) continue;
        const std::string& name = name_of(*it);
        if (worn_name && *worn_name == name) worn = it;
        // Ownership is the presence of the key, not its value, which write_line stores as 0.
        it->purchased = prefs.has("shop_" + name) || it->pre_purchased;
        it->ad_lock_progress = prefs.get_int("shop_ad_" + name, 0);
    }
    // Withdrawn items stay out of the shop for the rest of the run.
    std::erase_if(line, [](const engine::ref<item>& entry) { return entry && entry->disabled; });
}

// With duplicate names the last entry wins; null when none matches.
template <class T> T* find_named(const std::vector<T*>& list, const std::string& name) {
    T* found = nullptr;
    for (T* entry : list)
        if (entry && entry->name == name) found = entry;
    return found;
}

} // namespace

std::int32_t save_load::coins_hash(std::int32_t count) {
    // The product is taken unsigned, where overflow wraps by definition; a signed product could
    // overflow for large counts.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(count) * coins_hash_multiplier);
}

void save_load::load_all() {
    G* g = G::AME.get();
    // Wiped before both loads, so they see an empty store and use their fallbacks.
    if (g && g->dbg_ignore_save_load) ctx().prefs().remove_all();
    load_sets();
    load_progress();
}

// Two separate batches: the settings can be stored even when the progress was refused.
void save_load::save_all() {
    save_progress();
    save_sets();
}

void save_load::save_progress() {
    player* pl = the_player();
    if (!pl) return;
    engine::preference_store& prefs = ctx().prefs();
    // One batch: a crash mid-save must never leave a coin count without its
    // integrity value, or the next launch would take the coins away.
    engine::preference_batch batch(prefs);
    bool ok = true;
    // After a refused write the batch is lost anyway; stop there.
    auto put_int = [&](const char* key, int value) {
        if (ok) ok = prefs.set_int(key, value);
    };
    auto put_name = [&](const char* key, const std::string* name) {
        if (ok && name) ok = prefs.set_string(key, *name);
    };

    put_int("bonus_coin_queue", pl->bonus_coin_queue);
    put_int("cur_lvl", pl->cur_lvl);
    put_int("rewardID", pl->rewardID);
    put_int("skip_timer", pl->skip_timer);
    put_int("last_parcel_lvl", pl->last_parcel_lvl);
    put_int("bonus_id", pl->bonus_id);
    put_int("cur_coins", pl->coins.count);
    // Written from the same count as "cur_coins" in the same batch, so the pair matches when
    // load_progress checks it.
    put_int("hash", coins_hash(pl->coins.count));

    // A missing entry keeps whatever name was stored before.
    put_name("cur_head", pl->head ? &name_of(*pl->head) : nullptr);
    put_name("cur_body", pl->body ? &name_of(*pl->body) : nullptr);
    put_name("cur_boat", pl->boat ? &name_of(*pl->boat) : nullptr);
    put_name("cur_atmosphere", pl->atmosphere ? &pl->atmosphere->name : nullptr);
    put_name("cur_garbage", pl->garbage ? &pl->garbage->name : nullptr);

    if (items_list* items = pl->ITEMS) {
        write_line(prefs, items->head_line, ok);
        write_line(prefs, items->body_line, ok);
        write_line(prefs, items->boat_line, ok);
    }
    // Without the commit none of the writes above take effect.
    if (ok) batch.commit();
}

// Runs more than once per launch, from load_all and again from the player's first frame, so it
// assigns values and never adds to them.
void save_load::load_progress() {
    player* pl = the_player();
    if (!pl) return;
    const engine::preference_store& prefs = ctx().prefs();

    pl->bonus_coin_queue = prefs.get_int("bonus_coin_queue", 0);

    // The stored count stands only when it maps onto the stored integrity
    // value. With M odd this is the division check for every count whose
    // product fits, and it stays right for the counts whose product wraps.
    std::int32_t stored = prefs.get_int("cur_coins", 0);
    // On an empty store both outcomes of the check below give 0: the stored count is 0, and so is
    // the value for a mismatch.
    std::int32_t hash = prefs.get_int("hash", pl->coins.count);
    pl->coins.count = coins_hash(stored) == hash ? stored : 0;

    // Without a stored level the player's present number stays, while the counters below fall back
    // to 0.
    pl->cur_lvl = prefs.get_int("cur_lvl", pl->cur_lvl);
    pl->rewardID = prefs.get_int("rewardID", 0);
    pl->skip_timer = prefs.get_int("skip_timer", 0);
    pl->last_parcel_lvl = prefs.get_int("last_parcel_lvl", 0);
    pl->bonus_id = prefs.get_int("bonus_id", 0);

    if (items_list* items = pl->ITEMS) {
        read_line(prefs, items->head_line, "cur_head", pl->head);
        read_line(prefs, items->body_line, "cur_body", pl->body);
        read_line(prefs, items->boat_line, "cur_boat", pl->boat);
        // A name that is no longer in the catalogue leaves the present atmosphere; the garbage
        // look below follows the same rule.
        if (auto name = read_name(prefs, "cur_atmosphere"))
            if (atmosphere_preset* found = find_named(items->atmospheres, *name)) pl->atmosphere = found;
        if (auto name = read_name(prefs, "cur_garbage"))
            if (engine::mesh* found = find_named(items->garbages, *name)) pl->garbage = found;
    }
}

void save_load::save_sets() {
    player* pl = the_player();
    if (!pl) return;
    engine::preference_store& prefs = ctx().prefs();
    engine::preference_batch batch(prefs);
    // The chain stops at the first refused write and the commit is skipped, so the four switches
    // are stored together or not at all.
    bool ok = prefs.set_int("enable_VIBRO", bool2int(pl->enable_VIBRO)) &&
              prefs.set_int("enable_sound", bool2int(pl->enable_sound)) &&
              prefs.set_int("enable_music", bool2int(pl->enable_music)) &&
              prefs.set_int("enable_HD", bool2int(pl->enable_HD));
    if (ok) batch.commit();
}

void save_load::load_sets() {
    player* pl = the_player();
    if (!pl) return;
    const engine::preference_store& prefs = ctx().prefs();
    auto read_switch = [&](const char* key, bool& value) {
        // An absent key keeps the value the player already has.
        if (prefs.has(key)) value = int2bool(prefs.get_int(key));
    };
    read_switch("enable_VIBRO", pl->enable_VIBRO);
    read_switch("enable_sound", pl->enable_sound);
    read_switch("enable_music", pl->enable_music);
    // HD is the exception: without a stored value it is switched off, whatever the player held.
    pl->enable_HD = int2bool(prefs.get_int("enable_HD", 0));

    // The resolution and the audio are applied last because they depend on the switches just read.
    pl->update_resolution();
    if (G* g = G::AME.get(); g && g->AUDIO) g->AUDIO->update_audio_enable();
}

// Empties the whole store, including the native screen size that update_resolution reads. The live
// player keeps its values, so a later save writes them back.
void save_load::clear_player_prefs() {
    ctx().prefs().remove_all();
}

} // namespace game
