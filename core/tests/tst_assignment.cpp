/*
 * Checks how a desk message becomes an Assignment: good messages must come out field by field and
 * survive a trip through their own JSON, bad ones must be refused with an exact reason in Chinese.
 * The helpers start from one good message and change a single top-level field or a field of side
 * A, so a refusal points at that change. The bytes, the last answered number and a fixed clock go
 * to Assignment::parse, which returns an optional and fills in the reason. No state passes from
 * one case to the next.
 */
#include "core/assignment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// The desk's example, to be spoilt one field at a time.
QJsonObject valid()
{
    return QJsonDocument::fromJson(R"({"seq": 7, "id": "MS-SF-1", "num": "37", "event": "男子单打",
        "round": "半决赛", "format": 21, "A": {"team": "中国队", "players": ["石宇奇"]},
        "B": {"team": "丹麦队", "players": ["安赛龙"]}, "umpire": "王裁判"})")
        .object();
}

// The court's clock in the tests: the desk numbers by its own, in ms since the epoch.
constexpr qint64 kNow = 1'781'600'000'000;

// Compact form keeps the size down, which matters for rows that must stay under the 16 KiB limit
// to reach a later check.
QByteArray bytes(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Replaces the field if it is there. A default-constructed QJsonValue is null, so passing one
// leaves the key in the object with a null value.
QJsonObject with(const QString &key, const QJsonValue &value)
{
    QJsonObject o = valid();
    o.insert(key, value);
    return o;
}

QJsonObject withSide(const QString &key, const QJsonValue &value)
{
    QJsonObject o = valid();
    // toObject() gives a copy, so the changed side has to be inserted again below or the message
    // would keep the old one.
    QJsonObject a = o.value("A").toObject();
    a.insert(key, value);
    o.insert("A", a);
    return o;
}

} // namespace

class TestAssignment : public QObject
{
    Q_OBJECT
private slots:
    void valid_singlesAndDoubles();
    void hostile_refusedWithItsReason_data();
    void hostile_refusedWithItsReason();
};

void TestAssignment::valid_singlesAndDoubles()
{
    QString reason;
    // 7 is above the last answered number, 6, and far below the clock, so neither check on the
    // number refuses it.
    const std::optional<Assignment> a = Assignment::parse(bytes(valid()), 6, &reason, kNow);
    QVERIFY2(a, qPrintable(reason));
    QCOMPARE(a->seq, 7);
    QCOMPARE(a->format, 21);
    QCOMPARE(a->text(), QStringLiteral("下一场 #37 男子单打 半决赛：石宇奇 对 安赛龙"));
    QCOMPARE(a->umpire, QStringLiteral("王裁判"));
    // Doubles, the 15-point format, no umpire, and the bytes of its own JSON again.
    QJsonObject d = withSide("players", QJsonArray{"梁伟铿", "王昶"});
    d.insert("format", 15);
    d.remove("umpire");
    const std::optional<Assignment> doubles = Assignment::parse(bytes(d), 0, &reason, kNow);
    QVERIFY2(doubles, qPrintable(reason));
    QCOMPARE(Assignment::players(doubles->A), QStringLiteral("梁伟铿/王昶"));
    QCOMPARE(doubles->format, 15);
    // Parsing what toJson() wrote and writing it again must give the same object, so the writer
    // may not emit anything the parser refuses or changes.
    const std::optional<Assignment> again =
        Assignment::parse(bytes(doubles->toJson()), 0, &reason, kNow);
    QVERIFY(again);
    QCOMPARE(again->toJson(), doubles->toJson());
    // 64 characters outside the BMP (128 UTF-16 units), and an id with '.' and '_'.
    QString wide;
    // Length is counted in characters, not UTF-16 units: size() would give 128 here, and a limit
    // of 64 on that would refuse the name.
    for (int i = 0; i < Assignment::kMaxText; ++i)
        wide += QString::fromUcs4(U"\U00020000");
    QJsonObject o = withSide("players", QJsonArray{wide});
    o.insert("id", "MS_SF.1");
    const std::optional<Assignment> edge = Assignment::parse(bytes(o), 0, &reason, kNow);
    QVERIFY2(edge, qPrintable(reason));
    QCOMPARE(edge->A.players.first(), wide);
    QCOMPARE(edge->id, QStringLiteral("MS_SF.1"));
}

