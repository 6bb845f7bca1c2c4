/*
 * Draws one match result on a canvas of fixed size that is scaled to the page device at hand, so
 * the PDF and the printed page share one drawing. writePdf() sends a PDF writer in memory through
 * paintOn() and saves the bytes; a printer goes to paintOn() directly. paintOn() sets up the page
 * and calls paint(), which works from the top down: it carries the y position from block to block,
 * and paintGame() takes the top of a grid and returns its bottom. The signatures stand at a fixed
 * height above the bottom edge.
 */
#include "windows/scoresheet.h"

#include "core/boardstate.h"
#include "core/durablefile.h"
#include "core/match.h"
#include "core/sheetlayout.h"

#include <QBuffer>
#include <QDateTime>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

// In canvas units, ten to the millimetre: 2970 × 2100 is A4 landscape and the margin is 10 mm.
constexpr double kWidth = 2970, kHeight = 2100, kMargin = 100;
constexpr double kNames = 420; // the players' column
constexpr double kRow = 52;    // a grid row

QFont font(double size, bool bold = false)
{
    // A CJK font without the Kangxi radicals: where one glyph serves both 石 and the radical ⽯
    // (Noto CJK), Qt's PDF maps the glyph back to the radical, and the sheet's text reads
    // "⽻⽑球" to a search or a screen reader. Noto only where neither other is there.
    QFont f;
    f.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Microsoft YaHei"),
                   QStringLiteral("Noto Sans CJK SC")});
    // A pixel here is a canvas unit, since paintOn() scales the painter: 70 is a 7 mm font on any
    // device.
    f.setPixelSize(int(size));
    f.setBold(bold);
    return f;
}

QString timeText(const QString &iso)
{
    // A time that can't be parsed leaves its place on the sheet empty.
    const QDateTime t = QDateTime::fromString(iso, Qt::ISODate);
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

} // namespace

QString ScoreSheet::fileName(const QString &id)
{
    QString out;
    // An id of A/12:b becomes A_12_b. Letters of any script are kept, and just the first 64
    // characters count.
    for (const QChar c : id.left(64))
        out += c.isLetterOrNumber() || c == u'-' || c == u'_' ? c : QChar(u'_');
    return out.isEmpty() ? QStringLiteral("match") : out;
}

bool ScoreSheet::writePdf(const QString &path, QString *error) const
{
    // Drawn in memory, then saved whole: never through a link planted where the sheet goes.
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    {
        // The writer lives in this block so that it is finished and gone before the bytes are
        // read.
        QPdfWriter pdf(&bytes);
        pdf.setResolution(300);
        pdf.setTitle(QStringLiteral("记分表 ") + m_result.id);
        pdf.setCreator(QStringLiteral("羽毛球记分牌"));
        if (!paintOn(pdf))
            return false;
    }
    QString why;
    const bool ok = DurableFile::save(path, bytes.data(), &why);
    if (error)
        *error = why;
    return ok;
}

bool ScoreSheet::paintOn(QPagedPaintDevice &device) const
{
    // The page is set before begin(), and over what a print dialog chose. With no margins the
    // device's width and height are those of the full sheet, and the blank edge comes from kMargin
    // alone.
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageOrientation(QPageLayout::Landscape);
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p;
    if (!p.begin(&device))
        return false;
    // Maps canvas units to device pixels: at 300 dots an inch A4 landscape is about 3508 pixels
    // wide, so a unit is about 1.18 pixels.
    p.setWindow(0, 0, int(kWidth), int(kHeight));
    p.setViewport(0, 0, device.width(), device.height());
    paint(p);
    return p.end();
}

