#include "skills/timed_effects_manager.hpp"

#include "shell/game_services.hpp"

// A stub with the public names only, so the fight can be built against it; the timed effects fill it in.

namespace tw {

TimedEffectsManager::TimedEffectsManager(GameServices& services) : services_(services) {}
void TimedEffectsManager::on_tick(int64_t) {}
int64_t TimedEffectsManager::absorb_damage(const Entity&, int64_t incoming) { return incoming; }
bool TimedEffectsManager::break_invisibility(const Entity&) { return false; }
bool TimedEffectsManager::break_control(const Entity&, int64_t) { return false; }

}  // namespace tw