void TestAssignment::hostile_refusedWithItsReason_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("reason");
    QJsonObject padded = valid();
    // The padding alone is 17,408 bytes against a limit of 16,384.
    padded.insert("pad", QString(17 * 1024, u'x'));
    QJsonObject many = valid();
    // About 11 KB in compact form, so the size limit lets it pass and the number of fields is what
    // refuses it.
    for (int i = 0; i < 1000; ++i)
        many.insert(QStringLiteral("f%1").arg(i), i);
    QTest::newRow("over 16 KiB") << bytes(padded) << "超过16 KiB";
    QTest::newRow("not JSON") << QByteArray("{\"seq\": 8,") << "不是JSON对象";
    QTest::newRow("an array") << QByteArray("[1, 2]") << "不是JSON对象";
    QTest::newRow("empty (a withdrawn assignment)") << QByteArray() << "不是JSON对象";
    QTest::newRow("1,000 fields") << bytes(many) << "字段过多";
    QTest::newRow("seq as text") << bytes(with("seq", "8")) << "序号无效";
    QTest::newRow("seq a fraction") << bytes(with("seq", 8.5)) << "序号无效";
    QTest::newRow("seq past 2^53") << bytes(with("seq", 1e300)) << "序号无效";
    // 2^53 would be answered, and then hold every later number the desk's clock gives as stale.
    QTest::newRow("seq 2^53") << bytes(with("seq", 9007199254740992.0)) << "序号超出时钟一天以上";
    // A double holds whole numbers up to 2^53 exactly, so the extra 1000 ms is not rounded away.
    QTest::newRow("seq a day and a second ahead")
        << bytes(with("seq", double(kNow + Assignment::kSeqAhead + 1000)))
        << "序号超出时钟一天以上";
    // A number equal to the last answered one is stale too: with 6 answered, the next to be
    // accepted is 7 or more.
    QTest::newRow("stale: the last answered") << bytes(with("seq", 6)) << "序号已过时";
    QTest::newRow("stale: older") << bytes(with("seq", 2)) << "序号已过时";
    QTest::newRow("id with /") << bytes(with("id", "MS/SF")) << "比赛编号无效";
    QTest::newRow("id with +") << bytes(with("id", "MS+1")) << "比赛编号无效";
    QTest::newRow("id of 41 characters") << bytes(with("id", QString(41, u'a'))) << "比赛编号无效";
    QTest::newRow("id empty") << bytes(with("id", "")) << "比赛编号无效";
    QTest::newRow("id a number") << bytes(with("id", 37)) << "比赛编号无效";
    QTest::newRow("num missing") << bytes(with("num", QJsonValue())) << "场次号无效";
    // A hex escape runs on until a character that is no hex digit, so it must not be followed
    // directly by 0-9 or a-f.
    QTest::newRow("event with a control character")
        << bytes(with("event", "男子\x07单打")) << "项目无效";
    QTest::newRow("round of 65 characters")
        << bytes(with("round", QString(65, u'轮'))) << "轮次无效";
    QTest::newRow("format 11") << bytes(with("format", 11)) << "赛制无效（21或15）";
    QTest::newRow("format as text") << bytes(with("format", "21")) << "赛制无效（21或15）";
    QTest::newRow("a 65-character name")
        << bytes(withSide("players", QJsonArray{QString(65, u'名')})) << "A方无效";
    QTest::newRow("markup in a name")
        << bytes(withSide("players", QJsonArray{"<img src=/etc/passwd>"})) << "A方无效";
    QTest::newRow("a newline in a team") << bytes(withSide("team", "中国\n队")) << "A方无效";
    // Names that lie on screen: turned round, split, or hiding what they hold.
    QTest::newRow("U+202E reverses a name")
        << bytes(withSide("players", QJsonArray{QStringLiteral("石宇\u202E奇")})) << "A方无效";
    QTest::newRow("U+2028 splits a name")
        << bytes(withSide("players", QJsonArray{QStringLiteral("石宇\u2028奇")})) << "A方无效";
    QTest::newRow("U+2029 in a team")
        << bytes(withSide("team", QStringLiteral("中国\u2029队"))) << "A方无效";
    QTest::newRow("U+200B in an event")
        << bytes(with("event", QStringLiteral("男子\u200B单打"))) << "项目无效";
    QTest::newRow("U+2066 isolate in a round")
        << bytes(with("round", QStringLiteral("\u2066半决赛"))) << "轮次无效";
    QTest::newRow("DEL in a name")
        << bytes(withSide("players", QJsonArray{"石宇\x7f奇"})) << "A方无效";
    QTest::newRow("a C1 control (U+0085) in a name")
        << bytes(withSide("players", QJsonArray{QStringLiteral("石宇\u0085奇")})) << "A方无效";
    QJsonObject wideSide = valid().value("A").toObject();
    // kMaxFields is 32, so side A ends one key over it. The message itself has just nine fields,
    // which is why the reason names the side and not the message.
    for (int i = 0; i < Assignment::kMaxFields - 1; ++i)
        wideSide.insert(QStringLiteral("f%1").arg(i), i);
    QJsonObject wide = valid();
    wide.insert("A", wideSide); // team, players and 31 more: 33 keys
    QTest::newRow("a side of 33 keys") << bytes(wide) << "A方无效";
    // The fraction must be refused, not cut down to a valid 21 by a conversion to int.
    QTest::newRow("format 21.5") << bytes(with("format", 21.5)) << "赛制无效（21或15）";
    QTest::newRow("num empty") << bytes(with("num", "")) << "场次号无效";
    QTest::newRow("three players")
        << bytes(withSide("players", QJsonArray{"a", "b", "c"})) << "A方无效";
    QTest::newRow("no players") << bytes(withSide("players", QJsonArray{})) << "A方无效";
    QTest::newRow("players not a list") << bytes(withSide("players", "石宇奇")) << "A方无效";
    QTest::newRow("side B missing") << bytes(with("B", QJsonValue())) << "B方无效";
    QTest::newRow("umpire not text") << bytes(with("umpire", 5)) << "裁判无效";
}

void TestAssignment::hostile_refusedWithItsReason()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, reason);
    QString said;
    // The 6 lets the example's own 7 through, so a row that leaves seq alone is refused for the
    // field it spoils.
    QVERIFY(!Assignment::parse(message, 6, &said, kNow));
    QCOMPARE(said, reason);
}

QTEST_GUILESS_MAIN(TestAssignment)
#include "tst_assignment.moc"
