#pragma once

#include "core/commands.h"
#include "core/match.h"

// What the command table's kinds, sides and players name in the match: the one reading of the
// table for the session that runs the commands and the match that allows them.
namespace MatchCommands {

Match::Side side(const CommandInfo &info);
// The cards stand in the table as three kinds of four players, in order; the notes in the order
// of their kinds.
Match::Card::Kind cardKind(Command command);
Match::Note::Kind noteKind(Command command);
// None for a command that is no ending.
Match::Ending ending(Command command);
bool isServer(Command command); // of the positions: who serves, not who receives

} // namespace MatchCommands
