/*
 * Reads a command's side, card, note or ending out of its place in the command table, and decides
 * whether the match takes a command now. Match::allows answers yes or no from the score, the phase
 * and the caps on cards and notes. Match::refusal picks a reason word from the same state, without
 * asking allows first.
 */
#include "core/matchcommands.h"

namespace MatchCommands {

Match::Side side(const CommandInfo &info)
{
    return info.side == 'B' ? Match::Side::B : Match::Side::A;
}

Match::Card::Kind cardKind(Command command)
{
    // Holds only for card commands: offsets 0 to 3 from WarningA1 give kind 0, and offset 6 gives
    // 6 / 4 = 1. Reordering the commands or the kinds breaks it.
    return Match::Card::Kind((int(command) - int(Command::WarningA1)) / 4);
}

Match::Note::Kind noteKind(Command command)
{
    return Match::Note::Kind(int(command) - int(Command::NoteInjury));
}

Match::Ending ending(Command command)
{
    switch (command) {
    case Command::RetiredA:
    case Command::RetiredB:
        return Match::Ending::Retired;
    case Command::WalkoverA:
    case Command::WalkoverB:
        return Match::Ending::Walkover;
    case Command::NoMatch:
        return Match::Ending::NoMatch;
    default:
        return Match::Ending::None;
    }
}

bool isServer(Command command)
{
    return command >= Command::ServerA1 && command <= Command::ServerB2;
}

} // namespace MatchCommands

const char *Match::refusal(Command command) const
{
    // Tested first, so a decided match gives this reason whatever the command.
    if (matchDecided())
        return "matchOver";
    if (command == Command::NextGame)
        return "gameNotOver";
    if (command == Command::WalkoverA || command == Command::WalkoverB ||
        command == Command::NoMatch)
        return "started";
    if (phase() == Phase::GameOver &&
        (command == Command::APoint || command == Command::BPoint || command == Command::Serve))
        return "gameOver";
    return "nothing";
}

bool Match::allows(Command command) const
{
    switch (command) {
    case Command::APoint:
    case Command::BPoint:
    case Command::Serve:
        return !PlayStopped();
    case Command::ATakeBack:
        return S_A > 0;
    case Command::BTakeBack:
        return S_B > 0;
    case Command::NextGame:
        return gameComplete() && cur_Game >= 1 && cur_Game <= kSlots;
    case Command::ChangeEnds:
    case Command::Reset:
    case Command::Undo:
    case Command::Redo:
        return true;
    default:
        break;
    }
    // The commands answered in the switch never get here, so a take-back or undo still works once
    // the match is decided.
    if (matchDecided())
        return false;
    const CommandInfo &info = commandInfo(command);
    const Side side = MatchCommands::side(info);
    if (info.isNote())
        return int(notes.size()) < kMaxNotes;
    if (info.isPosition())
        return MatchCommands::isServer(command) ? canPlaceServer(side, info.player)
                                                : canPlaceReceiver(side, info.player);
    if (info.isCard())
        return int(cards.size()) < kMaxCards;
    // A retirement is allowed until the match is decided, the other endings only before it has
    // started.
    return MatchCommands::ending(command) == Ending::Retired || !started();
}
