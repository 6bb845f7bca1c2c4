#pragma once

#include <QString>

class ConfigIni;

// Every setting the operator edits, as one value: what the settings dialog shows and hands back,
// what the board applies. Each key of config.ini is spelled once, in the table of
// boardsettings.cpp, with its board default and, where another reader wants a different one, that
// default beside it. Colours are 32-bit ARGB values held as signed integers, as the file stores
// them.
struct BoardSettings
{
    // The three readers of the same keys; a key missing from the file reads as the reader's
    // default.
    enum class Reader { Board, Dialog, Countdown };

    // The defaults live in the table; read() of an empty image gives them.
    bool fqqat1 = true; // side 1 serves first in game 1
    QString name1, name2, Term1, Term2, MatchName;
    int mode{}; // the dialog's match format index; the board always plays best of three
    int Color{}, Color_Font{}, Color_B_J{}, Color_Win{}, Color_fqq{}, Color_Line{}, Color_L{},
        Color_Score{}, Color_BJ{}, Color_Person{}, Color_Term{};
    int PauseSeconds{}, RestSeconds{}; // countdown lengths in seconds
    int Size_person{}, Size_BJ{}, Size_Score{}, Size_Bottom{}, Size_Term{}, Size_T{}, Size_Timer{};
    int percent1{}, percent2{}, percent3{}, percent4{}; // height shares of the four board rows
    int Points{};      // points that win a game in the next match: 15, or anything else for 21
    int RemotePort{};  // the local-network feed and remote: 0 off, else a TCP port
    int BoardScreen{}; // the board's screen: 0 chosen by the program, else 1, 2, … in Qt's order
    // The hall's message broker: this court's name on it, and where it is (no host: off). The
    // password lives in a file of its own beside config.ini, never in it.
    QString Court, BrokerHost, BrokerUser;
    int BrokerPort{};
    // A presenter clicker's or a keypad's keys for A+1, B+1 and 撤销, as Qt names a key
    // ("PgDown", "Media Next"); empty: off.
    QString ClickerA, ClickerB, ClickerUndo;

    static BoardSettings read(const ConfigIni &ini, Reader reader = Reader::Board);
    // Writes every key, in the order the settings dialog has always written them; no flush.
    void write(ConfigIni &ini) const;
};

// The settings a match from the desk replaces: who plays, for whom, in what, to how many points.
// Undoing the desk's match puts these back and nothing else the operator set since.
struct MatchNames
{
    QString name1, name2, Term1, Term2, MatchName;
    int Points = 21;

    static MatchNames of(const BoardSettings &values);
    void applyTo(BoardSettings &values) const;
};
