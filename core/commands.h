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
    Redo
};

struct CommandInfo
{
    Command command;
    const char *wire;    // ASCII; empty: not on the network
    const char *text;    // UTF-8
    char side;           // 'A' or 'B': a side's point; 0 for the rest
    const char *forSide; // what it does to that side, after its player's name: "+1"
};

const std::array<CommandInfo, 10> &commandTable();
const CommandInfo &commandInfo(Command command);
QString commandText(Command command);
// With a side's player named where the command is that side's: "石宇奇 +1".
QString commandText(Command command, const QString &nameA, const QString &nameB);
// The command a phone names, if a phone may give it.
std::optional<Command> commandFromWire(const QString &name);
