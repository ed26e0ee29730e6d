#include "combat/regen_manager.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "combat/resolver.hpp"
#include "data/utilities.hpp"
#include "rules/saturating.hpp"
#include "services/game_services.hpp"
#include "skills/skill_manager.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// Each point of Fitness (hit points) or of the better of Smarts and Sense (mana) above the par speeds
// regeneration by this fraction.
constexpr double STAT_PAR = 10.0;
// Fitness 15 gives 1 + (15 - 10) x 0.02 = 1.1 times the rate. A stat below par does not slow
// regeneration.
constexpr double PER_STAT_POINT = 0.02;

// Adds pool x rate to the stored carry; returns the whole points now due and keeps the fraction.
int64_t accrue(const Entity& entity, const char* carry_key, int64_t pool, double rate) {
    // A pool of 30 at rate 0.02 adds 0.6 a tick: the first tick pays nothing and stores 0.6, the
    // second reaches 1.2, pays 1 and stores 0.2.
    double carry = as_double(get_field(entity, carry_key, 0.0), 0.0);
    // A NaN carry would survive every later addition and block healing for good, so a bad stored
    // value restarts at zero.
    if (!std::isfinite(carry) || carry < 0.0) carry = 0.0;
    carry += static_cast<double>(pool) * rate;
    double whole = std::floor(carry);
    set_field(entity, carry_key, carry - whole);
    // Converting a double too large for int64_t is undefined behaviour, hence the cap before the
    // cast.
    return whole > 1e15 ? int64_t{1000000000000000} : static_cast<int64_t>(whole);
}

// A creature's four pools as get_int reads them (0 when absent), in one walk over its keys: the pass
// looks at every creature of the world each round, and most are whole.
struct Pools {
    int64_t hp = 0, max_hp = 0, mp = 0, max_mp = 0;
};

Pools read_pools(const Json& mob) {
    Pools p;
    const Json *hp = nullptr, *max_hp = nullptr, *mp = nullptr, *max_mp = nullptr;
    for (const auto& [name, value] : mob.get_ref<const Json::object_t&>()) {
        if (name.size() == 2) {
            if (!hp && name == "hp") hp = &value;
            else if (!mp && name == "mp") mp = &value;
        } else if (name.size() == 6) {
            if (!max_hp && name == "max_hp") max_hp = &value;
            else if (!max_mp && name == "max_mp") max_mp = &value;
        }
        if (hp && max_hp && mp && max_mp) break;
    }
    p.hp = hp ? as_int(*hp, 0) : 0;
    p.max_hp = max_hp ? as_int(*max_hp, 0) : 0;
    p.mp = mp ? as_int(*mp, 0) : 0;
    p.max_mp = max_mp ? as_int(*max_mp, 0) : 0;
    return p;
}

// Only the stored names are lowered, so the trait passed in must already be lower case.
bool own_trait(const Entity& entity, std::string_view trait) {
    if (Player* p = entity.player()) {
        for (const std::string& t : p->traits)
            if (to_lower(t) == trait) return true;
        return false;
    }
    for (const Json& t : get_list(entity, "traits"))
        if (t.is_string() && to_lower(t.get<std::string>()) == trait) return true;
    return false;
}

}  // namespace

RegenManager::RegenManager(GameServices& services) : services_(services) {}

// Without a resolver the struct's defaults stand, which means zero for all four base rates.
RegenRates RegenManager::rates() const {
    RegenRates r;
    CombatResolver* resolver = const_cast<GameServices&>(services_).resolver();
    if (!resolver) return r;
    auto read = [&](const char* key, double def) {
        double v = resolver->config_value("regen", key, def);
        // Rates are held between 0 and 1000, so regeneration can never drain a pool.
        return std::isfinite(v) ? std::clamp(v, 0.0, 1.0e3) : def;
    };
    r.combat_hp = read("combat_hp_per_tick_pct", 0.0);
    r.combat_mp = read("combat_mp_per_tick_pct", 0.0);
    r.ooc_hp = read("ooc_hp_per_tick_pct", 0.0);
    r.ooc_mp = read("ooc_mp_per_tick_pct", 0.0);
    r.trait_combat_hp = read("regeneration_trait_combat_hp_pct", 0.005);
    r.trait_ooc_mult = read("regeneration_trait_ooc_mult", 2.0);
    return r;
}

