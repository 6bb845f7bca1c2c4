/*
 * Follows one offer from the desk through OfferBook: received, then held, answered or ignored, and
 * at last settled or withdrawn. Two numbers decide what happens, the last one answered and the one
 * now held, and a new offer is judged against both. Receiving may change what is held but never
 * the last answered number; settle() alone raises it. Each test builds its own OfferBook, so the
 * order of calls inside a test is the whole history.
 */
#include "core/deskoffer.h"

#include <QTest>

// The desk's offer on its own: what is held, what the desk hears, and the number that settles
// every copy. The session's tests (tst_session) cover the same through the operator's keys and a
// restart.
class TestDeskOffer : public QObject
{
    Q_OBJECT

private slots:
    void receive_heldOrAnswered_data();
    void receive_heldOrAnswered();
    void settleAndWithdraw();
};

namespace {

constexpr qint64 kNow = 1'800'000'000'000;

// Offers differ in seq alone. The small numbers used here lie far below kNow, so they are not
// refused as ahead of the clock.
QByteArray offerBytes(qint64 seq)
{
    return QStringLiteral(R"({"seq": %1, "id": "MS-SF-1", "num": "37", "event": "男子单打",
        "round": "半决赛", "format": 21, "A": {"team": "中国队", "players": ["石宇奇"]},
        "B": {"team": "丹麦队", "players": ["安赛龙"]}})")
        .arg(seq)
        .toUtf8();
}

// "status" or "status:reason", or "" for no answer.
QString said(const std::optional<QJsonObject> &answer)
{
    if (!answer)
        return {};
    const QString reason = answer->value(QStringLiteral("reason")).toString();
    return answer->value(QStringLiteral("status")).toString() +
           (reason.isEmpty() ? QString() : QLatin1Char(':') + reason);
}

} // namespace

void TestDeskOffer::receive_heldOrAnswered_data()
{
    QTest::addColumn<qint64>("lastAnswered");
    QTest::addColumn<qint64>("holding"); // 0: nothing held
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("free");
    QTest::addColumn<qint64>("held"); // after it: 0 nothing
    QTest::addColumn<QString>("answer");

    // The LL suffix matters: the columns are qint64, and QTest wants the type of each value to
    // match its column exactly.
    QTest::newRow("a new one, the court free") << 0LL << 0LL << offerBytes(5) << true << 5LL << "";
    // A match in play does not turn the offer away: it is held as 5, and the desk is told that it
    // waits.
    QTest::newRow("a new one, a match in play")
        << 0LL << 0LL << offerBytes(5) << false << 5LL << "waiting:" + OfferBook::busyText();
    // Equal to the last answered number means silence; one lower, in the next row, is refused
    // aloud.
    QTest::newRow("the broker's copy of the last one answered")
        << 7LL << 0LL << offerBytes(7) << true << 0LL << "";
    QTest::newRow("older than the last one answered")
        << 7LL << 0LL << offerBytes(6) << true << 0LL << "refused:序号已过时";
    QTest::newRow("the one held, again") << 0LL << 8LL << offerBytes(8) << true << 8LL << "";
    QTest::newRow("a newer one replaces the one held")
        << 0LL << 8LL << offerBytes(9) << true << 9LL << "";
    // The refusal leaves the newer offer, 9, in place.
    QTest::newRow("older than the one held")
        << 0LL << 9LL << offerBytes(8) << true << 9LL << "refused:序号已过时";
    QTest::newRow("no assignment")
        << 0LL << 0LL << QByteArray("{}") << true << 0LL << "refused:序号无效";
}

void TestDeskOffer::receive_heldOrAnswered()
{
    QFETCH(qint64, lastAnswered);
    QFETCH(qint64, holding);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, free);
    QFETCH(qint64, held);
    QFETCH(QString, answer);
    OfferBook desk(lastAnswered);
    // Brings the book to its starting state through receive() itself, with the court free.
    if (holding)
        QVERIFY(desk.receive(offerBytes(holding), kNow, true).held);
    const OfferBook::Received r = desk.receive(bytes, kNow, free);
    QCOMPARE(said(r.answer), answer);
    QCOMPARE(desk.offer() ? desk.offer()->seq : 0, held);
    QCOMPARE(desk.lastAnswered(), lastAnswered); // only the operator settles a number
}

void TestDeskOffer::settleAndWithdraw()
{
    OfferBook desk(3);
    QVERIFY(!desk.withdraw());
    QVERIFY(desk.receive(offerBytes(5), kNow, true).held);
    // Withdrawing hands back the offer that was held, and the last answered number stays 3.
    QCOMPARE(desk.withdraw()->seq, 5);
    QVERIFY(!desk.offer());
    QCOMPARE(desk.lastAnswered(), 3); // withdrawn: nothing settled
    QVERIFY(desk.receive(offerBytes(6), kNow, true).held);
    // Settling hands the offer back too, but moves the last answered number from 3 to 6, so the
    // copy received below gets no answer.
    QCOMPARE(desk.settle().seq, 6);
    QVERIFY(!desk.offer());
    QCOMPARE(desk.lastAnswered(), 6);
    QCOMPARE(said(desk.receive(offerBytes(6), kNow, true).answer), QString()); // its copy
}

QTEST_GUILESS_MAIN(TestDeskOffer)
#include "tst_deskoffer.moc"
