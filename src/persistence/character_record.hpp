#pragma once
// The character record: a plain-text sheet of the character as it stands, for reading in any text editor
// and for sharing: who it is (name, race, class, level, play time), its stats and resistances, worn gear
// with its bonuses, the pack, skills with proficiency, the journal's kills and contracts, the cause of
// its last death, and the last 40 lines of the message log (colour tags removed). Pure text: it reads
// the game through the services facade and writes nothing (saving it beside the character's saves is
// the save store's part).
#include <string>

namespace tw {

class GameServices;

inline constexpr int RECORD_LOG_LINES = 40;

std::string character_record_text(GameServices& services);

}  // namespace tw
