/*
 * Holds the one table that links each match command to its network name, its text and the side and
 * player it concerns, and answers questions about it. The lookups search that table by command or
 * by wire name, and the texts for menus and confirmations are built from the row found. The tests
 * for cards, positions and notes compare enum values instead, so they rely on the order in which
 * Command is declared.
 */
#include "core/commands.h"

#include <QStringList>

#include <algorithm>

// Built on the first call and shared from then on, so references to its rows stay valid. The 39 is
// part of the type in the header as well. One row too many does not compile, but one too few
// leaves a zeroed row with a null wire pointer, so change the count together with the rows.
const std::array<CommandInfo, 39> &commandTable()
{
    static const std::array<CommandInfo, 39> table{{
        {Command::APoint, "A+1", "A+1分", 'A', "+1", 0},
        {Command::ATakeBack, "A-1", "A-1分", 'A', "-1", 0},
        {Command::BPoint, "B+1", "B+1分", 'B', "+1", 0},
        {Command::BTakeBack, "B-1", "B-1分", 'B', "-1", 0},
        {Command::Serve, "serve", "交换发球权", 0, "", 0},
        {Command::NextGame, "next", "下一局", 0, "", 0},
        {Command::ChangeEnds, "", "交换场地", 0, "", 0},
        {Command::Reset, "", "重置", 0, "", 0},
        {Command::Undo, "undo", "撤销", 0, "", 0},
        {Command::Redo, "redo", "重做", 0, "", 0},
        {Command::WarningA1, "warning:A1", "A1 警告", 'A', "警告", 1},
        {Command::WarningA2, "warning:A2", "A2 警告", 'A', "警告", 2},
        {Command::WarningB1, "warning:B1", "B1 警告", 'B', "警告", 1},
        {Command::WarningB2, "warning:B2", "B2 警告", 'B', "警告", 2},
        {Command::FaultA1, "fault:A1", "A1 违例", 'A', "违例", 1},
        {Command::FaultA2, "fault:A2", "A2 违例", 'A', "违例", 2},
        {Command::FaultB1, "fault:B1", "B1 违例", 'B', "违例", 1},
        {Command::FaultB2, "fault:B2", "B2 违例", 'B', "违例", 2},
        {Command::DisqualifiedA1, "disqualified:A1", "A1 取消比赛资格", 'A', "取消比赛资格", 1},
        {Command::DisqualifiedA2, "disqualified:A2", "A2 取消比赛资格", 'A', "取消比赛资格", 2},
        {Command::DisqualifiedB1, "disqualified:B1", "B1 取消比赛资格", 'B', "取消比赛资格", 1},
        {Command::DisqualifiedB2, "disqualified:B2", "B2 取消比赛资格", 'B', "取消比赛资格", 2},
        {Command::RetiredA, "retired:A", "A方 退赛", 'A', "退赛", 0},
        {Command::RetiredB, "retired:B", "B方 退赛", 'B', "退赛", 0},
        {Command::WalkoverA, "walkover:A", "A方 弃权", 'A', "弃权", 0},
        {Command::WalkoverB, "walkover:B", "B方 弃权", 'B', "弃权", 0},
        {Command::NoMatch, "noMatch", "未赛", 0, "", 0},
        {Command::NoteInjury, "note:injury", "受伤", 0, "", 0},
        {Command::NoteSuspension, "note:suspension", "暂停比赛", 0, "", 0},
        {Command::NoteReferee, "note:referee", "裁判长到场", 0, "", 0},
        {Command::NoteShuttle, "note:shuttle", "换球", 0, "", 0},
        {Command::ServerA1, "server:A1", "A1 发球", 'A', "发球", 1},
        {Command::ServerA2, "server:A2", "A2 发球", 'A', "发球", 2},
        {Command::ServerB1, "server:B1", "B1 发球", 'B', "发球", 1},
        {Command::ServerB2, "server:B2", "B2 发球", 'B', "发球", 2},
        {Command::ReceiverA1, "receiver:A1", "A1 接发球", 'A', "接发球", 1},
        {Command::ReceiverA2, "receiver:A2", "A2 接发球", 'A', "接发球", 2},
        {Command::ReceiverB1, "receiver:B1", "B1 接发球", 'B', "接发球", 1},
        {Command::ReceiverB2, "receiver:B2", "B2 接发球", 'B', "接发球", 2},
    }};
    return table;
}

bool CommandInfo::isCard() const
{
    // A range over the enum: the cards must stay next to each other in Command, and a value
    // inserted between these two counts as a card. isPosition() and isNote() work the same way.
    return command >= Command::WarningA1 && command <= Command::DisqualifiedB2;
}

bool CommandInfo::isPosition() const
{
    return command >= Command::ServerA1 && command <= Command::ReceiverB2;
}

bool CommandInfo::isNote() const
{
    return command >= Command::NoteInjury && command <= Command::NoteShuttle;
}

bool CommandInfo::isEnding() const
{
    // A disqualification is not listed because it counts as a card; asks() covers both groups.
    return command == Command::RetiredA || command == Command::RetiredB ||
           command == Command::WalkoverA || command == Command::WalkoverB ||
           command == Command::NoMatch;
}

const CommandInfo &commandInfo(Command command)
{
    // The result of the search is used without a test for the end, so every Command value must
    // have a row.
    return *std::find_if(commandTable().begin(), commandTable().end(),
                         [command](const CommandInfo &i) { return i.command == command; });
}

QString commandText(Command command)
{
    return QString::fromUtf8(commandInfo(command).text);
}

QString playerName(const QString &sideNames, int player)
{
    // "梁伟铿/王昶" with player 2 gives "王昶". With fewer than two non-empty parts the whole text is
    // returned whichever player is asked for, which is the case in singles.
    const QStringList players = sideNames.split(u'/', Qt::SkipEmptyParts);
    if (players.size() < 2)
        return sideNames.trimmed();
    return players.value(player - 1).trimmed();
}

QString commandText(Command command, const QString &nameA, const QString &nameB)
{
    const CommandInfo &i = commandInfo(command);
    // The conditional yields a temporary, and binding it to a const reference keeps it alive until
    // the function returns. Commands of neither side get an empty name.
    const QString &side = i.side == 'A' ? nameA : i.side == 'B' ? nameB : QString();
    const QString name = i.player != 0 ? playerName(side, i.player) : side;
    // RetiredA with "石宇奇" on side A gives "石宇奇 退赛"; when no name is found the table's own text
    // stands in, here "A方 退赛".
    return name.isEmpty() ? commandText(command) : name + u' ' + QString::fromUtf8(i.forSide);
}

QString commandQuestion(Command command, const QString &nameA, const QString &nameB)
{
    // NoMatch belongs to no side, so it has a sentence of its own instead of one built around a
    // name.
    if (command == Command::NoMatch)
        return QStringLiteral("确认 本场未赛？");
    return QStringLiteral("确认 %1？").arg(commandText(command, nameA, nameB));
}

std::optional<Command> commandFromWire(const QString &name)
{
    for (const CommandInfo &i : commandTable()) {
        // Rows with an empty wire name are skipped; without this test an empty name from a phone
        // would match ChangeEnds, the first such row. The comparison is case-sensitive.
        if (i.wire[0] != '\0' && name == QLatin1String(i.wire))
            return i.command;
    }
    return std::nullopt;
}
