/*
 * Builds one shared `Skill` per loaded record, then answers which skills a combatant knows, how
 * long each one cools and which buffs it should wear. Class and race kits are merged into
 * id-to-level maps, turned into sorted `SkillKit` lists and cached by key; knowledge checks,
 * instance lists and standing buffs read those cached kits. The player cools the shared instances
 * in `skills_`, while each creature gets copies in `creature_skills_`, made when first asked for
 * and dropped by `forget_entity` or the sweep. Each round `on_tick` counts down the shared
 * cooldowns, sweeps dead creatures' copies and then recasts flagged buffs.
 */
#include "skills/skill_manager.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "rules/combat_formulas.hpp"
#include "services/game_services.hpp"
#include "skills/skill_effects.hpp"

namespace tw {

namespace {

// Separates the parts of a kit cache key (ids never contain it).
constexpr char KEY_SEPARATOR = '\x1f';

// A learn level as authored: null (or anything unreadable) is level 1.
int64_t read_learn_level(const Json& value) {
    if (!value.is_number()) return 1;
    double v = value.get<double>();
    // Infinity and NaN are turned away before the integer conversion. The clamp keeps learn levels
    // in 1..MAX_LEARN_LEVEL, so an authored 0 or -3 becomes 1, and a kit listed at MAX_LEARN_LEVEL
    // leaves out no skill on account of its level.
    if (!std::isfinite(v)) return 1;
    return std::clamp<int64_t>(truncate_to_int(v), 1, MAX_LEARN_LEVEL);
}

// The race of a combatant; creatures may carry `race_id` instead of `race`.
std::string race_of(const Entity& entity) {
    std::optional<std::string> race = get_race(entity);
    // An empty `race` counts as missing, so a creature with a blank field still falls back to
    // `race_id`. A `race_id` that is not a string is ignored.
    if ((!race || race->empty()) && is_mob(entity)) {
        Json id = get_field(entity, "race_id");
        if (id.is_string()) race = id.get<std::string>();
    }
    return race.value_or("");
}

bool buff_active(const Entity& entity, std::string_view name) {
    // Worn buffs are matched by display name, not skill id, so callers pass `skill->name`.
    for (const Json& buff : get_list(entity, "buffs"))
        if (get_str(buff, "name") == name) return true;
    return false;
}

const SkillKit& empty_kit() {
    // Static, because `kit_of` returns a reference that has to outlive the call.
    static const SkillKit kit;
    return kit;
}

}  // namespace

SkillManager::SkillManager(GameServices& services) : services_(services) {
    cosmetic_rng_.seed_from_entropy();
    if (AssetManager* assets = services.assets()) {
        // The asset manager has read skills.json (a later record with the same id replacing an earlier one).
        for (auto it = assets->skills.begin(); it != assets->skills.end(); ++it) {
            auto skill = std::make_shared<Skill>(it.value());
            skills_[skill->skill_id] = skill;
        }
        tuning_ = SkillTuning::from_config(assets->combat_config);
    }
    if (skills_.empty())
        std::cout << "Warning: No skills loaded from JSON, game will have limited functionality" << std::endl;
    else
        std::cout << "Loaded " << skills_.size() << " skills and spells" << std::endl;
}

SkillPtr SkillManager::get_skill(std::string_view skill_id) const {
    auto it = skills_.find(skill_id);
    return it == skills_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------------
// Kits

std::map<std::string, int64_t, std::less<>> SkillManager::kit_levels(std::string_view class_id, std::string_view race_id,
                                                                     int64_t level) const {
    std::map<std::string, int64_t, std::less<>> merged;
    AssetManager* assets = services_.assets();
    if (!assets) return merged;
    // Either record may be absent: an unknown race still leaves the class kit, and the other way
    // round.
    for (const Json* rec : {assets->get_class(class_id), assets->get_race(race_id)}) {
        if (!rec) continue;
        const Json* kit = find_key(*rec, "skills");
        if (!kit) continue;
        // The merge does not depend on order: a class granting a skill at 5 and a race granting it
        // at 3 give 3, whichever is read first.
        auto add = [&merged](const std::string& id, int64_t learn) {
            auto [it, fresh] = merged.emplace(id, learn);
            if (!fresh) it->second = std::min(it->second, learn);  // the lower level wins
        };
        if (kit->is_object()) {
            for (auto it = kit->begin(); it != kit->end(); ++it) add(it.key(), read_learn_level(it.value()));
        } else if (kit->is_array()) {
            // A list-form kit carries no levels, so each of its skills is known from level 1.
            for (const std::string& id : kit_skill_ids(*rec)) add(id, 1);
        }
    }
    for (auto it = merged.begin(); it != merged.end();) {
        // Ids without a loaded skill are dropped along with those above `level`, so each id left
        // resolves through `get_skill`. `erase` returns the next iterator, which is why only the
        // other branch advances.
        if (it->second > level || !skills_.count(it->first)) it = merged.erase(it);
        else ++it;
    }
    return merged;
}

SkillKit SkillManager::build_kit(const std::map<std::string, int64_t, std::less<>>& levels,
                                 const std::set<std::string, std::less<>>& taught) const {
    SkillKit kit;
    kit.taught = taught;
    for (const auto& [id, learn] : levels) {
        SkillPtr skill = get_skill(id);
        if (!skill) continue;
        // The skill and its learn level are added together. The sort below and the callers that
        // walk `skills` dereference the `learn_levels` lookup without checking it, so the two must
        // stay in step.
        kit.skills.push_back(skill);
        kit.learn_levels[id] = learn;
    }
    std::sort(kit.skills.begin(), kit.skills.end(), [&kit](const SkillPtr& a, const SkillPtr& b) {
        int64_t la = kit.learn_levels.find(a->skill_id)->second, lb = kit.learn_levels.find(b->skill_id)->second;
        if (la != lb) return la < lb;
        if (a->name != b->name) return a->name < b->name;
        // The id breaks the last tie, so two skills with the same level and name still have a
        // fixed order.
        return a->skill_id < b->skill_id;
    });
    // The passive lists are filled after the sort and so keep the same learn-level order. A
    // passive modifier with no kind goes into `passive_modifiers` but not into
    // `modifiers_by_kind`.
    for (const SkillPtr& skill : kit.skills) {
        if (skill->effect == EFFECT_PASSIVE_MODIFIER) {
            kit.passive_modifiers.push_back(skill);
            if (skill->modifier) kit.modifiers_by_kind[*skill->modifier].push_back(skill);
        } else if (skill->effect == EFFECT_EXTRA_ATTACK) {
            kit.extra_attacks.push_back(skill);
        } else if (skill->effect == EFFECT_DUAL_WIELD) {
            kit.dual_wield.push_back(skill);
        }
    }
    return kit;
}

const SkillKit& SkillManager::cached_kit(std::string_view class_id, std::string_view race_id, int64_t level) {
    // Class, race and level are all that decide this kit, so they make up the whole key. The
    // separator keeps class "ab" with race "c" apart from class "a" with race "bc".
    std::string key = std::string(class_id) + KEY_SEPARATOR + std::string(race_id) + KEY_SEPARATOR + std::to_string(level);
    auto it = kit_cache_.find(key);
    if (it != kit_cache_.end()) return it->second;
    // Inserting into a `std::map` leaves references to its other entries valid.
    // `apply_maintenance_buffs` needs this, as it holds one kit while fetching a second.
    return kit_cache_.emplace(std::move(key), build_kit(kit_levels(class_id, race_id, level), {})).first->second;
}

std::vector<SkillPtr> SkillManager::get_skills_for_character(std::string_view class_id, std::string_view race_id,
                                                             int64_t level) {
    const SkillKit& kit = cached_kit(class_id, race_id, level);
    // `required_level` lives on the shared instance, so it reflects the latest listing that wrote
    // it. `learn_level` looks in the entity's own kit first and uses this field only for skills
    // outside it.
    for (const SkillPtr& skill : kit.skills) skill->required_level = kit.learn_levels.find(skill->skill_id)->second;
    return kit.skills;
}

int64_t SkillManager::taught_learn_level(std::string_view skill_id) const {
    std::optional<int64_t> lowest;
    AssetManager* assets = services_.assets();
    if (assets) {
        // Scans every class and race for the lowest grant: if one kit gives the skill at 12 and
        // another at 8, the result is 8. A list-form kit counts as 1. `kit_of` calls this only
        // while building a player kit that is not yet cached.
        for (const Json* table : {&assets->classes, &assets->races}) {
            for (auto it = table->begin(); it != table->end(); ++it) {
                const Json* kit = find_key(it.value(), "skills");
                if (!kit) continue;
                std::optional<int64_t> learn;
                if (kit->is_object()) {
                    if (const Json* v = find_key(*kit, skill_id)) learn = read_learn_level(*v);
                } else if (kit->is_array()) {
                    for (const std::string& id : kit_skill_ids(it.value()))
                        if (id == skill_id) learn = 1;
                }
                if (learn && (!lowest || *learn < *lowest)) lowest = learn;
            }
        }
    }
    return lowest.value_or(1);
}

const SkillKit& SkillManager::kit_of(const Entity& entity) {
    if (Player* p = entity.player()) {
        // The player also knows what trainers taught it; the key carries those ids.
        std::set<std::string, std::less<>> learned(p->learned_skills.begin(), p->learned_skills.end());
        // This key has at least four parts and a `cached_kit` key has three, so the two kinds
        // cannot collide in the shared cache. A new level or a newly taught skill gives a new key,
        // so no entry has to be invalidated.
        std::string key = "player" + std::string(1, KEY_SEPARATOR) + p->char_class + KEY_SEPARATOR + p->race +
                          KEY_SEPARATOR + std::to_string(p->level);
        for (const std::string& id : learned) key += KEY_SEPARATOR + id;
        auto it = kit_cache_.find(key);
        if (it != kit_cache_.end()) return it->second;
        std::map<std::string, int64_t, std::less<>> levels = kit_levels(p->char_class, p->race, p->level);
        std::set<std::string, std::less<>> taught;
        std::map<std::string, int64_t, std::less<>> full;
        if (!learned.empty()) full = kit_levels(p->char_class, p->race, MAX_LEARN_LEVEL);
        for (const std::string& id : learned) {
            if (levels.count(id) || !skills_.count(id)) continue;
            // A kit skill taught early keeps its kit level; anything else counts from where kits grant it.
            auto in_kit = full.find(id);
            // The level may lie above the player's own: a skill taught at level 3 that the
            // player's kit grants at 10 is stored as 10 and marked as taught.
            levels[id] = in_kit != full.end() ? in_kit->second : taught_learn_level(id);
            taught.insert(id);
        }
        return kit_cache_.emplace(std::move(key), build_kit(levels, taught)).first->second;
    }
    // Anything that is neither the player nor a creature knows nothing.
    if (!is_mob(entity)) return empty_kit();
    return cached_kit(get_class_id(entity).value_or(""), race_of(entity), get_level(entity));
}

bool SkillManager::knows_skill(const Entity& entity, std::string_view skill_id) {
    return kit_of(entity).learn_levels.count(skill_id) > 0;
}

int64_t SkillManager::learn_level(const Entity& entity, const Skill& skill) {
    const SkillKit& kit = kit_of(entity);
    auto it = kit.learn_levels.find(skill.skill_id);
    return it != kit.learn_levels.end() ? it->second : skill.required_level;
}

// ---------------------------------------------------------------------------------------------------
// Instances and cooldowns

SkillManager::CreatureSkills* SkillManager::creature_entry(const Entity& creature) {
    const RecordPtr& record = creature.record_ptr();
    if (!record || !is_mob(creature)) return nullptr;
    // `operator[]` makes the entry on first sight. Its empty `owner` locks to null, which differs
    // from the record, so a new entry is set up by the same branch as a stale one.
    CreatureSkills& entry = creature_skills_[record.get()];
    // A stale entry (its creature gone, another record now at the same address) starts again.
    if (entry.owner.lock() != record) {
        entry = CreatureSkills{};
        // `owner` is weak, so the table does not keep a defeated creature's record alive, and the
        // sweep can tell when it is gone.
        entry.owner = record;
    }
    return &entry;
}

SkillPtr SkillManager::creature_copy(CreatureSkills& entry, const Entity& creature, std::string_view skill_id) {
    SkillPtr shared = get_skill(skill_id);
    if (!shared) return nullptr;
    auto copy = std::make_shared<Skill>(*shared);
    // The shared instance's cooldown and critical flag belong to the player's use of it, so a
    // creature's copy starts ready and without a critical.
    copy->ticks_remaining = 0;
    copy->critical = false;
    const SkillKit& kit = kit_of(creature);
    auto it = kit.learn_levels.find(skill_id);
    // A skill outside the creature's kit scales as if learned at level 1.
    copy->required_level = it != kit.learn_levels.end() ? it->second : 1;
    entry.by_id[copy->skill_id] = copy;
    return copy;
}

std::vector<SkillPtr> SkillManager::entity_skill_instances(const Entity& entity) {
    if (entity.player()) {
        const SkillKit& kit = kit_of(entity);
        for (const SkillPtr& skill : kit.skills) skill->required_level = kit.learn_levels.find(skill->skill_id)->second;
        return kit.skills;
    }
    try {
        CreatureSkills* entry = creature_entry(entity);
        if (!entry) return {};
        // The kit is listed once per entry. A later change of class or level does not show here
        // until the entry is dropped or restarted.
        if (!entry->kit_built) {
            for (const SkillPtr& skill : kit_of(entity).skills) {
                auto found = entry->by_id.find(skill->skill_id);
                // `kit` and `by_id` must point at the same copy, or a cooldown set through one
                // would not be seen through the other.
                entry->kit.push_back(found != entry->by_id.end() ? found->second
                                                                 : creature_copy(*entry, entity, skill->skill_id));
            }
            entry->kit_built = true;
        }
        return entry->kit;
    } catch (const std::exception& e) {
        std::cerr << "Error listing a creature's skills: " << e.what() << std::endl;
        return {};
    }
}

SkillPtr SkillManager::entity_skill_instance(const Entity& entity, std::string_view skill_id) {
    if (entity.player()) return knows_skill(entity, skill_id) ? get_skill(skill_id) : nullptr;
    // Called for its side effect: it fills `by_id` with the kit copies, so the lookup below finds
    // those first.
    entity_skill_instances(entity);
    CreatureSkills* entry = creature_entry(entity);
    if (!entry) return nullptr;
    auto it = entry->by_id.find(skill_id);
    if (it != entry->by_id.end()) return it->second;
    // Abilities outside the kit get their own copies too.
    return creature_copy(*entry, entity, skill_id);
}

namespace {

// Every skill instance an entity cools: the player's known skills, or all of a creature's copies.
template <class Fn>
void for_each_cooling(SkillManager& manager, const Entity& entity, Fn fn) {
    // For a creature this list holds only its kit copies. The callers therefore use this helper
    // for the player and walk `by_id` for creatures, which also reaches abilities outside the kit.
    std::vector<SkillPtr> listed = manager.entity_skill_instances(entity);
    for (const SkillPtr& skill : listed) fn(*skill);
}

}  // namespace

void SkillManager::reduce_entity_cooldowns(const Entity& entity, int64_t ticks) {
    if (ticks <= 0) return;
    // Stops at zero: 3 rounds left reduced by 5 gives 0, so the surplus is not carried into a
    // later cooldown.
    auto reduce = [ticks](Skill& s) { s.ticks_remaining = std::max<int64_t>(0, s.ticks_remaining - ticks); };
    if (entity.player()) {
        for_each_cooling(*this, entity, reduce);
        return;
    }
    entity_skill_instances(entity);
    if (CreatureSkills* entry = creature_entry(entity))
        for (auto& [id, skill] : entry->by_id) reduce(*skill);
}

void SkillManager::add_cooldown_to_all_skills(const Entity& entity, int64_t ticks) {
    if (ticks <= 0) return;
    auto add = [ticks](Skill& s) { s.ticks_remaining = std::min<int64_t>(MAX_SKILL_TICKS, s.ticks_remaining + ticks); };
    if (entity.player()) {
        for_each_cooling(*this, entity, add);
        return;
    }
    // The kit copies must exist before the walk, or a creature that has not yet used a skill would
    // escape the penalty.
    entity_skill_instances(entity);
    if (CreatureSkills* entry = creature_entry(entity))
        for (auto& [id, skill] : entry->by_id) add(*skill);
}

void SkillManager::apply_subtype_lockout(const Entity& user, std::string_view subtype, const Skill* exclude) {
    auto it = tuning_.subtype_lockouts.find(subtype);
    if (it == tuning_.subtype_lockouts.end() || it->second <= 0) return;
    int64_t lockout = it->second;
    auto lock = [&](Skill& s) {
        // The lockout is a minimum, not an addition: with a lockout of 3, a skill with 1 round
        // left goes to 3 and one with 5 left stays at 5. `exclude` is compared by address, so it
        // must be the user's own instance; for a creature, the shared skill would not match its
        // copy.
        if (&s != exclude && s.subtype && *s.subtype == subtype) s.ticks_remaining = std::max(s.ticks_remaining, lockout);
    };
    if (user.player()) {
        for_each_cooling(*this, user, lock);
        return;
    }
    entity_skill_instances(user);
    if (CreatureSkills* entry = creature_entry(user))
        for (auto& [id, skill] : entry->by_id) lock(*skill);
}

void SkillManager::forget_entity(const RecordPtr& creature) {
    if (creature) creature_skills_.erase(creature.get());
}

void SkillManager::sweep_creature_copies() {
    for (auto it = creature_skills_.begin(); it != creature_skills_.end();) {
        // An entry goes only once nothing owns the creature's record any more. A defeated creature
        // whose record is still held elsewhere needs `forget_entity`.
        if (it->second.owner.expired()) it = creature_skills_.erase(it);
        else ++it;
    }
}

// ---------------------------------------------------------------------------------------------------
// Buffs

std::vector<SkillPtr> SkillManager::apply_maintenance_buffs(const Entity& entity, GameServices& game) {
    std::vector<SkillPtr> stamped;
    if (entity.is_null()) return stamped;
    struct Listed {
        int64_t learn;
        SkillPtr skill;
    };
    std::vector<Listed> listed;
    const SkillKit& own = kit_of(entity);
    for (const SkillPtr& skill : own.skills) listed.push_back({own.learn_levels.find(skill->skill_id)->second, skill});
    AssetManager* assets = game.assets();
    const Json* cls = assets ? assets->get_class(get_class_id(entity).value_or("")) : nullptr;
    std::string like = cls ? get_str(*cls, "maintains_like") : "";
    if (!like.empty()) {
        const SkillKit& other = cached_kit(like, race_of(entity), get_level(entity));
        for (const SkillPtr& skill : other.skills)
            listed.push_back({other.learn_levels.find(skill->skill_id)->second, skill});
        // Merges the two sorted kits by learn level, which the choice below relies on. Being
        // stable, it keeps the creature's own skills ahead of the other class's at equal levels.
        std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.learn < b.learn; });
    }

