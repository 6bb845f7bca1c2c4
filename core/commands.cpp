#include "core/commands.h"

#include <algorithm>

const std::array<CommandInfo, 10> &commandTable()
{
    static const std::array<CommandInfo, 10> table{{
        {Command::APoint, "A+1", "A+1分", 'A', "+1"},
        {Command::ATakeBack, "A-1", "A-1分", 'A', "-1"},
        {Command::BPoint, "B+1", "B+1分", 'B', "+1"},
        {Command::BTakeBack, "B-1", "B-1分", 'B', "-1"},
        {Command::Serve, "serve", "交换发球权", 0, ""},
        {Command::NextGame, "next", "下一局", 0, ""},
        {Command::ChangeEnds, "", "交换场地", 0, ""},
        {Command::Reset, "", "重置", 0, ""},
        {Command::Undo, "undo", "撤销", 0, ""},
        {Command::Redo, "redo", "重做", 0, ""},
    }};
    return table;
}

const CommandInfo &commandInfo(Command command)
{
    return *std::find_if(commandTable().begin(), commandTable().end(),
                         [command](const CommandInfo &i) { return i.command == command; });
}

QString commandText(Command command)
{
    return QString::fromUtf8(commandInfo(command).text);
}

QString commandText(Command command, const QString &nameA, const QString &nameB)
{
    const CommandInfo &i = commandInfo(command);
    const QString &name = i.side == 'A' ? nameA : i.side == 'B' ? nameB : QString();
    return name.isEmpty() ? commandText(command) : name + u' ' + QString::fromUtf8(i.forSide);
}

std::optional<Command> commandFromWire(const QString &name)
{
    for (const CommandInfo &i : commandTable()) {
        if (i.wire[0] != '\0' && name == QLatin1String(i.wire))
            return i.command;
    }
    return std::nullopt;
}
