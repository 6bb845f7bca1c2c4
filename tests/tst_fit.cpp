/*
 * Opens the board with text sizes set to 0 in its config and measures the resulting fonts against
 * the cells that hold them. Each test goes through openAt, which must come first: label sizes and
 * fonts mean nothing until the window has its final size. The tests then compare a sample text's
 * rectangle with the cell, mostly through checkFits, which bounds the filled share from both
 * sides. Where several labels share one size, only the tightest of them has to fill its cell.
 */
#include "boardfixture.h"
#include "windows/widgets/textfit.h"

#include <QFontMetricsF>

// A text size of 0: the largest size at which the element's longest text fits its cell.
class TestFit : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so points scored on one
    // board never reach the next.
    void init() { b = BoardFixture(); }

    void fittedText_fillsItsCell_data();
    void fittedText_fillsItsCell();
    void bottomStrip_oneSizeForAll();
    void scores_twoDigitsKeepTheOneDigitSize();
    void countdown_numberAndLetterFit();
    void countdown_changeOfEndsFits();

private:
    void openAt(const QByteArray &ini, QSize screen)
    {
        b.openShown(ini);
        // A maximised or full-screen window would not keep the size asked for, so that state is
        // cleared before the resize.
        b.window->setWindowState(Qt::WindowNoState);
        b.window->resize(screen);
        // The window system may apply a resize late, hence the polling; the events processed
        // afterwards let pending layout work finish before anything is measured.
        QTRY_COMPARE(b.window->size(), screen);
        QCoreApplication::processEvents();
    }
    // The text's bounding rectangle inside the label, and at least 80 % of it where it binds,
    // but no more than the fitted share: a fitted text keeps its margin.
    static void checkFits(const Label *label, const QString &sample, bool mustFill = true)
    {
        const QRectF text = QFontMetricsF(label->font()).boundingRect(sample);
        const QSizeF cell = label->contentsRect().size();
        QVERIFY2(text.width() <= cell.width() && text.height() <= cell.height(),
                 qPrintable(label->objectName()));
        if (mustFill) {
            // The larger ratio belongs to the dimension that binds. A text 90 wide and 40 high in
            // a 100 by 80 cell gives 0.9 and 0.5, so it fills 0.9. The extra 0.01 above kFitShare
            // is tolerance.
            const double filled =
                std::max(text.width() / cell.width(), text.height() / cell.height());
            QVERIFY2(
                filled >= 0.8 && filled <= kFitShare + 0.01,
                qPrintable(QStringLiteral("%1 fills %2").arg(label->objectName()).arg(filled)));
        }
    }
    BoardFixture b;
};

void TestFit::fittedText_fillsItsCell_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("sample"); // empty: the label's own text
    QTest::addColumn<QSize>("screen");
    // 4:3 too: two digits are bound by the width there, one digit by the height on 16:9.
    const QList<QSize> screens{{1024, 768}, {1366, 768}, {1920, 1080}, {3840, 2160}};
    for (const QSize &screen : screens) {
        // The width alone keeps the row names unique, since no two screens in the list share one.
        const QByteArray at = QByteArray::number(screen.width());
        QTest::newRow("Size_Term " + at)
            << QByteArray("Size_Term") << QStringList{"term1", "term2"} << QString() << screen;
        QTest::newRow("Size_person " + at)
            << QByteArray("Size_person") << QStringList{"p1", "p2"} << QString() << screen;
        QTest::newRow("Size_BJ " + at)
            << QByteArray("Size_BJ") << QStringList{"j1", "j2"} << QStringLiteral("8") << screen;
        // The board starts with one digit here, but the size must leave room for two, so the row
        // measures "88" instead of the text shown.
        QTest::newRow("Size_Score " + at) << QByteArray("Size_Score") << QStringList{"s1", "s2"}
                                          << QStringLiteral("88") << screen;
        QTest::newRow("Size_T " + at)
            << QByteArray("Size_T") << QStringList{"DecA", "DecB"} << QString() << screen;
    }
}

void TestFit::fittedText_fillsItsCell()
{
    QFETCH(QByteArray, key);
    QFETCH(QStringList, labels);
    QFETCH(QString, sample);
    QFETCH(QSize, screen);
    openAt("[SYS]\nTerm1=中国国家羽毛球队一队\nname1=Kidambi Srikanth\nname2=石宇奇\n" + key +
               "=0\n",
           screen);
    for (const QString &name : labels) {
        const Label *l = b.label(name);
        checkFits(l, sample.isEmpty() ? l->text() : sample);
    }
}

