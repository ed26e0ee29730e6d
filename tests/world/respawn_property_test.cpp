// Random play against the item-state registry: picking up, dropping, wearing, selling, buying, buying
// back, sacrificing, killing, walking between areas and letting rounds pass, in sequences drawn from a
// seed. After every step no authored item may have more than one live copy anywhere (the ground of every
// area, the pack, the worn gear, the creatures, the shops' sold entries), and the registry's state of
// every item must say where it really is.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "data/random_source.hpp"
#include "registry_fixture.hpp"

namespace tw {
namespace {

using test::RegistryWorld;

// Steps played per seed; all checks run after every one of them.
constexpr int STEPS = 400;

// Where each id lies, as "area:<id>:<status>", "pack", "worn", "mob:<id>" or "shop:<id>".
std::map<std::string, std::vector<std::string>> locate_everything(RegistryWorld& w) {
    // Each sighting is appended, not stored once, so a duplicated item shows up as a list longer
    // than one. Ids with no sighting have no entry, which the last loop of the test relies on.
    std::map<std::string, std::vector<std::string>> at;
    for (const auto& [area_id, area] : w.game().world().areas()) {
        for (const RecordPtr& item : area->items) {
            std::string id = get_str(*item, "id");
            // A record with neither a numeric tile nor a container is not a live copy; a
            // creature's gear template can sit in the area's list like that while the creature
            // wears the item.
            bool on_tile = find_key(*item, "grid_x") && (*item)["grid_x"].is_number();
            if (!id.empty() && (on_tile || is_truthy(*item, "container_id")))
                at[id].push_back("area:" + area_id + ":" + get_str(*item, "status"));
        }
        for (const RecordPtr& mob : area->mobs) {
            // Equipment and inventory entries may be a bare id or a whole record, and both count
            // as the creature holding the item.
            auto note = [&](const Json& entry) {
                std::string id = entry.is_string() ? entry.get<std::string>() : get_str(entry, "id");
                if (!id.empty()) at[id].push_back("mob:" + get_str(*mob, "id"));
            };
            if (const Json* eq = find_key(*mob, "equipment"); eq && eq->is_object())
                for (const Json& entry : *eq) note(entry);
            if (const Json* inv = find_key(*mob, "inventory"); inv && inv->is_array())
                for (const Json& entry : *inv) note(entry);
        }
    }
    for (const RecordPtr& item : w.player().inventory) at[get_item_id(item)].push_back("pack");
    // Slots that only hold a two-handed lock are skipped, because they block the slot and are not
    // an item of their own.
    for (const auto& [slot, item] : w.player().equipment)
        if (item && !is_two_handed_lock(item)) at[get_item_id(item)].push_back("worn");
    // Wares are templates that the shop sells copies of, so only the other entries count as a
    // place where an item is.
    for (const auto& [shop, stock] : w.shops().shopkeeper_inventories)
        for (const RecordPtr& entry : stock)
            if (entry && !ShopkeeperManager::is_ware(*entry)) at[get_str(*entry, "id")].push_back("shop:" + shop);
    return at;
}

// What the registry's state promises about a tracked item's places; empty when they agree.
std::string disagreement(const RegistryRecord& rec, const std::vector<std::string>& places) {
    // rfind with position 0 matches only at the start of the string, which makes this a prefix
    // test; it also demands exactly one place.
    auto only = [&](const char* prefix) {
        return places.size() == 1 && places.front().rfind(prefix, 0) == 0;
    };
    bool ok = false;
    // "dropped" and "in_world" both mean the ground and differ only in the status at the end of
    // the place string, so a record whose status was not updated with the registry is caught here.
    // Limbo is the one state that agrees with no place at all.
    switch (rec.state) {
        case ItemState::player: ok = places.size() == 1 && (places.front() == "pack" || places.front() == "worn"); break;
        case ItemState::dropped: ok = only("area:") && places.front().ends_with(":dropped"); break;
        case ItemState::in_world: ok = only("area:") && !places.front().ends_with(":dropped"); break;
        case ItemState::with_mob: ok = only("mob:"); break;
        case ItemState::shop: ok = only("shop:"); break;
        case ItemState::limbo: ok = places.empty(); break;
    }
    if (ok) return {};
    // The places are joined into one line for the failure message, for example "registry says
    // limbo, found at: pack".
    std::string seen;
    for (const std::string& p : places) seen += " " + p;
    return "registry says " + std::string(item_state_word(rec.state)) + ", found at:" + (seen.empty() ? " nowhere" : seen);
}

class RegistryProperty : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RegistryProperty, EveryAuthoredItemHasAtMostOneCopyAndTheRegistryKnowsWhere) {
    RegistryWorld w;
    // The seed feeds both the world's own randomness and the dice below, so a failing sequence can
    // be replayed from the seed in the test's name.
    w.start(test::REGISTRY_HUB, test::REGISTRY_EAST, GetParam());
    // Enough money that purchases and buybacks do not dry up during the run.
    w.player().money = 100000;
    for (const char* shop : {"trader", "smith"}) w.open_shop(shop);
    RandomSource dice(GetParam());
    std::vector<std::string> log;