    // The highest-level maintained buff of each effect type, in the order the types first appear.
    std::vector<std::pair<std::string, Listed>> chosen;
    // The list ascends by learn level, so overwriting leaves the highest: buffs of one type
    // learned at 3 and 9 leave the one from 9. At equal levels the later listed wins. Only the
    // entry is replaced, so the type keeps its first position.
    for (const Listed& entry : listed) {
        const Skill& s = *entry.skill;
        if (s.effect != EFFECT_BUFF || !s.maintained || !s.effect_type) continue;
        auto it = std::find_if(chosen.begin(), chosen.end(), [&s](const auto& c) { return c.first == *s.effect_type; });
        if (it == chosen.end()) chosen.emplace_back(*s.effect_type, entry);
        else it->second = entry;
    }
    for (const auto& [type, entry] : chosen) {
        bool worn = false;
        // Any worn buff of the same effect type blocks the stamp, whatever its name or strength.
        for (const Json& buff : get_list(entity, "buffs"))
            if (get_str(buff, "effect_type") == type) worn = true;
        if (worn) continue;
        // A copy, so the learn level that scales it is the one of the kit it was listed from.
        Skill standing = *entry.skill;
        standing.required_level = entry.learn;
        standing.apply_as_maintenance(entity, game);
        // Returns the shared skill, not the temporary copy that was stamped.
        stamped.push_back(entry.skill);
    }
    return stamped;
}

