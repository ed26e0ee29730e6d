#include "combat/combat_manager.hpp"

#include "combat/resolver.hpp"
#include "shell/game_services.hpp"

// A stub with the public names only, so the timed effects can be built against it; the fight fills it in.

namespace tw {

CombatManager::CombatManager(GameServices& services) : services_(services) {}

CombatResolver& CombatManager::resolver() { return *services_.resolver(); }
void CombatManager::set_defender(const RecordPtr& mob) { target = mob; }
bool CombatManager::initiate_combat(const Entity&, const RecordPtr&, bool, std::optional<int64_t>, bool) { return false; }
void CombatManager::engage(const RecordPtr&, bool, bool) {}
void CombatManager::disengage(const RecordPtr&) {}
void CombatManager::add_ally(const RecordPtr&) {}
bool CombatManager::set_attack_target(const RecordPtr&) { return false; }
void CombatManager::end_combat() {
    in_combat = false;
    attacker = nullptr;
    combatants.clear();
    target = nullptr;
    allies.clear();
}
void CombatManager::on_tick(int64_t) {}
void CombatManager::update(int64_t) {}
bool CombatManager::process_auto_attack(std::string_view, double, const RecordPtr&, double, bool, bool) { return false; }
bool CombatManager::process_mob_attack(const RecordPtr&, std::string_view, double, double, bool) { return false; }
bool CombatManager::process_player_opportunity_attack(const RecordPtr&) { return false; }
bool CombatManager::player_use_skill_immediate(Skill&, const Entity&) { return false; }
double CombatManager::get_mob_chase_speed(const Json&) const { return 2.0; }
int64_t CombatManager::get_mob_engagement_distance(const Json&) const { return 5; }
CombatGround CombatManager::combat_ground() const { return {}; }
int64_t CombatManager::calculate_range(const Entity&, const Entity&) const { return UNREACHABLE_RANGE; }
bool CombatManager::is_in_range(const Entity&, const Entity&, int64_t) const { return false; }
int64_t CombatManager::get_equipped_weapon_range(const Entity&, std::optional<std::string_view>) const { return 1; }
std::vector<Entity> CombatManager::gather_aoe_targets(const Entity&, const Entity&, const Json&) const { return {}; }
std::optional<SkillMoveResult> CombatManager::apply_skill_movement(const Entity&, const Entity&, std::string_view,
                                                                   int64_t, bool) {
    return std::nullopt;
}
bool CombatManager::check_combat_end() { return !in_combat; }
void CombatManager::handle_mob_defeat(const RecordPtr&) {}
void CombatManager::handle_mob_death_offcombat(const RecordPtr&) {}
void CombatManager::handle_player_defeat() {}
void CombatManager::award_xp_for_mob(int64_t, const Entity&, const RecordPtr&) {}
void CombatManager::end_combat_by_lost_sight(const RecordPtr&) {}
void CombatManager::mob_flees_combat(const RecordPtr&) {}

}  // namespace tw