    // The list must not be empty, since the upper bound would become -1; callers therefore check
    // for that first. The element is returned by value, so it stays valid when the action changes
    // the list it came from.
    auto pick = [&dice](const auto& list) { return list[static_cast<size_t>(dice.randint(0, static_cast<int64_t>(list.size()) - 1))]; };
    // Ids are copied out because the actions that use them change the inventory.
    auto pack_ids = [&w] {
        std::vector<std::string> ids;
        for (const RecordPtr& item : w.player().inventory) ids.push_back(get_item_id(item));
        return ids;
    };

    for (int step = 0; step < STEPS; ++step) {
        // Both ends are included, giving eleven equally likely values. Picking up owns two of
        // them, which keeps the pack supplied for the five actions that need something in it, and
        // 10 falls through to waiting.
        int64_t action = dice.randint(0, 10);
        std::ostringstream what;
        what << "round " << w.round() << ": ";
        switch (action) {
            case 0: case 1: {  // pick up anything lying about
                std::vector<RecordPtr> loose;
                // Items are gathered from all loaded areas, not just the player's, so some of the
                // requests are for things far away. The result of the pick-up is ignored here, as
                // are the results of the other actions: a refused action must leave the state just
                // as consistent as a successful one.
                for (const auto& [aid, area] : w.game().world().areas())
                    for (const RecordPtr& item : area->items) {
                        std::string type = item_type_of(*item);
                        bool on_tile = find_key(*item, "grid_x") && (*item)["grid_x"].is_number();
                        // Doors and containers are fixtures that lie on tiles too, but they are
                        // not meant to be carried.
                        if (type != "DOOR" && type != "CONTAINER" && (on_tile || is_truthy(*item, "container_id")))
                            loose.push_back(item);
                    }
                if (loose.empty()) break;
                RecordPtr item = pick(loose);
                what << "pick up " << get_str(*item, "id");
                w.items().pick_up_item(item);
                break;
            }
            case 2: {
                std::vector<std::string> ids = pack_ids();
                if (ids.empty()) break;
                std::string id = pick(ids);
                what << "drop " << id;
                w.items().drop_item(id);
                break;
            }
            case 3: {
                std::vector<std::string> ids = pack_ids();
                if (ids.empty()) break;
                std::string id = pick(ids);
                what << "sell " << id;
                // Either shop may be asked, whatever the item is, so refused sales are part of the
                // play as well.
                w.shops().sell_to_shopkeeper(pick(std::vector<std::string>{"trader", "smith"}), id);
                break;
            }
            case 4: {
                std::vector<std::pair<std::string, std::string>> sold;
                for (const auto& [shop, stock] : w.shops().shopkeeper_inventories)
                    for (const RecordPtr& entry : stock)
                        if (entry && ShopkeeperManager::is_sold(*entry)) sold.emplace_back(shop, get_str(*entry, "id"));
                if (sold.empty()) break;
                auto [shop, id] = pick(sold);
                what << "buy back " << id << " at " << shop;
                w.shops().buy_back(shop, id);
                break;
            }
            case 5: {
                std::string ware = pick(std::vector<std::string>{"ware-dagger", "ware-potion", "hub-lamp"});
                what << "buy " << ware;
                w.shops().buy_from_shopkeeper("trader", ware);
                break;
            }
            case 6: {
                std::vector<std::string> ids = pack_ids();
                if (ids.empty()) break;
                std::string id = pick(ids);
                what << "sacrifice " << id;
                w.items().sacrifice_item(id);
                break;
            }
            case 7: {
                std::vector<std::string> alive;
                for (const char* id : {"east-guard", "east-wolf"})
                    if (w.mob(id)) alive.push_back(id);
                if (alive.empty()) break;
                std::string id = pick(alive);
                what << "kill " << id;
                w.kill(id);
                break;
            }
            case 8: {
                // The flag is the destination, not the present position: it is true when the
                // player is anywhere but east, so this step goes back and forth between the two
                // areas.
                bool east = w.player().area_id != "east";
                what << "walk to " << (east ? "east" : "test-hub");
                if (east) w.place("east", 20, 20);
                else w.place("test-hub", 20, 13);
                break;
            }
            case 9: {
                std::vector<std::string> ids = pack_ids();
                if (ids.empty()) break;
                std::string id = pick(ids);
                what << "wear " << id;
                w.items().equip_item(id, false);
                break;
            }
            default: {
                // Waits of up to 160 rounds can cross the 150-round buyback window in one step,
                // but need several to pass the 300 rounds of a dropped item, so other actions also
                // land in the middle of a running timer.
                int64_t rounds = dice.randint(1, 160);
                what << "wait " << rounds << " rounds";
                w.run(rounds);
                break;
            }
        }
        log.push_back(what.str());

        // Taken afresh after the action, since any step, and waiting above all, may have moved
        // items the action did not name.
        std::map<std::string, std::vector<std::string>> at = locate_everything(w);
        // Shows only the last 16 steps. The text after an assertion is evaluated only when the
        // assertion fails, so this costs nothing on a passing step.
        auto history = [&log] {
            std::string text;
            for (size_t i = log.size() > 16 ? log.size() - 16 : 0; i < log.size(); ++i) text += "\n  " + log[i];
            return text;
        };
        for (const auto& [id, places] : at) {
            // Entries exist only through an append, so there is at least one place here and
            // front() below is valid.
            ASSERT_LE(places.size(), 1u) << id << " has " << places.size() << " live copies; last steps:" << history();
            const RegistryRecord* rec = w.registry().record(id);
            // Loot a creature rolled at spawn is its own until it drops; everything else is tracked.
            bool creature_loot = places.front().rfind("mob:", 0) == 0 && AssetManager::is_random_item_id(id);
            // An item without a record is accepted only as rolled loot still on its creature. Once
            // it is on the ground, in the pack or in a shop, the registry must know it.
            if (!rec) {
                ASSERT_TRUE(creature_loot) << id << " is in play but untracked, at " << places.front() << history();
                continue;
            }
            std::string wrong = disagreement(*rec, places);
            ASSERT_EQ(wrong, "") << id << ": " << wrong << history();
        }
        // No area keeps two records of one id, placed or not (a creature's gear template and a dropped
        // copy of it, say).
        for (const auto& [area_id, area] : w.game().world().areas()) {
            // Unlike the search above, this counts records with neither tile nor container, so a
            // leftover template beside a placed copy fails here even though only one of them is
            // live.
            std::map<std::string, int> seen;
            for (const RecordPtr& item : area->items)
                ASSERT_EQ(++seen[get_str(*item, "id")], 1) << area_id << " holds " << get_str(*item, "id") << " twice" << [&] {
                    // Dumps all records sharing the id, so that the failure shows how the two
                    // copies differ.
                    std::string all;
                    for (const RecordPtr& other : area->items)
                        if (get_str(*other, "id") == get_str(*item, "id")) all += "\n  REC " + other->dump();
                    return all;
                }() << history();
        }
        // The opposite direction: what the registry tracks but the search did not find. With no
        // places, only limbo agrees, so an item that vanished while its record still says "player"
        // or "in_world" is reported here.
        for (const auto& [id, rec] : w.registry().items()) {
            if (at.count(id)) continue;
            std::string wrong = disagreement(rec, {});
            ASSERT_EQ(wrong, "") << id << ": " << wrong << history();
        }
    }
}

// Eight seeds of 400 steps make 3200 checked states. The last seed is larger than a signed 32-bit
// integer can hold, so the upper half of the parameter's unsigned range is used too.
INSTANTIATE_TEST_SUITE_P(Seeds, RegistryProperty, ::testing::Values(1u, 7u, 42u, 1234u, 90210u, 271828u, 31337u, 4000000007u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
}  // namespace tw
