// Bad config.ini files of every kind: the board starts, draws something usable and closes.
#include "boardfixture.h"

#include <QDir>
#include <QElapsedTimer>

namespace {

// Bytes are written to config.ini as they are; Directory puts a folder in its place; Unreadable
// writes the bytes and then takes away every permission.
enum class Kind { Bytes, Directory, Unreadable };

} // namespace
// Lets the enum travel through a data column and QFETCH. The macro has to stand at global scope,
// so it follows the closed namespace.
Q_DECLARE_METATYPE(Kind)

class TestHostile : public QObject
{
    Q_OBJECT

private slots:
    void badFile_boardUsable_data();
    void badFile_boardUsable();
    void cleanupTestCase();

private:
    // Qt Test runs all rows on one object, so the slowest start and its row name survive until
    // cleanupTestCase prints them.
    qint64 m_worstMs = 0;
    QString m_worst;
};

void TestHostile::badFile_boardUsable_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("bytes");

    const QDir corpus(QStringLiteral(HOSTILE_DIR));
    for (const QString &name : corpus.entryList({QStringLiteral("*.ini")}, QDir::Files)) {
        QFile f(corpus.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QTest::newRow(qPrintable(name)) << Kind::Bytes << f.readAll();
    }

    QByteArray tenMegabytes("[SYS]\n");
    // The first line adds 70 bytes ("key0=", 64 letters, a newline), and lines are added until
    // 10,485,760 bytes are reached. name1 comes last, behind all the filler.
    for (int i = 0; tenMegabytes.size() < 10 * 1024 * 1024; ++i)
        tenMegabytes += "key" + QByteArray::number(i) + "=" + QByteArray(64, 'v') + "\n";
    tenMegabytes += "name1=end\n";
    QTest::newRow("10 MB of keys") << Kind::Bytes << tenMegabytes;

    QByteArray sections("[SYS]\nname1=first\n");
    for (int i = 0; i < 1000000; ++i)
        sections += "[SYS]\nname1=x\n";
    QTest::newRow("a million repeated sections") << Kind::Bytes << sections;

    // Unlike the row above, which repeats one section and key, every heading here is new, so a
    // reader that stores sections has to hold 200,000 of them.
    QByteArray distinct;
    for (int i = 0; i < 200000; ++i)
        distinct += "[S" + QByteArray::number(i) + "]\nk=v\n";
    QTest::newRow("200000 distinct sections") << Kind::Bytes << distinct;

    QTest::newRow("a line of 1 MB")
        << Kind::Bytes << "[SYS]\nname1=" + QByteArray(1024 * 1024, 'x') + "\n";
    // Only the first blank becomes "a", leaving 1,048,575 blanks before the "b"; with letters at
    // both ends, trimming cannot shorten the name. Term1 has one blank after seven letters, then
    // an unbroken run of 524,280.
    QTest::newRow("a name of 1 MB with blanks")
        << Kind::Bytes
        << "[SYS]\nname2=" + QByteArray(1024 * 1024, ' ').replace(0, 1, "a") +
               "b\nTerm1=" + QByteArray(512 * 1024, 'W').replace(7, 1, " ") + "\n";
    QTest::newRow("a directory named config.ini") << Kind::Directory << QByteArray();
    QTest::newRow("an unreadable file") << Kind::Unreadable << QByteArray("[SYS]\ncur_Game=2\n");
}

void TestHostile::badFile_boardUsable()
{
    QFETCH(Kind, kind);
    QFETCH(QByteArray, bytes);
    BoardFixture b;
    // Whatever stands at the config path must be there before openShown, because the board reads
    // it while starting.
    if (kind == Kind::Directory) {
        QVERIFY(QDir(b.dir->path()).mkdir(QStringLiteral("config.ini")));
    } else {
        QFile f(b.path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        if (kind == Kind::Unreadable) {
            f.setPermissions({});
            QFile check(b.path());
            if (check.open(QIODevice::ReadOnly)) // root reads it all the same
                QSKIP("the file stays readable to this user (root); the directory row covers a "
                      "config.ini that cannot be read");
        }
    }

    QElapsedTimer timer;
    timer.start();
    b.openShown();
    // grab paints the whole window, so the measured time covers reading the file, building the
    // board and drawing it once.
    b.window->grab();
    const qint64 ms = timer.elapsed();
    if (ms > m_worstMs) {
        m_worstMs = ms;
        m_worst = QString::fromLatin1(QTest::currentDataTag());
    }

    const Match &m = b.window->session()->match();
    // One past the last game is allowed: with max_Game at 3, values from 1 to 4 pass.
    QVERIFY(m.cur_Game >= 1 && m.cur_Game <= m.max_Game + 1);
    QVERIFY(m.S_A >= 0 && m.S_B >= 0);
    QCOMPARE(b.shown("Light1"), !b.shown("Light2"));
    // The expected texts come from the match itself, since the files may leave different scores;
    // what counts is that labels and state agree.
    QCOMPARE(b.text("s1"), QString::number(m.S_A));
    QCOMPARE(b.text("j2"), QString::number(m.BJ_B));

    // Still a working board: a point, a removal, a change of ends, a redraw.
    b.trigger("Act_B_inc");
    b.trigger("Act_A_dec");
    b.trigger("Action_Swap");
    b.trigger("Action_NextJu");
    QCoreApplication::processEvents();
    b.window->grab();
    QCOMPARE(b.text("s2"), QString::number(m.S_B));
    b.close();
}

void TestHostile::cleanupTestCase()
{
    qDebug("slowest start: %lld ms (%s)", m_worstMs, qPrintable(m_worst));
}

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