void TestFit::bottomStrip_oneSizeForAll()
{
    for (const QSize screen : {QSize(1366, 768), QSize(3840, 2160)}) {
        // Both screens run inside one test function, where Qt Test calls init only once, so the
        // second pass needs its own fresh board.
        init();
        openAt("[SYS]\nSize_Bottom=0\nname1=Kidambi Srikanth\nMatchName=男子单打决赛\n"
               "cur_Game=2\nScore_Game1A=21\nScore_Game1B=17\n",
               screen);
        // The reference size is read only after P11 has left 16 pixels; the labels below are all
        // compared with it.
        QTRY_VERIFY(b.label("P11")->font().pixelSize() != 16);
        const int size = b.label("P11")->font().pixelSize();
        double best = 0;
        for (const char *name : {"lbl_MatchName", "P11", "P22", "J11", "j22", "j_1", "j_3", "A1"}) {
            const Label *l = b.label(QLatin1String(name));
            QCOMPARE(l->font().pixelSize(), size);
            const QString sample =
                QLatin1String(name) == QLatin1String("A1") ? QStringLiteral("88") : l->text();
            // Filling is not demanded label by label: with shares of 0.4, 0.6 and 0.9 the shared
            // size is right, because the third label allows no more. The largest share is kept in
            // best and checked after the loop.
            checkFits(l, sample, false);
            const QRectF text = QFontMetricsF(l->font()).boundingRect(sample);
            best = std::max(best, std::max(text.width() / l->contentsRect().width(),
                                           text.height() / l->contentsRect().height()));
        }
        QVERIFY2(best >= 0.8, qPrintable(QString::number(best))); // the binding one fills
    }
}

void TestFit::scores_twoDigitsKeepTheOneDigitSize()
{
    openAt("[SYS]\nSize_Score=0\nPauseSeconds=0\n", QSize(1920, 1080));
    b.trigger("Act_A_inc", 9);
    const int nine = b.label("s1")->font().pixelSize();
    // Without this floor, a small size that never changes would pass the equality checks below.
    QVERIFY(nine > 100);
    b.trigger("Act_A_inc");
    QCOMPARE(b.text("s1"), QStringLiteral("10"));
    QCOMPARE(b.label("s1")->font().pixelSize(), nine);
    // Only A has scored, so s2 still shows one digit, yet it must keep the same size as s1.
    QCOMPARE(b.label("s2")->font().pixelSize(), nine);
    // Taller than a third of the points row.
    const QRectF digits = QFontMetricsF(b.label("s1")->font()).tightBoundingRect("10");
    QVERIFY(digits.height() > b.label("s1")->height() / 3.0);
}

void TestFit::countdown_numberAndLetterFit()
{
    openAt("[SYS]\nSize_Timer=0\nSize_Score=0\nPauseSeconds=120\n", QSize(1920, 1080));
    b.trigger("Act_A_inc", 11);
    QVERIFY(b.countdownShown());
    Tfrm_timer *w = b.countdown();
    const Label *number = w->findChild<Label *>("timer");
    const QRectF text = QFontMetricsF(number->font()).boundingRect(QStringLiteral("888"));
    // The cell is worked out as shares of the countdown window, not read from the label, so a
    // label with a wrong rectangle cannot make the check pass.
    const QSizeF cell(w->width() * 0.4991, w->height() * 0.6406);
    QVERIFY(text.width() <= cell.width() && text.height() <= cell.height());
    QVERIFY(std::max(text.width() / cell.width(), text.height() / cell.height()) >= 0.8);
    checkFits(w->findChild<Label *>("lbl_rest"), QStringLiteral("T"));
}

void TestFit::countdown_changeOfEndsFits()
{
    // The deciding game's interval, "交换场地" under the number, at a letter size of 0.
    openAt("[SYS]\nSize_Score=0\nPauseSeconds=120\ncur_Game=3\nScore_Game1A=21\n"
           "Score_Game1B=10\nScore_Game2A=10\nScore_Game2B=21\n",
           QSize(1920, 1080));
    // The games stand at 21:10 and 10:21, one each, so the third decides, and A's 11th point in it
    // opens the interval with the change of ends.
    b.trigger("Act_A_inc", 11);
    QVERIFY(b.countdownShown());
    const Label *ends = b.countdown()->findChild<Label *>("lbl_ends");
    QVERIFY(!ends->isHidden());
    checkFits(ends, QStringLiteral("交换场地"));
}

QTEST_MAIN(TestFit)
#include "tst_fit.moc"
