// The link to a helper process at its bounds, with a child that answers every ping while it
// misbehaves: the line, the unread input and the goodbye must each hold on their own, not through
// the silence rule.
#include "childpipe.h"
#include "network/childlink.h"
#include "network/linkprotocol.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

// A child in this process: it answers pings, may stop reading (what the link writes then stays
// unread), and on the end of its input leaves by itself unless told to hang on.
class FakeChild : public ChildTransport
{
public:
    class Pipe : public ChildPipe
    {
    public:
        explicit Pipe(FakeChild *child) : m_child(child) {}
        qint64 bytesToWrite() const override { return m_unread; }

    protected:
        qint64 writeData(const char *data, qint64 size) override
        {
            if (!m_child->reading) {
                m_unread += size;
                return size;
            }
            if (m_child->answers && QByteArray(data, int(size)).contains(Link::kPing))
                QTimer::singleShot(0, this, [this] { say("{\"pong\":true}\n"); });
            return size;
        }

    private:
        FakeChild *m_child;
        qint64 m_unread = 0;
    };

    FakeChild() : m_pipe(this) {}
    QIODevice *device() override { return &m_pipe; }
    Pipe &pipe() { return m_pipe; }
    void start(const QString &, const QStringList &) override {}
    void kill() override
    {
        killed = true;
        *everKilled = true;
        QTimer::singleShot(0, this, &ChildTransport::ended);
    }
    void closeInput() override
    {
        inputClosed = true;
        if (!hangsOn)
            QTimer::singleShot(100, this, &ChildTransport::ended); // its goodbye said
    }

    bool reading = true;
    bool answers = true; // pongs
    bool hangsOn = false;
    bool killed = false;
    std::shared_ptr<bool> everKilled = std::make_shared<bool>(false); // outlives the child
    bool inputClosed = false;

private:
    Pipe m_pipe;
};

} // namespace

Q_DECLARE_METATYPE(Limits)

class TestChildLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void line_atItsBoundTaken_pastItTheChildEnds_data();
    void line_atItsBoundTaken_pastItTheChildEnds();
    void unread_pastTheBoundTheChildEnds_data();
    void unread_pastTheBoundTheChildEnds();
    void goodbye_theChildLeavesByItself_orIsKilledAtTheDeadline_data();
    void goodbye_theChildLeavesByItself_orIsKilledAtTheDeadline();
    void restart_pauseDoublesToTheLast_aSettledChildStartsOver_data();
    void restart_pauseDoublesToTheLast_aSettledChildStartsOver();
    void silence_theChildThatStopsAnsweringIsStartedAfresh();

private:
    QPointer<FakeChild> m_child;
    std::unique_ptr<ChildLink> m_link;
};

void TestChildLink::init()
{
    ChildLink::setTransportFactory([this] {
        m_child = new FakeChild;
        return m_child.data();
    });
    m_link = std::make_unique<ChildLink>();
    m_link->start(QStringLiteral("child"), {});
    QVERIFY(m_child);
}

void TestChildLink::cleanup()
{
    m_link.reset();
    ChildLink::setTransportFactory({});
}

void TestChildLink::line_atItsBoundTaken_pastItTheChildEnds_data()
{
    QTest::addColumn<QByteArray>("said");
    QTest::addColumn<bool>("ends");
    const QByteArray body = "{\"pad\":\"" + QByteArray(Link::kMaxLine - 11, 'x') + "\"}";
    QTest::newRow("a line of the bound, its newline included") << body + '\n' << false;
    QTest::newRow("a byte past it") << "{\"pad\":\"x" + body.mid(8) + '\n' << true;
    // Nothing ever ends it: the link must not wait for the newline that never comes.
    QTest::newRow("an endless line, no newline yet") << QByteArray(Link::kMaxLine + 1, 'x') << true;
    QTest::newRow("a long part line, within the bound") << QByteArray(Link::kMaxLine, 'x') << false;
}

void TestChildLink::line_atItsBoundTaken_pastItTheChildEnds()
{
    QFETCH(QByteArray, said);
    QFETCH(bool, ends);
    QList<QJsonObject> received;
    connect(m_link.get(), &ChildLink::received, this,
            [&received](const QJsonObject &m) { received.append(m); });
    m_child->pipe().say(said);
    QCOMPARE(m_child->killed, ends); // at once, not at the silence deadline
    if (!ends && said.endsWith('\n'))
        QCOMPARE(received.size(), 1);
}

