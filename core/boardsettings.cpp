/*
 * Carries the operator's settings between a ConfigIni image and a BoardSettings value. One table
 * ties each key's name to a member and its default; read() and write() both walk it, so a new
 * setting needs a row there and no change to either loop. The type of the member pointer in a row
 * picks the ini call. Only the image in memory changes here; the caller saves it. MatchNames takes
 * the part of a BoardSettings that belongs to one match out, and later puts it back.
 */
#include "core/boardsettings.h"

#include "core/configini.h"

#include <variant>

namespace {

const QString SYS = QStringLiteral("SYS");

using Field = std::variant<bool BoardSettings::*, int BoardSettings::*, QString BoardSettings::*>;
using Default = std::variant<bool, int, QString>;

// field and board must hold matching types: read() fetches the default by the field's type, and a
// row that pairs an int member with a string default compiles but throws std::bad_variant_access
// when read.
struct Key
{
    const char *name;
    Field field;
    Default board;
    // Where the dialog or the countdown reads another default; empty: the board's.
    std::variant<std::monostate, int> dialog = {};
    // Both overrides can hold only an int, so they belong on int rows alone; on a bool or string
    // row the std::get in read() would fail.
    std::variant<std::monostate, int> countdown = {};
};

using S = BoardSettings;

// One row per key, in the order OK writes them.
const Key kKeys[] = {
    {"fqqat1", &S::fqqat1, true},
    {"name1", &S::name1, QStringLiteral("选手1")},
    {"name2", &S::name2, QStringLiteral("选手2")},
    {"Term1", &S::Term1, QStringLiteral("参赛队1")},
    {"Term2", &S::Term2, QStringLiteral("参赛队2")},
    {"MatchName", &S::MatchName, QStringLiteral("比赛名称")},
    {"mode", &S::mode, 1},
    {"Color", &S::Color, -1},
    {"Color_Font", &S::Color_Font, -16777216},
    // The dialog's pickers offer other colours than the board draws until OK is pressed once:
    // sky blue, green and white on the board; aqua, yellow-green and aqua in the dialog.
    {"Color_B_J", &S::Color_B_J, -7876885, -16711681},
    {"Color_Win", &S::Color_Win, -16744448, -6632142},
    {"Color_fqq", &S::Color_fqq, -256},
    {"Color_Line", &S::Color_Line, -16711681},
    {"Color_L", &S::Color_L, -1, -16711681},
    {"Color_Score", &S::Color_Score, -16777216},
    {"Color_BJ", &S::Color_BJ, -16777216},
    {"Color_Person", &S::Color_Person, -16777216},
    {"Color_Term", &S::Color_Term, -16777216},
    {"PauseSeconds", &S::PauseSeconds, 60},
    {"RestSeconds", &S::RestSeconds, 120},
    {"Size_person", &S::Size_person, 50},
    {"Size_BJ", &S::Size_BJ, 50},
    // The countdown's letter uses this size, and has always defaulted to 80 there.
    {"Size_Score", &S::Size_Score, 100, {}, 80},
    {"Size_Bottom", &S::Size_Bottom, 16},
    {"Size_Term", &S::Size_Term, 45},
    {"Size_T", &S::Size_T, 50},
    {"Size_Timer", &S::Size_Timer, 80},
    {"percent1", &S::percent1, 15},
    {"percent2", &S::percent2, 15},
    {"percent3", &S::percent3, 55},
    {"percent4", &S::percent4, 15},
    // Added after every older key, so a file confirmed before keeps its order.
    {"Points", &S::Points, 21},
    {"RemotePort", &S::RemotePort, 0},
    {"BoardScreen", &S::BoardScreen, 0},
    {"Court", &S::Court, QString()},
    {"BrokerHost", &S::BrokerHost, QString()},
    {"BrokerPort", &S::BrokerPort, 1883},
    {"BrokerUser", &S::BrokerUser, QString()},
    {"ClickerA", &S::ClickerA, QString()},
    {"ClickerB", &S::ClickerB, QString()},
    {"ClickerUndo", &S::ClickerUndo, QString()},
};

// Size_Score gives 80 to Countdown and 100 to the other two readers; Color_Win gives -6632142 to
// Dialog and -16744448 elsewhere.
Default defaultFor(const Key &key, BoardSettings::Reader reader)
{
    if (reader == BoardSettings::Reader::Dialog && std::holds_alternative<int>(key.dialog))
        return std::get<int>(key.dialog);
    if (reader == BoardSettings::Reader::Countdown && std::holds_alternative<int>(key.countdown))
        return std::get<int>(key.countdown);
    return key.board;
}

} // namespace

BoardSettings BoardSettings::read(const ConfigIni &ini, Reader reader)
{
    // Each member with a row is overwritten below, so the initialisers in the struct do not
    // survive.
    BoardSettings s;
    for (const Key &key : kKeys) {
        const QString name = QLatin1String(key.name);
        const Default def = defaultFor(key, reader);
        // get_if returns a pointer to the stored member pointer, hence the double step s.*(*b). A
        // bool or int whose text is no number falls back to def, while a string key that is
        // present but empty reads as empty.
        if (auto *b = std::get_if<bool S::*>(&key.field))
            s.*(*b) = ini.readBool(SYS, name, std::get<bool>(def));
        else if (auto *i = std::get_if<int S::*>(&key.field))
            s.*(*i) = ini.readInteger(SYS, name, std::get<int>(def));
        else
            s.*std::get<QString S::*>(key.field) =
                ini.readString(SYS, name, std::get<QString>(def));
    }
    return s;
}

void BoardSettings::write(ConfigIni &ini) const
{
    // Values equal to their default are written too. Once that is done the three readers agree,
    // since their separate defaults count only for a missing or unreadable key.
    for (const Key &key : kKeys) {
        const QString name = QLatin1String(key.name);
        if (auto *b = std::get_if<bool S::*>(&key.field))
            ini.writeBool(SYS, name, this->*(*b));
        else if (auto *i = std::get_if<int S::*>(&key.field))
            ini.writeInteger(SYS, name, this->*(*i));
        else
            ini.writeString(SYS, name, this->*std::get<QString S::*>(key.field));
    }
}

MatchNames MatchNames::of(const BoardSettings &v)
{
    // Filled by position, so the order must follow the member declarations; swapping two of the
    // strings would still compile.
    return {v.name1, v.name2, v.Term1, v.Term2, v.MatchName, v.Points};
}

// Touches these six members only; colours, sizes and the rest of v stay as they are.
void MatchNames::applyTo(BoardSettings &v) const
{
    v.name1 = name1;
    v.name2 = name2;
    v.Term1 = Term1;
    v.Term2 = Term2;
    v.MatchName = MatchName;
    v.Points = Points;
}