void ScoreSheet::paint(QPainter &p) const
{
    const MatchResult &r = m_result;
    p.setPen(Qt::black);
    p.setFont(font(70, true));
    p.drawText(QRectF(0, kMargin - 20, kWidth, 90), Qt::AlignHCenter,
               QStringLiteral("羽毛球比赛记分表"));
    p.setFont(font(36));
    int shuttles = 0;
    for (const MatchResult::Note &n : r.notes)
        shuttles += n.note == QLatin1String("shuttle") ? 1 : 0;
    const Match::Format format = Match::formatFor(r.format);
    const QStringList header{
        QStringLiteral("赛事：%1　赛制：%2分制（三局两胜，%3分封顶）")
            .arg(r.tournament)
            .arg(format.Game_Points)
            .arg(format.cap),
        QStringLiteral("项目：%1　轮次：%2　场次：%3　场地：%4　裁判员：%5　发球裁判员：%6")
            .arg(r.event, r.round, r.num, r.court, r.umpire, r.serviceJudge),
        QStringLiteral("开始：%1　结束：%2　用时：%3　换球：%4 次")
            .arg(timeText(r.started), timeText(r.ended), lengthText(r.durationSeconds))
            .arg(shuttles),
        QStringLiteral("A方：%1 %2　　B方：%3 %4")
            .arg(r.A.team, r.A.names(), r.B.team, r.B.names()),
    };
    // Four header lines take y from 190 to 398, and the gap puts the first grid at 418. A doubles
    // game takes 6 rows of 52 and a gap of 30, 342 in all, so after three games y is 1444, well
    // above the signatures at 1940.
    double y = kMargin + 90;
    for (const QString &line : header) {
        p.drawText(QRectF(kMargin, y, kWidth - 2 * kMargin, 50), Qt::AlignLeft, line);
        y += 52;
    }
    y += 20;
    for (const MatchResult::GameRallies &g : r.rallies)
        y = paintGame(p, g, y) + 30;

    // The winner, how it ended, the cards and notes spelled out, and the signatures.
    p.setFont(font(36, true));
    const QString winner = r.winnerNames();
    QString result =
        winner.isEmpty() ? QStringLiteral("胜方：—") : QStringLiteral("胜方：") + winner;
    QStringList games;
    for (qsizetype i = 0; i < r.games.size(); ++i)
        games << r.gameText(i);
    result += QStringLiteral("　比分：") + games.join(QStringLiteral("，"));
    if (!r.statusText().isEmpty())
        result += QStringLiteral("　") + r.statusText();
    p.drawText(QRectF(kMargin, y, kWidth - 2 * kMargin, 50), Qt::AlignLeft, result);
    y += 56;
    p.setFont(font(30));
    QStringList marks;
    for (const MatchResult::Card &c : r.cards)
        marks << QStringLiteral("%1 %2（第%3局 %4:%5）")
                     .arg(QString::fromUtf8(SheetLayout::cardMark(c.card)),
                          c.text(r.A.names(), r.B.names()))
                     .arg(c.game)
                     .arg(c.a)
                     .arg(c.b);
    // A note of a kind not listed here gets an empty text.
    static const QHash<QString, QString> noteText{
        {QStringLiteral("injury"), QStringLiteral("受伤")},
        {QStringLiteral("suspension"), QStringLiteral("暂停比赛")},
        {QStringLiteral("referee"), QStringLiteral("裁判长到场")},
        {QStringLiteral("shuttle"), QStringLiteral("换球")},
        {QStringLiteral("positions"), QStringLiteral("发球/接发球位置更正")}};
    for (const MatchResult::Note &n : r.notes)
        marks << QStringLiteral("%1 %2（第%3局 第%4球后 %5）")
                     .arg(QString::fromUtf8(SheetLayout::noteMark(n.note)), noteText.value(n.note))
                     .arg(n.game)
                     .arg(n.rally)
                     .arg(lengthText(n.seconds));
    p.drawText(QRectF(kMargin, y, kWidth - 2 * kMargin, 120), Qt::AlignLeft | Qt::TextWordWrap,
               marks.isEmpty() ? QStringLiteral("判罚与记录：无")
                               : QStringLiteral("判罚与记录：") + marks.join(QStringLiteral("；")));
    p.setFont(font(40));
    // Counted from the bottom edge, 2100 - 100 - 60 = 1940, however much stands above.
    const double sign = kHeight - kMargin - 60;
    const double third = (kWidth - 2 * kMargin) / 3;
    const QStringList signatures{QStringLiteral("裁判员签名：＿＿＿＿＿＿"),
                                 QStringLiteral("发球裁判员签名：＿＿＿＿＿＿"),
                                 QStringLiteral("裁判长签名：＿＿＿＿＿＿")};
    for (int i = 0; i < signatures.size(); ++i)
        p.drawText(QRectF(kMargin + i * third, sign, third, 60), Qt::AlignLeft, signatures[i]);
}

