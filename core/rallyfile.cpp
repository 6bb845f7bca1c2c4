/*
 * Turns a match into the JSON of rallies.json and back, and carries a copy of config.ini's SYS
 * section so that a newer save can be recovered from it. At the start, rollForward() comes first,
 * so that the match is read from a config.ini already brought level. restore() then checks the
 * rallies against that match and puts the game in play back, and keepAside() moves a file that was
 * not used out of the way. Everything read is range-checked before it reaches the match or the
 * settings.
 */
#include "core/rallyfile.h"

#include "core/durablefile.h"
#include "core/match.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <climits>

namespace {

const char *side(Match::Side s)
{
    return s == Match::Side::A ? "A" : "B";
}

// A whole number in [lo, hi], or -1.
long long whole(const QJsonValue &v, long long lo, long long hi)
{
    // A missing key or an array index past the end gives an undefined value, which is no double,
    // so absent fields fail here like malformed ones.
    if (!v.isDouble())
        return -1;
    const double d = v.toDouble();
    // The range is tested before the cast, which would be undefined for a double too large for
    // long long. With 0 to 10, 7 passes, while 7.5 and 11 give -1; callers keep lo at 0 or above
    // so that -1 stays distinct.
    if (d < double(lo) || d > double(hi) || d != double((long long)d))
        return -1;
    return (long long)d;
}

// Reads back what side() wrote; on anything else it returns false and leaves *s as it was.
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

// The key stands in config.ini's SYS section and so also in the copy inside rallies.json;
// rollForward() compares the two numbers to tell which file is newer.
const QString RallyFile::kSaveKey = QStringLiteral("Match_Save");

// Only builds the bytes, without touching the disk, so they can be handed to a writer while the
// match goes on changing. The caller must have put the save number into the ini entries first:
// rollForward() refuses a section whose own number differs from `save`.
QByteArray RallyFile::image(const Match &match, bool quit, int save, const ConfigIni::Entries &ini)
{
    // Rallies are stored by position, not by key: restore() reads the same seven places in this
    // order, so a change here needs the same change there.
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
    QJsonObject out = o;
    // Counted exactly as rollForward() counts it, two extra for each entry, so a section written
    // here never exceeds the limit applied there.
    qsizetype chars = 0;
    for (const auto &[key, value] : ini)
        chars += key.size() + value.size() + 2;
    // Too large a section is left out together with its number. The file then still restores the
    // rallies but offers nothing to roll forward.
    if (save > 0 && chars <= kMaxIniChars) {
        QJsonArray section;
        for (const auto &[key, value] : ini)
            section.append(QJsonArray{key, value});
        out.insert(QStringLiteral("save"), save);
        out.insert(QStringLiteral("ini"), section);
    }
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

bool RallyFile::write(const QByteArray &bytes, QString *error) const
{
    return DurableFile::save(m_path, bytes, error); // a power cut must find the rallies
}

namespace {

// The file as it stands, or why it cannot be read: never a link, a pipe or a device, which could
// hang the start or bring in another file's bytes.
QJsonObject readFile(const QString &path, QString *reason)
{
    // Three outcomes: no file gives an empty object and no reason, an unusable one gives an empty
    // object with a reason, and a good one is never empty since it holds "v". A dangling link does
    // not count as existing, hence the separate test for links.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    if (info.isSymLink() || !info.isFile()) {
        *reason = QStringLiteral("不是普通文件");
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return {};
    }
    if (file.size() > RallyFile::kMaxBytes) {
        *reason = QStringLiteral("文件过大");
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(RallyFile::kMaxBytes), &error);
    if (!doc.isObject() || whole(doc.object().value(QLatin1String("v")), 1, 1) != 1) {
        *reason = QStringLiteral("无法读取");
        return {};
    }
    return doc.object();
}

// One key line of an INI section: nothing that would read back as another line or section.
bool iniLine(const QString &key, const QString &value)
{
    auto clean = [](const QString &t) {
        return !t.contains(u'\n') && !t.contains(u'\r') && !t.contains(QChar(0));
    };
    // An equals sign is refused in the key only, because the line splits at the first one; a value
    // may hold it.
    return !key.trimmed().isEmpty() && !key.contains(u'=') && !key.startsWith(u'[') &&
           !key.startsWith(u';') && clean(key) && clean(value);
}

} // namespace

// All or nothing: the entries are gathered and checked first, and the settings change only once
// every one has passed. The change is in memory; the caller writes config.ini when this returns
// true.
bool RallyFile::rollForward(ConfigIni &ini) const
{
    QString reason;
    const QJsonObject o = readFile(m_path, &reason);
    // An unreadable or missing file, or one without a save, gives -1 here, so the next test ends
    // the matter. The reason is dropped because restore() reads the file again and reports it.
    const long long save = whole(o.value(QLatin1String("save")), 1, INT_MAX);
    // Only a strictly newer save is taken: with 41 in config.ini and 42 here the section replaces
    // it, with 42 in both nothing happens.
    if (save <= ini.readInteger(QStringLiteral("SYS"), kSaveKey, 0))
        return false;
    const QJsonArray section = o.value(QLatin1String("ini")).toArray();
    ConfigIni::Entries entries;
    qsizetype chars = 0;
    for (const QJsonValue &v : section) {
        const QJsonArray pair = v.toArray();
        const QString key = pair.at(0).toString();
        const QString value = pair.at(1).toString();
        chars += key.size() + value.size() + 2;
        if (pair.size() != 2 || !pair.at(0).isString() || !pair.at(1).isString() ||
            !iniLine(key, value) || chars > kMaxIniChars)
            return false;
        entries.append({key, value});
    }
    // The number travels with the section: a section without it is not the save it claims.
    const bool numbered = std::any_of(entries.cbegin(), entries.cend(), [&](const auto &e) {
        return e.first.compare(kSaveKey, Qt::CaseInsensitive) == 0 &&
               e.second == QString::number(save);
    });
    if (!numbered)
        return false;
    ini.replaceEntries(QStringLiteral("SYS"), entries);
    return true;
}

// Returns the bare new name, or an empty string when nothing was moved; the caller then must not
// write a new rallies.json over the old one.
QString RallyFile::keepAside(qint64 now) const
{
    const QFileInfo info(m_path);
    if (info.isSymLink() || !info.isFile())
        return {};
    const QString stamp =
        QDateTime::fromMSecsSinceEpoch(now).toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The first try has no suffix, later ones add -1 to -99, so two files set aside within one
    // second both survive.
    for (int n = 0; n < 100; ++n) {
        const QString name = QStringLiteral("rallies-%1%2.unused.json")
                                 .arg(stamp, n ? QStringLiteral("-%1").arg(n) : QString());
        const QString aside = info.dir().filePath(name);
        if (!QFileInfo::exists(aside) && QFile::rename(m_path, aside))
            return name;
    }
    return {};
}

// The match must already hold config.ini's scores, game number and format, since the file is
// judged against them. Even an Unused verdict may change the match: the rallies of finished games
// that add up are kept.
RallyFile::Verdict RallyFile::restore(Match &match) const
{
    Verdict verdict;
    const QJsonObject o = readFile(m_path, &verdict.reason);
    if (!verdict.reason.isEmpty()) {
        verdict.what = Restored::Unused;
        return verdict;
    }
    if (o.isEmpty())
        return verdict;
    auto unused = [&verdict](const QString &why) {
        verdict.what = Restored::Unused;
        verdict.reason = why;
        return verdict;
    };
    const long long fileGame = whole(o.value(QLatin1String("game")), 1, Match::kSlots + 1);
    const QJsonArray list = o.value(QLatin1String("rallies")).toArray();
    if (fileGame < 1 || list.size() > Match::kMaxRallies)
        return unused(QStringLiteral("无法读取"));
    // The larger of the two game numbers, so that a file one game ahead or behind is still parsed
    // and its finished games can be salvaged below.
    const int lastGame = int(std::max<long long>(fileGame, match.cur_Game));
    std::vector<Match::Rally> rallies;
    // Points counted per game for A and B, indexed by the game number itself: slot 0 stays empty
    // and kSlots + 1 still fits.
    std::array<std::array<int, 2>, Match::kSlots + 2> won{};
    for (const QJsonValue &v : list) {
        const QJsonArray a = v.toArray();
        Match::Rally r;
        const long long game = whole(a.at(0), 1, lastGame);
        const long long seconds = whole(a.at(4), 0, kDay);
        const QJsonValue court = a.at(3);
        // The two players (1 or 2) who served and received, where the file has them.
        const long long server = a.size() == 7 ? whole(a.at(5), 1, 2) : 1;
        const long long receiver = a.size() == 7 ? whole(a.at(6), 1, 2) : 1;
        // One bad rally rejects the whole file, since the scores are counted from the rallies.
        // Game numbers may repeat or rise but never fall, which later lets the last rally stand
        // for the game in play.
        if ((a.size() != 5 && a.size() != 7) || server < 1 || receiver < 1 || game < 1 ||
            seconds < 0 || !sideOf(a.at(1), &r.winner) || !sideOf(a.at(2), &r.server) ||
            (court != QLatin1String("R") && court != QLatin1String("L")) ||
            (!rallies.empty() && game < rallies.back().game))
            return unused(QStringLiteral("无法读取"));
        r.game = int(game);
        r.serverPlayer = int(server);
        r.receiverPlayer = int(receiver);
        r.fromRight = court == QLatin1String("R");
        r.seconds = int(seconds);
        rallies.push_back(r);
        ++won[size_t(game)][r.winner == Match::Side::A ? 0 : 1];
    }
    // The same match as config.ini's: each finished game exactly as its rallies add up.
    auto addsUp = [&](int g) {
        // With 21 rallies won by A and 15 by B in game 1, only a config.ini score of 21 : 15
        // agrees.
        return won[size_t(g)][0] == match.scores[1][g] && won[size_t(g)][1] == match.scores[2][g];
    };
    // A finished game with no rallies at all has lost its record before (a file not used): the
    // sheet goes without them, the rest still counts.
    auto unrecorded = [&](int g) { return won[size_t(g)][0] == 0 && won[size_t(g)][1] == 0; };
    bool agrees = fileGame == match.cur_Game;
    for (int g = 1; g < match.cur_Game && g <= Match::kSlots; ++g)
        agrees = agrees && (addsUp(g) || unrecorded(g));
    const int a = won[size_t(match.cur_Game)][0];
    const int b = won[size_t(match.cur_Game)][1];
    const bool quit = o.value(QLatin1String("quit")).toBool();
    // The points of the game in play must be possible in an undecided match. With a cap of 30, for
    // example, 30 : 29 passes but 31 : 29 and 30 : 30 do not. After a quit these points are
    // dropped anyway, so they are not tested.
    if (agrees && !quit && (a > 0 || b > 0) &&
        (match.matchDecided() || a > match.format.cap || b > match.format.cap ||
         (a == match.format.cap && b == match.format.cap)))
        agrees = false;
    if (!agrees) {
        // The finished games that do add up keep their rallies for the sheet; nothing else.
        SharedList<Match::Rally> kept;
        // Finished in both files, as a game still running in either has no final score to compare.
        for (const Match::Rally &r : rallies)
            if (r.game < match.cur_Game && r.game < fileGame && addsUp(r.game))
                kept.append(r);
        match.rallies = kept;
        return unused(QStringLiteral("与 config.ini 的比分不符"));
    }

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
        // Unlike a bad rally, a bad note is skipped and the rest are kept, since no score depends
        // on notes.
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
    verdict.what = Restored::Used;
    // Nothing to bring back for the game in play: its score, serve and courts stay as config.ini
    // gave them.
    if (quit || (a == 0 && b == 0))
        return verdict;
    match.S_A = a;
    match.S_B = b;
    // Without a stored flag the winner of the last rally serves. The list cannot be empty here
    // because a or b is above 0.
    match.serveA = o.value(QLatin1String("serveA")).toBool(rallies.back().winner == Match::Side::A);
    const QJsonArray right = o.value(QLatin1String("right")).toArray();
    // Both sides' courts are taken or neither, so a damaged pair never mixes with config.ini's.
    if (whole(right.at(0), 1, 2) > 0 && whole(right.at(1), 1, 2) > 0)
        match.rightCourt = {int(right.at(0).toInt()), int(right.at(1).toInt())};
    const long long started = whole(o.value(QLatin1String("started")), 0, kLatest);
    const long long gameStarted = whole(o.value(QLatin1String("gameStarted")), 0, kLatest);
    // The match start only fills a gap, while the game start below replaces what the match had.
    if (match.times.started == 0 && started > 0)
        match.times.started = started;
    if (gameStarted > 0)
        match.times.gameStarted = gameStarted;
    return verdict;
}
