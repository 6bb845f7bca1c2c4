/*
 * Turns the bytes of a match assignment into a checked Assignment, and an Assignment into names, a
 * line of text or JSON. parse is the gate: it stops at the first rule broken, so a value it
 * returns has met them all. The helpers at the top hold the rules for one sequence number, id,
 * text or side, and refusal and seqOf share them, so a reply can still name bytes that parse
 * turned down. Only the compiled id pattern lasts between calls: the caller must supply the last
 * answered number and the clock.
 */
#include "core/assignment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace {

// JSON numbers are doubles: integers are exact up to 2^53.
constexpr double kMaxSeq = 9007199254740992.0;

const QRegularExpression &idChars()
{
    // Compiled on the first call and shared by parse and refusal, so an id that is echoed met the
    // same pattern as one that is accepted.
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z0-9._-]{1,%1}$").arg(Assignment::kMaxId));
    return re;
}

// 0 stands for "no usable number", which works because valid ones start at 1: 7 gives 7, while
// 7.5, 0, "7" and a missing key all give 0.
qint64 seqIn(const QJsonValue &seq)
{
    const double s = seq.toDouble(-1);
    if (!seq.isDouble() || s < 1 || s > kMaxSeq || std::floor(s) != s)
        return 0;
    return qint64(s);
}

// A text the board may show: at most kMaxText characters and shown as it stands.
bool textField(const QJsonValue &value, bool mayBeEmpty, QString *out)
{
    if (!value.isString())
        return false;
    // Length is counted in code points, so a character that takes two UTF-16 units counts once
    // towards the 64.
    const QString text = value.toString();
    if ((!mayBeEmpty && text.trimmed().isEmpty()) || text.toUcs4().size() > Assignment::kMaxText)
        return false;
    if (!Assignment::plainText(text))
        return false;
    *out = text;
    return true;
}

// On false, out may be partly filled; parse then drops the whole assignment. The team may be empty
// but its key must be there, and a side has one or two named players.
bool side(const QJsonValue &value, Assignment::Side *out)
{
    if (!value.isObject())
        return false;
    const QJsonObject o = value.toObject();
    if (o.size() > Assignment::kMaxFields ||
        !textField(o.value(QLatin1String("team")), true, &out->team))
        return false;
    const QJsonValue players = o.value(QLatin1String("players"));
    if (!players.isArray())
        return false;
    const QJsonArray list = players.toArray();
    if (list.isEmpty() || list.size() > 2)
        return false;
    out->players.clear();
    for (const QJsonValue &p : list) {
        QString name;
        if (!textField(p, false, &name))
            return false;
        out->players << name;
    }
    return true;
}

} // namespace

bool Assignment::plainText(const QString &text)
{
    for (const QChar c : text) {
        switch (c.category()) {
        // Tab and newline fall in this category too, so an accepted text is a single line.
        case QChar::Other_Control:
        case QChar::Other_Format:        // bidi overrides turn a name round, zero widths hide
        case QChar::Separator_Line:      // U+2028 splits a name over two lines
        case QChar::Separator_Paragraph: // U+2029 too
            return false;
        default:
            if (c == u'<' || c == u'>')
                return false;
        }
    }
    return true;
}