void TestChildLink::unread_pastTheBoundTheChildEnds_data()
{
    QTest::addColumn<qint64>("unread");
    QTest::addColumn<bool>("ends");
    QTest::newRow("at the bound") << Link::kMaxPending << false;
    QTest::newRow("a byte past it") << Link::kMaxPending + 1 << true;
}

void TestChildLink::unread_pastTheBoundTheChildEnds()
{
    QFETCH(qint64, unread);
    QFETCH(bool, ends);
    m_child->reading = false; // yet its pongs still come
    // One message of exactly `unread` bytes with its newline, then one more to send.
    const QByteArray pad(unread - 11, 'x');
    m_link->send({{QStringLiteral("pad"), QString::fromLatin1(pad)}});
    QCOMPARE(m_child->device()->bytesToWrite(), unread);
    QVERIFY(!m_child->killed);
    m_link->send({{QStringLiteral("next"), true}});
    QCOMPARE(m_child->killed, ends);
}

void TestChildLink::goodbye_theChildLeavesByItself_orIsKilledAtTheDeadline_data()
{
    QTest::addColumn<bool>("hangsOn");
    QTest::newRow("it leaves within the goodbye") << false;
    QTest::newRow("it hangs on past it") << true;
}

void TestChildLink::goodbye_theChildLeavesByItself_orIsKilledAtTheDeadline()
{
    QFETCH(bool, hangsOn);
    QPointer<FakeChild> child = m_child;
    const std::shared_ptr<bool> killed = child->everKilled;
    child->hangsOn = hangsOn;
    m_link->stop(true);
    QVERIFY(child->inputClosed);
    QVERIFY(!*killed); // never at once: the hall's offline flag needs its moment
    QTRY_VERIFY_WITH_TIMEOUT(!child, Link::kGoodbyeMs * 5); // gone, and deleted
    QCOMPARE(*killed, hangsOn);
}

void TestChildLink::restart_pauseDoublesToTheLast_aSettledChildStartsOver_data()
{
    QTest::addColumn<Limits>("limits");
    QTest::addColumn<QList<int>>("pauses"); // after each end in a row
    QTest::newRow("the figures shipped, first two") << Limits() << QList<int>{500, 1000};
    Limits short_;
    short_.firstRestartMs = 50;
    short_.lastRestartMs = 200;
    QTest::newRow("short, up to its last") << short_ << QList<int>{50, 100, 200, 200};
    Limits odd = short_;
    odd.lastRestartMs = 150;
    QTest::newRow("a last that no doubling hits") << odd << QList<int>{50, 100, 150, 150};
}

void TestChildLink::restart_pauseDoublesToTheLast_aSettledChildStartsOver()
{
    QFETCH(Limits, limits);
    QFETCH(QList<int>, pauses);
    m_link->setLimits(limits);
    int launches = 0;
    connect(m_link.get(), &ChildLink::launched, this, [&launches] { ++launches; });
    for (int i = 0; i < pauses.size(); ++i) {
        QPointer<FakeChild> child = m_child;
        emit child->ended(); // died by itself
        QCOMPARE(m_link->restartPauseMs(), pauses.at(i));
        QTRY_COMPARE_WITH_TIMEOUT(launches, i + 1, pauses.at(i) + 10000);
        QVERIFY(m_child && m_child != child);
    }
    // A child that works (the remote's "listening") makes the next pause the first again.
    m_link->settled();
    emit m_child->ended();
    QCOMPARE(m_link->restartPauseMs(), limits.firstRestartMs);
}

void TestChildLink::silence_theChildThatStopsAnsweringIsStartedAfresh()
{
    Limits limits = Limits().scaled(0.05); // a ping each 50 ms, silent after 300
    m_link->setLimits(limits);
    QPointer<FakeChild> child = m_child;
    QTest::qWait(limits.childSilentMs * 2);
    QVERIFY(child && !child->killed); // its pongs keep it
    // The board itself stopped (here, blocked) past the limit: the child was never asked.
    QThread::msleep(limits.childSilentMs * 2);
    QTest::qWait(limits.childPingMs * 2);
    QVERIFY(child && !child->killed);
    child->answers = false;
    QTRY_VERIFY_WITH_TIMEOUT(!child || child->killed, limits.childSilentMs + 10000);
}

QTEST_GUILESS_MAIN(TestChildLink)
#include "tst_childlink.moc"
