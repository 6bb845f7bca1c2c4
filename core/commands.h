#pragma once

#include <QString>

#include <array>
#include <optional>

// Every command that changes the match, once: its name on the local network (empty where a
// phone may not give it) and its text, which the menu shows and the undo notice names. Keys,
// menu, phone and undo history all go through this table, so a command is known to all of them
// or to none.
enum class Command {
    APoint,
    ATakeBack,
    BPoint,
    BTakeBack,
    Serve,
    NextGame,
    ChangeEnds,
    Reset,
    Undo,
    Redo,
    // The umpire's cards, to player 1 or 2 of a side, and the endings other than on points.
    WarningA1,
    WarningA2,
    WarningB1,
    WarningB2,
    FaultA1,
    FaultA2,
    FaultB1,
    FaultB2,
    DisqualifiedA1,
    DisqualifiedA2,
    DisqualifiedB1,
    DisqualifiedB2,
    RetiredA,
    RetiredB,
    WalkoverA,
    WalkoverB,
    NoMatch,
    // The umpire's notes beside the rallies.
    NoteInjury,
    NoteSuspension,
    NoteReferee,
    NoteShuttle,
    // Doubles: the positions as the umpire sees them on court (who serves, who receives now).
    ServerA1,
    ServerA2,
    ServerB1,
    ServerB2,
    ReceiverA1,
    ReceiverA2,
    ReceiverB1,
    ReceiverB2
};

struct CommandInfo
{
    Command command;
    const char *wire;    // ASCII; empty: not on the network
    const char *text;    // UTF-8
    char side;           // 'A' or 'B': a side's point, card or ending; 0 for the rest
    const char *forSide; // what it does to that side, after its player's name: "+1"
    int player;          // 1 or 2: a card to that player of the side; 0 for the whole side
    // What the operator confirms first: 确认 石宇奇 退赛？
    bool asks() const { return isCard() || isEnding(); }
    bool isEnding() const;
    bool isCard() const;
    bool isNote() const;
    bool isPosition() const;
};

const std::array<CommandInfo, 39> &commandTable();
const CommandInfo &commandInfo(Command command);
QString commandText(Command command);
// With a side's player named where the command is that side's: "石宇奇 +1", and the one player
// a card is for in doubles: "王昶 警告".
QString commandText(Command command, const QString &nameA, const QString &nameB);
// The question asked before a card or an ending: "确认 石宇奇 退赛？".
QString commandQuestion(Command command, const QString &nameA, const QString &nameB);
// One player of a side as the settings write it ("梁伟铿/王昶"): the whole name in singles.
QString playerName(const QString &sideNames, int player);
// The command a phone names, if a phone may give it.
std::optional<Command> commandFromWire(const QString &name);