// Writes reason only when it refuses, and then without a null check, so the caller must pass a
// valid pointer. With lastSeq 7, number 7 is stale and 8 goes on.
std::optional<Assignment> Assignment::parse(const QByteArray &bytes, qint64 lastSeq,
                                            QString *reason, qint64 nowMs)
{
    auto refuse = [reason](const QString &why) {
        *reason = why;
        return std::nullopt;
    };
    // Checked before parsing, so oversized input costs no JSON work.
    if (bytes.size() > kMaxBytes)
        return refuse(QStringLiteral("超过16 KiB"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return refuse(QStringLiteral("不是JSON对象"));
    const QJsonObject o = doc.object();
    if (o.size() > kMaxFields)
        return refuse(QStringLiteral("字段过多"));
    Assignment a;
    a.seq = seqIn(o.value(QLatin1String("seq")));
    if (a.seq == 0)
        return refuse(QStringLiteral("序号无效"));
    // The desk numbers by its clock: one far ahead would make every later one look stale.
    if (a.seq > nowMs + kSeqAhead)
        return refuse(QStringLiteral("序号超出时钟一天以上"));
    const QJsonValue id = o.value(QLatin1String("id"));
    if (!id.isString() || !idChars().match(id.toString()).hasMatch())
        return refuse(QStringLiteral("比赛编号无效"));
    a.id = id.toString();
    if (!textField(o.value(QLatin1String("num")), false, &a.num))
        return refuse(QStringLiteral("场次号无效"));
    if (!textField(o.value(QLatin1String("event")), true, &a.event))
        return refuse(QStringLiteral("项目无效"));
    if (!textField(o.value(QLatin1String("round")), true, &a.round))
        return refuse(QStringLiteral("轮次无效"));
    const QJsonValue format = o.value(QLatin1String("format"));
    // Compared as a double before the cast: 21.5 is refused here, where int() would have cut it to
    // 21.
    if (!format.isDouble() || (format.toDouble() != 21 && format.toDouble() != 15))
        return refuse(QStringLiteral("赛制无效（21或15）"));
    a.format = int(format.toDouble());
    if (!side(o.value(QLatin1String("A")), &a.A))
        return refuse(QStringLiteral("A方无效"));
    if (!side(o.value(QLatin1String("B")), &a.B))
        return refuse(QStringLiteral("B方无效"));
    for (const auto &[key, out] :
         {std::pair{"umpire", &a.umpire}, {"serviceJudge", &a.serviceJudge}}) {
        // These two keys may be missing, unlike event and round, which may be empty but must be
        // present. An explicit null is not undefined, so it is refused.
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isUndefined() && !textField(v, true, out))
            return refuse(QStringLiteral("裁判无效"));
    }
    // Last: a well-formed assignment already answered is only stale.
    if (a.seq <= lastSeq)
        return refuse(QStringLiteral("序号已过时"));
    return a;
}

QString Assignment::players(const Side &side)
{
    return side.players.join(u'/');
}

// The values are matched by position, so their order must follow MatchNames. An empty event or
// round is skipped, which leaves no stray space in the match name.
MatchNames Assignment::names() const
{
    QStringList what;
    for (const QString &t : {event, round}) {
        if (!t.isEmpty())
            what << t;
    }
    return {players(A), players(B), A.team, B.team, what.join(u' '), format};
}

QString Assignment::text() const
{
    QStringList what{QStringLiteral("#") + num};
    for (const QString &t : {event, round}) {
        if (!t.isEmpty())
            what << t;
    }
    // One arg call with three strings fills the places in a single pass, so a "%2" inside a name
    // stays as text; chained calls would replace it.
    return QStringLiteral("下一场 %1：%2 对 %3").arg(what.join(u' '), players(A), players(B));
}

QJsonObject Assignment::toJson() const
{
    auto side = [](const Side &s) {
        return QJsonObject{{QStringLiteral("team"), s.team},
                           {QStringLiteral("players"), QJsonArray::fromStringList(s.players)}};
    };
    // The cast to double loses nothing for a parsed seq, which is at most 2^53.
    QJsonObject o{{QStringLiteral("seq"), double(seq)}, {QStringLiteral("id"), id},
                  {QStringLiteral("num"), num},         {QStringLiteral("event"), event},
                  {QStringLiteral("round"), round},     {QStringLiteral("format"), format},
                  {QStringLiteral("A"), side(A)},       {QStringLiteral("B"), side(B)}};
    // Left out when empty, which parse reads back as the same empty field.
    if (!umpire.isEmpty())
        o.insert(QStringLiteral("umpire"), umpire);
    if (!serviceJudge.isEmpty())
        o.insert(QStringLiteral("serviceJudge"), serviceJudge);
    return o;
}

QJsonObject Assignment::answer(const QString &id, qint64 seq, const QString &status,
                               const QString &reason)
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("seq"), double(seq)},
                  {QStringLiteral("status"), status}};
    if (!reason.isEmpty())
        o.insert(QStringLiteral("reason"), reason);
    return o;
}

// Bytes that are too big or not a JSON object give an empty id and seq 0. Each is judged alone, so
// a bad id does not hide a good number.
QJsonObject Assignment::refusal(const QByteArray &bytes, const QString &reason)
{
    QString id;
    qint64 seq = 0;
    if (bytes.size() <= kMaxBytes) {
        const QJsonObject o = QJsonDocument::fromJson(bytes).object();
        const QString given = o.value(QLatin1String("id")).toString();
        if (idChars().match(given).hasMatch())
            id = given;
        seq = seqIn(o.value(QLatin1String("seq")));
    }
    return answer(id, seq, QLatin1String(kRefused), reason);
}

// Checks only the number's own form, not the clock or the last answered one, so a stale or
// far-ahead number comes back as it is.
qint64 Assignment::seqOf(const QByteArray &bytes)
{
    if (bytes.size() > kMaxBytes)
        return 0;
    return seqIn(QJsonDocument::fromJson(bytes).object().value(QLatin1String("seq")));
}