SkillPtr SkillManager::grant_buff(std::string_view skill_id, const Entity& target, GameServices& game, bool announce) {
    SkillPtr skill = get_skill(skill_id);
    if (!skill || skill->effect != EFFECT_BUFF || target.is_null()) return nullptr;
    // The target stands in as its own caster, here and in the call below, so the roll and the
    // modifiers use its stats. The handler is called without going through `use`, and no cooldown
    // is set here.
    int64_t magnitude = skill->apply_stat_modifiers(skill->rolled_value(target, game), target, game);
    if (EffectHandler handler = effect_handler(EFFECT_BUFF))
        handler(EffectCall{*skill, target, magnitude, game, target, announce});
    return skill;
}

// ---------------------------------------------------------------------------------------------------
// The round

void SkillManager::on_tick(int64_t) {
    // Counting down comes before auto-use, so a flagged buff with 1 round left reaches 0 and can
    // be recast in the same round. Creature copies are not cooled here; `reduce_entity_cooldowns`
    // does that for one entity at a time.
    for (auto& [id, skill] : skills_)
        if (skill->ticks_remaining > 0) --skill->ticks_remaining;
    sweep_creature_copies();
    auto_use_flagged(services_, services_.in_combat());
}

void SkillManager::auto_use_flagged(GameServices& game, bool fight_running) {
    if (fight_running) return;
    Player* player = game.player();
    if (!player || player->auto_use_skills.empty()) return;
    Entity hero(player);
    // A snapshot: a use may change what the player carries.
    std::set<std::string> flagged = player->auto_use_skills;
    for (const std::string& id : flagged) {
        SkillPtr skill = get_skill(id);
        // A flag does not prove the skill is still known, so knowledge is checked again on each
        // pass. Ids that fail are skipped but stay flagged.
        if (!skill || !is_auto_usable(*skill) || !knows_skill(hero, id)) continue;
        if (buff_active(hero, skill->name)) continue;
        // Refused for cooldown or mana: it simply waits.
        bool used = skill->use(hero, hero, game, game.get_current_tick());
        // A refused use returns false and posts nothing here. The message needs a use that went
        // through, fizzled and left the buff absent.
        if (used && skill->last_use_fizzled && !buff_active(hero, skill->name))
            game.add_message(skill->name + " fizzled (auto) -- it will try again when the cooldown ends.");
    }
}

}  // namespace tw