QString ScoreSheet::lengthText(int seconds)
{
    // A negative length counts as zero. Minutes are padded just when hours stand before them: 1269
    // gives 21分09秒, 3665 gives 1小时01分05秒.
    const int t = std::max(0, seconds);
    const QString rest = QStringLiteral("%1秒").arg(t % 60, 2, 10, QLatin1Char('0'));
    if (t < 3600)
        return QStringLiteral("%1分").arg(t / 60) + rest;
    return QStringLiteral("%1小时%2分").arg(t / 3600).arg(t / 60 % 60, 2, 10, QLatin1Char('0')) +
           rest;
}

double ScoreSheet::paintGame(QPainter &p, const MatchResult::GameRallies &g, double top) const
{
    const MatchResult &r = m_result;
    // Two rows a side need two players on both sides; otherwise each side gets one row.
    const bool doubles = r.A.players.size() >= 2 && r.B.players.size() >= 2;
    QStringList rows{QStringLiteral("A1"), QStringLiteral("B1")};
    if (doubles)
        rows = {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B1"),
                QStringLiteral("B2")};
    // B2 is the second player of side B, index 1. If the side has no such player, the names of the
    // whole side stand in.
    auto player = [&r](const QString &id) {
        const MatchResult::Side &s = id.startsWith(u'B') ? r.B : r.A;
        return s.players.value(id.mid(1).toInt() - 1, s.names());
    };
    const SheetLayout::Grid layout = SheetLayout::grid(r, g);
    const int columns = layout.columns;
    const double left = kMargin + kNames;
    // The columns share the 2350 units right of the names: 50 of them are 47 wide each.
    const double cell = (kWidth - kMargin - left) / columns;
    p.setFont(font(38, true));
    // Games are numbered from 1, the lists from 0. The time is added just when one was recorded:
    // gameSeconds may be too short for this game or hold 0.
    const qsizetype index = g.game - 1;
    QString title = QStringLiteral("第%1局　%2").arg(g.game).arg(r.gameText(index));
    if (index < r.gameSeconds.size() && r.gameSeconds[index] > 0)
        title += QStringLiteral("　用时 ") + lengthText(r.gameSeconds[index]);
    p.drawText(QRectF(kMargin, top, kWidth, kRow), Qt::AlignLeft | Qt::AlignVCenter, title);
    const double gridTop = top + kRow;
    const int lines = int(rows.size()) + 1; // the players, then the cards and notes
    p.setPen(QPen(Qt::black, 2));
    // One line more than there are rows, to close the grid at the bottom.
    for (int i = 0; i <= lines; ++i)
        p.drawLine(QPointF(kMargin, gridTop + i * kRow),
                   QPointF(kWidth - kMargin, gridTop + i * kRow));
    p.setPen(QPen(Qt::gray, 1));
    for (int c = 0; c <= columns; ++c)
        p.drawLine(QPointF(left + c * cell, gridTop),
                   QPointF(left + c * cell, gridTop + lines * kRow));
    // Drawn after the grey lines, one of which runs along the left edge of the cells and would
    // otherwise lie over the black one.
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(kMargin, gridTop), QPointF(kMargin, gridTop + lines * kRow));
    p.drawLine(QPointF(left, gridTop), QPointF(left, gridTop + lines * kRow));
    p.setFont(font(30));
    for (int i = 0; i < rows.size(); ++i)
        p.drawText(QRectF(kMargin + 10, gridTop + i * kRow, kNames - 20, kRow),
                   Qt::AlignLeft | Qt::AlignVCenter, player(rows[i]));
    p.drawText(QRectF(kMargin + 10, gridTop + rows.size() * kRow, kNames - 20, kRow),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("判罚/记录"));
    for (const SheetLayout::Cell &c : layout.cells) {
        // A cell without a row name belongs to the bottom row, for cards and notes. A row not on
        // this sheet, such as A2 in singles, gives -1 and is skipped, as is a column past the
        // grid.
        const int i = c.row.isEmpty() ? int(rows.size()) : int(rows.indexOf(c.row));
        if (i < 0 || c.column >= columns)
            continue;
        p.drawText(QRectF(left + c.column * cell, gridTop + i * kRow, cell, kRow), Qt::AlignCenter,
                   c.text);
    }
    p.setPen(QPen(Qt::black, 4));
    // The box spans the players' rows and leaves out the bottom one.
    for (const int column : layout.boxed) // 20 all, 29 all
        p.drawRect(QRectF(left + column * cell, gridTop, cell, rows.size() * kRow));
    p.setPen(QPen(Qt::black, 2));
    return gridTop + lines * kRow;
}
