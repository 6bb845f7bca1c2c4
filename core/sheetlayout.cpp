#include "core/sheetlayout.h"

#include "core/match.h"
#include "core/serviceorder.h"

#include <QJsonArray>
#include <QMap>

#include <algorithm>

namespace SheetLayout {

const char *noteMark(const QString &note)
{
    return note == QLatin1String("injury")       ? "伤"
           : note == QLatin1String("suspension") ? "停"
           : note == QLatin1String("referee")    ? "长"
           : note == QLatin1String("positions")  ? "位"
                                                 : "球";
}

const char *cardMark(const QString &card)
{
    return card == QLatin1String("warning") ? "警" : card == QLatin1String("fault") ? "违" : "黑";
}

Grid grid(const MatchResult &r, const MatchResult::GameRallies &g)
{
    const bool doubles = r.A.players.size() >= 2 && r.B.players.size() >= 2;
    const std::vector<ServiceOrder::Rally> order =
        ServiceOrder::of(g.server, g.receiver, g.winners, doubles);
    Grid out;
    out.columns = std::max(kMinColumns, int(order.size()) + 1);
    // The game's start: the first server and receiver, each at 0.
    out.cells.append({0, g.server, QStringLiteral("S")});
    out.cells.append({0, g.receiver, QStringLiteral("R")});
    const Match::Format format = Match::formatFor(r.format);
    const bool recorded = g.servers.size() == 2 * g.winners.size();
    for (int i = 0; i < int(order.size()); ++i) {
        const ServiceOrder::Rally &o = order[size_t(i)];
        const bool aWon = g.winners[i] == u'A';
        // Who served next as the court recorded it (an umpire's correction included); after the
        // game's last rally, the one who served it where that side won it, else by the Laws.
        QString next = o.nextServer;
        if (recorded && i + 1 < int(order.size()))
            next = g.servers.mid(2 * (i + 1), 2);
        else if (recorded && g.servers.at(2 * i) == g.winners.at(i))
            next = g.servers.mid(2 * i, 2);
        out.cells.append({i + 1, next, QString::number(aWon ? o.a : o.b)});
        if (o.a == o.b && (o.a == format.Game_Points - 1 || o.a == format.cap - 1))
            out.boxed.append(i + 1);
    }
    // The cards and notes of one rally share its column, side by side.
    QMap<int, QString> marks;
    for (const MatchResult::Card &c : r.cards)
        if (c.game == g.game)
            marks[std::min(c.a + c.b, out.columns - 1)] += QString::fromUtf8(cardMark(c.card));
    for (const MatchResult::Note &n : r.notes)
        if (n.game == g.game)
            marks[std::min(n.rally, out.columns - 1)] += QString::fromUtf8(noteMark(n.note));
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        out.cells.append({it.key(), QString(), it.value()});
    return out;
}

QJsonObject Grid::toJson() const
{
    QJsonArray cellsJson;
    for (const Cell &c : cells)
        cellsJson.append(QJsonArray{c.column, c.row, c.text});
    QJsonArray boxedJson;
    for (const int b : boxed)
        boxedJson.append(b);
    return {{QStringLiteral("columns"), columns},
            {QStringLiteral("boxed"), boxedJson},
            {QStringLiteral("cells"), cellsJson}};
}

} // namespace SheetLayout
