#pragma once

class ConfigIni;
class Match;

// The match's keys in config.ini's [SYS], beside the settings: the games finished, their times,
// the ending and the cards. The rallies have a file of their own (rallyfile.h).
namespace MatchFile {

// A saved game number outside 1 .. max_Game + 1 is brought inside it.
void loadCurrentGame(Match &match, const ConfigIni &ini);
// The match keys; the match's format too, once a 15-point match has been played (Match_Points
// absent means 21, so a file that never saw 15 points is written as it always was).
void save(const Match &match, ConfigIni &ini);
// Everything but cur_Game, which comes with the settings, and with them the format the match
// was started in. Negative points read as 0; points in play that no rally can reach are
// brought back into a game that can go on.
void load(Match &match, const ConfigIni &ini);
// The two time-out flags a reset writes; nothing reads them.
void clearPauseFlags(ConfigIni &ini);

} // namespace MatchFile
