#include "core/rallyfile.h"

#include "core/durablefile.h"
#include "core/match.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

const char *side(Match::Side s)
{
    return s == Match::Side::A ? "A" : "B";
}

// A whole number in [lo, hi], or -1.
long long whole(const QJsonValue &v, long long lo, long long hi)
{
    if (!v.isDouble())
        return -1;
    const double d = v.toDouble();
    if (d < double(lo) || d > double(hi) || d != double((long long)d))
        return -1;
    return (long long)d;
}

bool sideOf(const QJsonValue &v, Match::Side *s)
{
    if (v == QLatin1String("A") || v == QLatin1String("B")) {
        *s = v == QLatin1String("A") ? Match::Side::A : Match::Side::B;
        return true;
    }
    return false;
}

constexpr long long kDay = 86400;
constexpr long long kLatest = 4102444800000LL; // 2100: no clock gets past it

} // namespace

RallyFile::RallyFile(const QString &configPath)
    : m_path(QFileInfo(configPath).dir().filePath(QStringLiteral("rallies.json")))
{
}

QByteArray RallyFile::image(const Match &match, bool quit)
{
    QJsonArray rallies;
    for (const Match::Rally &r : match.rallies.all())
        rallies.append(QJsonArray{
            r.game, QLatin1String(side(r.winner)), QLatin1String(side(r.server)),
            QLatin1String(r.fromRight ? "R" : "L"), r.seconds, r.serverPlayer, r.receiverPlayer});
    QJsonArray notes;
    for (const Match::Note &n : match.notes)
        notes.append(QJsonArray{n.game, QLatin1String(Match::noteName(n.kind)), n.rally, n.seconds,
                                double(n.at)});
    const QJsonObject o{
        {QStringLiteral("v"), 1},
        {QStringLiteral("quit"), quit},
        {QStringLiteral("game"), match.cur_Game},
        {QStringLiteral("serveA"), match.serveA},
        {QStringLiteral("right"), QJsonArray{match.rightCourt[0], match.rightCourt[1]}},
        {QStringLiteral("started"), double(match.times.started)},
        {QStringLiteral("gameStarted"), double(match.times.gameStarted)},
        {QStringLiteral("rallies"), rallies},
        {QStringLiteral("notes"), notes}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool RallyFile::write(const Match &match, bool quit, QString *error) const
{
    return write(image(match, quit), error);
}

bool RallyFile::write(const QByteArray &bytes, QString *error) const
{
    return DurableFile::save(m_path, bytes, error); // a power cut must find the rallies
}

void RallyFile::restore(Match &match) const
{
    QFile file(m_path);
    if (QFileInfo(m_path).isSymLink() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes)
        return;
    const QJsonObject o = QJsonDocument::fromJson(file.read(kMaxBytes)).object();
    if (whole(o.value(QLatin1String("v")), 1, 1) != 1 ||
        whole(o.value(QLatin1String("game")), 1, Match::kSlots + 1) != match.cur_Game)
        return;
    const QJsonArray list = o.value(QLatin1String("rallies")).toArray();
    if (list.size() > Match::kMaxRallies)
        return;
    std::vector<Match::Rally> rallies;
    std::array<std::array<int, 2>, Match::kSlots + 2> won{};
    for (const QJsonValue &v : list) {
        const QJsonArray a = v.toArray();
        Match::Rally r;
        const long long game = whole(a.at(0), 1, match.cur_Game);
        const long long seconds = whole(a.at(4), 0, kDay);
        const QJsonValue court = a.at(3);
        // The two players (1 or 2) who served and received, where the file has them.
        const long long server = a.size() == 7 ? whole(a.at(5), 1, 2) : 1;
        const long long receiver = a.size() == 7 ? whole(a.at(6), 1, 2) : 1;
        if ((a.size() != 5 && a.size() != 7) || server < 1 || receiver < 1 || game < 1 ||
            seconds < 0 || !sideOf(a.at(1), &r.winner) || !sideOf(a.at(2), &r.server) ||
            (court != QLatin1String("R") && court != QLatin1String("L")) ||
            (!rallies.empty() && game < rallies.back().game))
            return;
        r.game = int(game);
        r.serverPlayer = int(server);
        r.receiverPlayer = int(receiver);
        r.fromRight = court == QLatin1String("R");
        r.seconds = int(seconds);
        rallies.push_back(r);
        ++won[size_t(game)][r.winner == Match::Side::A ? 0 : 1];
    }
    // The same match as config.ini's: each finished game exactly as its rallies add up.
    for (int g = 1; g < match.cur_Game && g <= Match::kSlots; ++g)
        if (won[size_t(g)][0] != match.scores[1][g] || won[size_t(g)][1] != match.scores[2][g])
            return;
    const int a = won[size_t(match.cur_Game)][0];
    const int b = won[size_t(match.cur_Game)][1];
    const bool quit = o.value(QLatin1String("quit")).toBool();
    if (!quit && (a > 0 || b > 0) &&
        (match.matchDecided() || a > match.format.cap || b > match.format.cap ||
         (a == match.format.cap && b == match.format.cap)))
        return;

    std::vector<Match::Note> notes;
    const QJsonArray noteList = o.value(QLatin1String("notes")).toArray();
    for (const QJsonValue &v : noteList) {
        const QJsonArray n = v.toArray();
        Match::Note note;
        const long long game = whole(n.at(0), 1, match.cur_Game);
        int kind = -1;
        for (int k = 0; k <= Match::Note::Positions; ++k)
            if (n.at(1) == QLatin1String(Match::noteName(Match::Note::Kind(k))))
                kind = k;
        const long long rally = whole(n.at(2), 0, Match::kMaxRallies);
        const long long seconds = whole(n.at(3), 0, kDay);
        const long long at = whole(n.at(4), 0, kLatest);
        if (n.size() != 5 || game < 1 || kind < 0 || rally < 0 || seconds < 0 || at < 0 ||
            int(notes.size()) >= Match::kMaxNotes)
            continue;
        if (quit && game == match.cur_Game)
            continue;
        notes.push_back({Match::Note::Kind(kind), int(game), int(rally), int(seconds), at});
    }

    SharedList<Match::Rally> kept;
    for (const Match::Rally &r : rallies)
        if (!quit || r.game < match.cur_Game)
            kept.append(r);
    match.rallies = kept;
    match.notes = notes;
    if (quit || (a == 0 && b == 0))
        return;
    match.S_A = a;
    match.S_B = b;
    match.serveA = o.value(QLatin1String("serveA")).toBool(rallies.back().winner == Match::Side::A);
    const QJsonArray right = o.value(QLatin1String("right")).toArray();
    if (whole(right.at(0), 1, 2) > 0 && whole(right.at(1), 1, 2) > 0)
        match.rightCourt = {int(right.at(0).toInt()), int(right.at(1).toInt())};
    const long long started = whole(o.value(QLatin1String("started")), 0, kLatest);
    const long long gameStarted = whole(o.value(QLatin1String("gameStarted")), 0, kLatest);
    if (match.times.started == 0 && started > 0)
        match.times.started = started;
    if (gameStarted > 0)
        match.times.gameStarted = gameStarted;
}
