#include "core/commands.h"

#include <algorithm>

const std::array<CommandInfo, 10> &commandTable()
{
    static const std::array<CommandInfo, 10> table{{
        {Command::APoint, "A+1", "A+1分"},
        {Command::ATakeBack, "A-1", "A-1分"},
        {Command::BPoint, "B+1", "B+1分"},
        {Command::BTakeBack, "B-1", "B-1分"},
        {Command::Serve, "serve", "交换发球权"},
        {Command::NextGame, "next", "下一局"},
        {Command::ChangeEnds, "", "交换场地"},
        {Command::Reset, "", "重置"},
        {Command::Undo, "undo", "撤销"},
        {Command::Redo, "redo", "重做"},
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

std::optional<Command> commandFromWire(const QString &name)
{
    for (const CommandInfo &i : commandTable()) {
        if (i.wire[0] != '\0' && name == QLatin1String(i.wire))
            return i.command;
    }
    return std::nullopt;
}