void RegenManager::on_tick(int64_t) {
    RegenRates r = rates();
    CombatManager* combat = services_.combat();
    bool fighting = combat && combat->in_combat;
    double h = fighting ? r.combat_hp : r.ooc_hp;
    double m = fighting ? r.combat_mp : r.ooc_mp;
    RecordPtr fight_target = fighting && combat ? combat->target : nullptr;
    if (h != 0.0 || m != 0.0) {
        if (Player* p = services_.player()) regenerate(Entity(p), h, m, fighting);
        if (fight_target && fight_target->is_object()) regenerate(Entity(fight_target), h, m, true);
    }
    if (r.ooc_hp == 0.0 && r.ooc_mp == 0.0) return;
    World* world = services_.world();
    if (!world) return;
    for (const auto& [id, area] : world->areas()) {
        if (!area) continue;
        // By index, without a copy of the list (regenerating changes pools, never the list). Whole
        // creatures are the common case, so the pools are read first (in one walk) and the fight flag
        // (a key most records lack, whose search reads every key) only for the few that could regenerate.
        const std::vector<RecordPtr>& mobs = area->mobs;
        for (size_t i = 0; i < mobs.size(); ++i) {
            const RecordPtr& mob = mobs[i];
            if (!mob || !mob->is_object() || mob == fight_target) continue;
            const Pools pools = read_pools(*mob);
            bool hurt = pools.hp > 0 && pools.hp < pools.max_hp;
            bool short_of_mana = pools.max_mp > 0 && pools.mp < pools.max_mp;
            if (!hurt && !short_of_mana) continue;
            if (is_truthy(*mob, "in_combat")) continue;
            regenerate(Entity(mob), r.ooc_hp, r.ooc_mp, false);
        }
    }
}

void RegenManager::regenerate(const Entity& entity, double h, double m, bool in_fight) {
    if (entity.is_null()) return;
    RegenRates r = rates();
    if (own_trait(entity, "regeneration")) h = in_fight ? r.trait_combat_hp : h * r.trait_ooc_mult;
    if (SkillManager* skills = services_.skill_manager()) {
        try {
            h *= 1.0 + skills->passive_modifier_total(entity, "fast_healing") / 100.0;
            m *= 1.0 + skills->passive_modifier_total(entity, "meditation") / 100.0;
        } catch (const std::exception&) {
            // A passive total that cannot be read gives no boost.
        }
    }
    if (CombatResolver* resolver = services_.resolver()) {
        double fitness = resolver->combat_stat(entity, "fitness");
        double mind = std::max(resolver->combat_stat(entity, "smarts"), resolver->combat_stat(entity, "sense"));
        h *= 1.0 + std::max(0.0, fitness - STAT_PAR) * PER_STAT_POINT;
        m *= 1.0 + std::max(0.0, mind - STAT_PAR) * PER_STAT_POINT;
    }
    int64_t hp = get_hp(entity), max_hp = get_max_hp(entity);
    if (hp > 0 && hp < max_hp && h > 0.0) {
        int64_t gained = accrue(entity, "_regen_hp_carry", max_hp, h);
        if (gained > 0) set_hp(entity, std::min(max_hp, saturating_add(hp, gained)));
    }
    int64_t mp = get_mp(entity), max_mp = get_max_mp(entity);
    if (max_mp > 0 && mp < max_mp && m > 0.0) {
        int64_t gained = accrue(entity, "_regen_mp_carry", max_mp, m);
        if (gained > 0) set_mp(entity, std::min(max_mp, saturating_add(mp, gained)));
    }
}

}  // namespace tw
