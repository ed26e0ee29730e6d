// The gear families of the random item generator: weapons, armour and jewellery, their affixes, the
// finished record and its description.
#include "items/item_generator.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "items/item_generator_detail.hpp"
#include "rules/combat_formulas.hpp"
#include "rules/item_descriptors.hpp"

namespace tw {

using namespace itemgen_detail;

namespace {

// Affix value weights.
constexpr double STAT_VALUE_WEIGHT = 5;
constexpr double RESIST_VALUE_WEIGHT = 0.6;
constexpr double DAMAGE_VALUE_WEIGHT = 5;
constexpr double HIT_VALUE_WEIGHT = 3;
constexpr double POOL_VALUE_WEIGHT = 0.5;
constexpr double OTHER_VALUE_WEIGHT = 1;
constexpr double AFFIX_VALUE_LEVELS = 8;
constexpr int64_t MIN_COST_BASE = 2;
constexpr int64_t MIN_COST_LEVELS = 5;

// Base names ending in s that are one thing, not a pair or a plural.
const std::set<std::string> SINGULAR_S = {"kris", "cuirass", "cutlass", "gladius", "harness"};

bool is_pool_key(const std::string& key) { return key == "hp" || key == "mp" || key.ends_with("_resist"); }

double affix_value_weight(const std::string& key) {
    if (is_stat_key(key)) return STAT_VALUE_WEIGHT;
    if (key.ends_with("_resist")) return RESIST_VALUE_WEIGHT;
    if (key == "damage") return DAMAGE_VALUE_WEIGHT;
    if (key == "hit") return HIT_VALUE_WEIGHT;
    if (key == "hp" || key == "mp") return POOL_VALUE_WEIGHT;
    return OTHER_VALUE_WEIGHT;
}

}  // namespace

struct ItemGenerator::GearDraft {
    Json item = Json::object();  // the type's own keys, in the order they are shown
    const Material* material = nullptr;
    std::string base_name;
    double base_value = 0;
    std::string worn_pool;  // "weapon", "armor", "jewelry"
    std::string worn_key;   // the key inside that pool
    bool two_handed = false;
};

Json ItemGenerator::make_weapon(int64_t level, RandomSource& rng) const {
    if (weapons_.empty()) return nullptr;
    const auto& [damage_type, list] = pick(rng, weapons_);
    const WeaponBase& base = pick(rng, list);
    const Material* mat = roll_material(level, rng, [](const Material& m) { return m.can_be_weapon; });
    GearDraft d;
    d.material = mat;
    d.base_name = base.name;
    d.base_value = base.base_cost;
    d.two_handed = base.two_handed;
    d.worn_pool = "weapon";
    d.worn_key = base.style == "melee" ? (base.two_handed ? "melee_2h" : "melee_1h") : base.style;
    int64_t min_damage = std::max<int64_t>(
        1, round_half_even(static_cast<double>(base.damage_min) + (mat ? mat->damage_min_modifier : 0.0)));
    int64_t max_damage = std::max<int64_t>(
        min_damage, round_half_even(static_cast<double>(base.damage_max) + (mat ? mat->damage_max_modifier : 0.0)));
    Json& it = d.item;
    it["item_type"] = "WEAPON";
    it["wear_location"] = "weapon";
    it["damage_type"] = damage_type;
    it["min_damage"] = min_damage;
    it["max_damage"] = max_damage;
    it["range"] = base.range;
    it["two_handed"] = base.two_handed;
    it["style"] = base.style;
    auto verb = verbs_.find(damage_type);
    it["verb"] = verb == verbs_.end() ? std::string("hits") : verb->second;
    it["graphic_file"] = icon_for("weapon", base.graphic_file);
    return finish_gear(std::move(d), level, level, rng);
}

Json ItemGenerator::make_armor(int64_t level, RandomSource& rng, std::string_view location) const {
    if (armor_.empty()) return nullptr;
    const std::pair<std::string, std::vector<ArmorBase>>* slot = nullptr;
    for (const auto& entry : armor_)
        if (!location.empty() && entry.first == location) slot = &entry;
    if (!slot) slot = &pick(rng, armor_);
    std::vector<double> weights;
    for (const ArmorBase& a : slot->second) weights.push_back(a.metal_only() ? metal_weight_ : 1.0);
    const ArmorBase& base = slot->second[weighted_index(rng, weights)];
    const Material* mat = roll_material(level, rng, [&base](const Material& m) {
        return std::find(base.allowed_materials.begin(), base.allowed_materials.end(), m.material_class) !=
               base.allowed_materials.end();
    });
    GearDraft d;
    d.material = mat;
    d.base_name = base.name;
    d.base_value = base.base_cost;
    d.worn_pool = "armor";
    d.worn_key = slot->first;
    Json& it = d.item;
    it["item_type"] = "ARMOR";
    it["wear_location"] = slot->first;
    it["armor_value"] =
        std::max<int64_t>(1, round_half_even(static_cast<double>(base.base_armor) + (mat ? mat->armor_modifier : 0.0)));
    it["graphic_file"] = icon_for("armor." + slot->first, base.graphic_file);
    if (it["graphic_file"].get<std::string>().empty()) it["graphic_file"] = icon_for("armor", "");
    if (base.plural) it["plural"] = true;
    return finish_gear(std::move(d), level, level, rng);
}

Json ItemGenerator::make_jewelry(int64_t level, RandomSource& rng, std::string_view location) const {
    if (jewelry_.empty()) return nullptr;
    const std::pair<std::string, std::vector<JewelryBase>>* slot = nullptr;
    for (const auto& entry : jewelry_)
        if (!location.empty() && entry.first == location) slot = &entry;
    if (!slot) slot = &pick(rng, jewelry_);
    const JewelryBase& base = pick(rng, slot->second);
    const Material* mat = roll_material(level, rng, [](const Material& m) { return m.can_be_jewelry; });
    GearDraft d;
    d.material = mat;
    d.base_name = base.name;
    d.base_value = base.base_value;
    d.worn_pool = "jewelry";
    d.worn_key = slot->first;
    Json& it = d.item;
    it["item_type"] = "JEWELRY";
    it["wear_location"] = slot->first;
    it["graphic_file"] = icon_for("jewelry." + slot->first, base.graphic_file);
    if (it["graphic_file"].get<std::string>().empty()) it["graphic_file"] = icon_for("jewelry", "");
    return finish_gear(std::move(d), level, level + JEWELRY_AFFIX_LEVEL_BONUS, rng);
}

void ItemGenerator::roll_affixes(Json& bonus, int64_t affix_level, bool two_handed, RandomSource& rng,
                                 std::optional<std::string>& first_key) const {
    if (rng.uniform01() >= magic_chance(affix_level)) return;
    int count = 1;
    if (affix_level >= SECOND_AFFIX_LEVEL &&
        rng.uniform01() < std::min(1.0, static_cast<double>(affix_level - SECOND_AFFIX_LEVEL) / AFFIX_RAMP_LEVELS)) {
        count = 2;
        if (affix_level >= THIRD_AFFIX_LEVEL &&
            rng.uniform01() < std::min(1.0, static_cast<double>(affix_level - THIRD_AFFIX_LEVEL) / AFFIX_RAMP_LEVELS))
            count = 3;
    }
    std::vector<std::string> keys;
    std::vector<double> weights;
    for (const std::string& k : bonus_types_) {
        keys.push_back(k);
        weights.push_back(OTHER_AFFIX_WEIGHT);
    }
    for (const std::string& k : resistance_types_) {
        if (std::find(keys.begin(), keys.end(), k) != keys.end()) continue;
        keys.push_back(k);
        weights.push_back(RESIST_AFFIX_WEIGHT);
    }
    if (keys.empty()) return;
    const double top = std::min(static_cast<double>(AFFIX_MAGNITUDE_CAP),
                                1.0 + static_cast<double>(std::max<int64_t>(0, affix_level - MAGIC_START_LEVEL)) / 15.0);
    int placed = 0;
    for (int draws = 0; placed < count && draws < 4 * count; ++draws) {
        const std::string& key = keys[weighted_index(rng, weights)];
        if (bonus.contains(key)) continue;
        double f = std::max(1.0, top - 2.0 * placed);
        double whole = std::floor(f);
        int64_t magnitude = static_cast<int64_t>(whole) + (rng.uniform01() < f - whole ? 1 : 0);
        magnitude = std::clamp<int64_t>(magnitude, 1, AFFIX_MAGNITUDE_CAP);
        if (two_handed) magnitude = round_half_even(static_cast<double>(magnitude) * TWO_HANDED_AFFIX_MULT);
        if (placed >= 1 && rng.uniform01() < PENALTY_CHANCE) magnitude = -magnitude;
        if (is_pool_key(key)) magnitude *= POOL_AFFIX_MULT;
        bonus[key] = magnitude;
        if (placed == 0) first_key = key;
        ++placed;
    }
}

Json ItemGenerator::finish_gear(GearDraft d, int64_t level, int64_t affix_level, RandomSource& rng) const {
    Json bonus = Json::object();
    std::optional<std::string> first_key;
    roll_affixes(bonus, affix_level, d.two_handed, rng, first_key);
    bool magic = !bonus.empty();
    bool cursed = false;
    for (const auto& [key, value] : bonus.items())
        if (value.is_number() && value.get<int64_t>() < 0) cursed = true;
    if (d.material) {
        int64_t hit = round_half_even(d.material->hit_modifier);
        if (hit != 0) bonus["hit"] = get_int(bonus, "hit", 0) + hit;
    }

    const std::string material = d.material ? display_words(d.material->name) : std::string();
    const std::string base = display_words(d.base_name);
    Json out = Json::object();
    out["name"] = join_words({material, base});
    if (first_key) {
        const std::string pool =
            descriptor_key(*first_key) + (get_int(bonus, *first_key, 0) >= 0 ? "_positive" : "_negative");
        auto adjectives = descriptors_.find(pool);
        if (adjectives != descriptors_.end() && !adjectives->second.empty())
            out["identified_name"] = join_words({pick(rng, adjectives->second), material, base});
    }
    out["base_name"] = d.base_name;
    std::string graphic = get_str(d.item, "graphic_file");
    for (auto it = d.item.begin(); it != d.item.end(); ++it)
        if (it.key() != "graphic_file") out[it.key()] = it.value();
    if (d.material) out["material"] = d.material->name;
    out["bonus"] = bonus;
    Json traits = Json::array();
    if (d.two_handed) traits.push_back("two_handed");
    if (magic) traits.push_back("magic");
    if (cursed) traits.push_back("cursed");
    out["traits"] = traits;
    if (has_phrases_)
        if (std::string text = describe(d, rng); !text.empty()) out["description"] = text;

    double core = d.base_value * (d.material ? d.material->cost_modifier : 1.0);
    double affix_value = 0;
    for (const auto& [key, value] : bonus.items())
        if (value.is_number()) affix_value += affix_value_weight(key) * std::abs(value.get<double>());
    affix_value *= 1.0 + static_cast<double>(level) / AFFIX_VALUE_LEVELS;
    double variance = -VALUE_VARIANCE + 2.0 * VALUE_VARIANCE * rng.uniform01();
    out["cost"] = std::max<int64_t>(MIN_COST_BASE + level / MIN_COST_LEVELS,
                                    round_half_even(std::min(MAX_COST, (core + affix_value) * (1.0 + variance))));
    out["item_level"] = level;
    out["random"] = true;
    if (!graphic.empty()) out["graphic_file"] = graphic;
    if (d.material && !d.material->color.empty()) out["icon_tint"] = d.material->color;
    return out;
}

std::string ItemGenerator::describe(const GearDraft& d, RandomSource& rng) const {
    std::vector<std::string> sentences;
    const std::vector<std::string>* worn = nullptr;
    if (auto kind = worn_phrases_.find(d.worn_pool); kind != worn_phrases_.end()) {
        auto it = kind->second.find(d.worn_key);
        if (it == kind->second.end() || it->second.empty()) it = kind->second.find("default");
        if (it != kind->second.end() && !it->second.empty()) worn = &it->second;
    }
    if (worn) {
        const std::string base = display_words(d.base_name);
        const std::string last = base.substr(base.find_last_of(' ') == std::string::npos ? 0 : base.find_last_of(' ') + 1);
        bool plural = last.ends_with('s') && !SINGULAR_S.count(to_lower(last));
        const std::string& phrase = pick(rng, *worn);
        sentences.push_back(plural ? "These " + base + " are " + phrase + "." : "This " + base + " is " + phrase + ".");
    }
    const std::vector<std::string>* craft = nullptr;
    if (d.material) {
        auto it = craft_phrases_.find(d.material->material_class);
        if (it == craft_phrases_.end() || it->second.empty()) it = craft_phrases_.find("default");
        if (it != craft_phrases_.end() && !it->second.empty()) craft = &it->second;
    }
    if (craft) {
        std::string sentence = pick(rng, *craft) + " " + display_words(d.material->name);
        if (!condition_phrases_.empty()) sentence += ", " + pick(rng, condition_phrases_);
        sentences.push_back(sentence + ".");
    }
    std::string out;
    for (const std::string& s : sentences) out += (out.empty() ? "" : " ") + s;
    return out;
}

}  // namespace tw
