/*
 * Builds the operator's window and keeps it showing the state of the session. A change of the
 * match arrives through changed() and leads to draw(), which refreshes the score, clock, cards,
 * buttons, history and offer from one BoardState; a timer refreshes just the time on court in
 * between. Results and notices go by their own routes to the panels that hold them. In the other
 * direction the command buttons trigger actions or open menus, and the window applies no rules
 * itself: it asks the session what can run.
 */
#include "windows/untconsole.h"

#include "core/deskoffer.h"
#include "core/matchsession.h"
#include "windows/historybox.h"
#include "windows/noticespanel.h"
#include "windows/offerbox.h"
#include "windows/resultspanel.h"
#include "windows/widgets/argb.h"
#include "windows/widgets/boardpreview.h"
#include "windows/widgets/courtpicture.h"
#include "windows/widgets/sidecolumn.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

Tfrm_console::Tfrm_console(MatchSession *session, const QList<Button> &buttons, QWidget *parent)
    : QWidget(parent, Qt::Window), m_session(session)
{
    setObjectName(QStringLiteral("frm_console"));
    setWindowTitle(QStringLiteral("控制台"));
    resize(1280, 720);

    preview = new BoardPreview;
    lbl_match = new QLabel;
    lbl_match->setObjectName(QStringLiteral("lbl_match"));
    lbl_match->setWordWrap(true);
    QFont big = font();
    big.setPointSize(14);
    lbl_match->setFont(big);
    // Where the match stands beyond the score: game or match point and where the serve goes
    // (in colour: the operator must not miss it), then the time on court.
    lbl_phase = new QLabel;
    lbl_phase->setObjectName(QStringLiteral("lbl_phase"));
    lbl_phase->setFont(big);
    lbl_phase->setWordWrap(true); // doubles names are long
    // Where the players stand and who serves to whom, as the umpire checks it on court.
    court = new CourtPicture;
    lbl_time = new QLabel;
    lbl_time->setObjectName(QStringLiteral("lbl_time"));
    lbl_time->setWordWrap(true);
    // The time on court runs between changes of the match.
    auto *seconds = new QTimer(this);
    seconds->start(1000);
    // Just the time line is redrawn, and just while the window is shown; the score and the
    // countdown wait for changed().
    connect(seconds, &QTimer::timeout, this, [this] {
        if (isVisible())
            drawTime(m_session->state());
    });

    auto *clock = new QGroupBox(QStringLiteral("计时"));
    lbl_countdown = new QLabel;
    lbl_countdown->setObjectName(QStringLiteral("lbl_countdown"));
    lbl_countdown->setFont(big);
    btn_endCountdown = new QPushButton(QStringLiteral("结束计时"));
    btn_endCountdown->setObjectName(QStringLiteral("btn_endCountdown"));
    auto *clockLayout = new QVBoxLayout(clock);
    clockLayout->addWidget(lbl_countdown);
    clockLayout->addWidget(btn_endCountdown);
    // Ending the countdown goes straight to the session, while the command buttons below go
    // through their actions.
    connect(btn_endCountdown, &QPushButton::clicked, session, &MatchSession::endCountdown);

    m_offer = new OfferBox(big);

    m_history = new HistoryBox(session);
    // The notices and the day's results share the space under the history, a tab each: the
    // laptop's screen has no height to spare.
    m_notices = new NoticesPanel;

    // Files are offered first in the folder that holds the session's store.
    m_results = new ResultsPanel(QFileInfo(session->store().fileName()).absolutePath());
    // A failed save or print becomes a notice, which also brings the notices' tab to the front.
    connect(m_results, &ResultsPanel::failed, this, &Tfrm_console::showNotice);

    m_commands = new QGridLayout;
    QFont buttonFont = font();
    buttonFont.setPointSize(13);
    // The point buttons stand on the halves their sides are drawn on (see drawButtons); the
    // rest fill the cell between them, then the rows below.
    int placed = 0;
    for (const Button &b : buttons) {
        auto *button = new QPushButton;
        button->setObjectName(QStringLiteral("btn_") + b.action->objectName());
        button->setFont(buttonFont);
        button->setMinimumHeight(64);
        button->setFocusPolicy(Qt::NoFocus); // the keyboard stays with the shortcuts
        // A button with a menu opens it on a click; its action is not triggered from here.
        if (b.menu)
            button->setMenu(b.menu);
        else
            connect(button, &QPushButton::clicked, b.action, &QAction::trigger);
        // Kept before the side is looked at: draw() sets the texts from this list, and
        // drawButtons() finds in it the point buttons, which get no cell below.
        m_buttons.append({button, b});
        if (b.side() != 0)
            continue;
        // The first goes to the middle of the top row, between the two sides. The rest fill rows
        // of five: the second lands in row 1, column 0, the sixth in row 1, column 4, the seventh
        // in row 2, column 0.
        if (placed == 0)
            m_commands->addWidget(button, 0, 2);
        else
            m_commands->addWidget(button, 1 + (placed - 1) / 5, (placed - 1) % 5);
        ++placed;
    }

    auto *side = new SideColumn;
    side->addWidget(lbl_match);
    side->addWidget(lbl_phase);
    side->addWidget(court);
    side->addWidget(lbl_time);
    lbl_cards = new QLabel;
    lbl_cards->setObjectName(QStringLiteral("lbl_cards"));
    lbl_cards->setTextFormat(Qt::RichText); // the marks; the names are escaped
    lbl_cards->setWordWrap(true);
    lbl_cards->hide();
    side->addWidget(lbl_cards);
    side->addWidget(m_offer);
    side->addWidget(clock);
    side->addWidget(m_history, 2);
    // Lists shrink before the window outgrows the laptop's screen.
    for (QListWidget *list : {m_history->list(), m_notices->list(), m_results->list()})
        list->setMinimumHeight(48);
    tab_info = new QTabWidget;
    tab_info->setObjectName(QStringLiteral("tab_info"));
    tab_info->setFocusPolicy(Qt::NoFocus);
    // The notices have to stay the first tab: showNotice() turns to index 0.
    tab_info->addTab(m_notices, QStringLiteral("提示"));
    tab_info->addTab(m_results, QStringLiteral("今日成绩"));
    side->addWidget(tab_info, 1);
    // The column scrolls rather than push the window off the laptop's 768 lines: an offer, a
    // count, the history and the day's results all at once still leave the command buttons on
    // the screen.
    auto *sideWidget = new QWidget;
    // The widgets added so far had no parent; this hands them to sideWidget, which the scroll area
    // then owns.
    sideWidget->setLayout(side);
    side->setContentsMargins(0, 0, 0, 0);
    auto *sideArea = new QScrollArea;
    sideArea->setObjectName(QStringLiteral("area_side"));
    sideArea->setWidget(sideWidget);
    // The column takes the width of the area, so its labels wrap to it; there is no sideways bar
    // to reach anything wider.
    sideArea->setWidgetResizable(true);
    sideArea->setFrameShape(QFrame::NoFrame);
    sideArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideArea->setFocusPolicy(Qt::NoFocus);
    sideArea->setMinimumHeight(120);
    auto *top = new QHBoxLayout;
    // The preview keeps the board's shape, bound by the height: the column takes the width left.
    top->addWidget(preview, 5);
    top->addWidget(sideArea, 2);
    auto *layout = new QVBoxLayout(this);
    // Extra height goes to the preview and the column; the buttons keep their own height.
    layout->addLayout(top, 1);
    layout->addLayout(m_commands);

    // draw() writes to the widgets made above, so it is connected after them.
    connect(session, &MatchSession::changed, this, &Tfrm_console::draw);
    // The log is read once; each result after it comes alone, so a long day costs the deciding
    // 下一局 nothing.
    connect(session, &MatchSession::resultLogged, m_results, &ResultsPanel::showResult);
    // Old results take the same way as new ones, so showResult() leaves out those withdrawn or of
    // another day. Each goes on top of the one before: the last one handed over ends up first.
    for (const QJsonObject &r : session->results().latest())
        m_results->showResult(r);
    // The first draw() comes from here, once the widgets it uses have been made.
    showSettings(session->settings());
}

void Tfrm_console::bindOffer(DeskOffer *desk, QAction *accept, QAction *refuse)
{
    m_offer->bind(desk, accept, refuse);
    // A change at the desk redraws the offer alone.
    connect(desk, &DeskOffer::changed, this, &Tfrm_console::drawOffer);
}

bool Tfrm_console::saveResults(const QString &path) const
{
    return m_results->saveResults(path);
}

void Tfrm_console::drawOffer()
{
    // Runs for a change at the desk and, through draw(), for a change of the match: the first
    // decides whether there is an offer, the second whether it can be taken.
    m_offer->draw(m_session->match().canTakeNext());
}

void Tfrm_console::showSettings(const BoardSettings &v)
{
    // The full draw after the colours also reads the actions' shortcuts again, so changed keys
    // show on the buttons.
    preview->setColours(argb(v.Color), argb(v.Color_Score), argb(v.Color_fqq));
    draw(m_session->state());
}

void Tfrm_console::showNotice(const QString &text)
{
    tab_info->setCurrentIndex(0); // a notice is for reading now
    m_notices->showNotice(text);
}

void Tfrm_console::showSaveError(const QString &text)
{
    m_notices->showSaveError(text);
}

void Tfrm_console::showLinks(const QString &text)
{
    m_notices->showLinks(text);
}

void Tfrm_console::draw(const BoardState &s)
{
    preview->setState(s);
    // The text for a game in play; the branches below replace it. An ending with a text of its own
    // is tested first, so it wins over matchOver.
    QString where = QStringLiteral("第%1局 · %2分制").arg(s.game).arg(s.format);
    if (!s.endingText().isEmpty()) {
        where = QStringLiteral("比赛结束 ") + s.endingText();
        if (!s.winner.isEmpty())
            where +=
                QStringLiteral("，%1 胜").arg(s.winner == QLatin1String("A") ? s.nameA : s.nameB);
    } else if (s.phase == QLatin1String("matchOver")) {
        // The winner's games come first: when A has 1 game and B has 2, this reads B's name and
        // 2:1.
        const bool a = s.winner == QLatin1String("A");
        where = QStringLiteral("比赛结束 %1 %2:%3")
                    .arg(a ? s.nameA : s.nameB)
                    .arg(a ? s.gamesA : s.gamesB)
                    .arg(a ? s.gamesB : s.gamesA);
    } else if (s.phase == QLatin1String("gameOver")) {
        where = QStringLiteral("本局结束 %1:%2，按 下一局").arg(s.pointsA).arg(s.pointsB);
    }
    lbl_match->setText(QStringLiteral("%1\n%2 %3 : %4 %5\n%6")
                           .arg(s.matchName, s.teamA, s.nameA, s.nameB, s.teamB, where));
    if (!s.countdown.showing) {
        lbl_countdown->setText(QStringLiteral("无"));
    } else if (s.countdown.kind.isEmpty()) {
        // A count without a kind shows the time passed, not the time left.
        lbl_countdown->setText(QStringLiteral("暂停：已 %1").arg(s.clockTime()));
    } else {
        // A kind other than R is shown as T.
        const QString kind = s.countdown.kind == QLatin1String("R") ? QStringLiteral("局间休息 R")
                                                                    : QStringLiteral("技术暂停 T");
        QString text = QStringLiteral("%1：剩余 %2 秒").arg(kind).arg(s.countdown.seconds);
        if (s.countdown.changeEnds)
            text += QStringLiteral("\n交换场地");
        lbl_countdown->setText(text);
    }
    drawPhase(s);
    court->setState(s);
    drawTime(s);
    drawCards(s);
    btn_endCountdown->setEnabled(s.countdown.showing);
    drawButtons(s.swapped);
    for (const auto &[button, b] : std::as_const(m_buttons)) {
        // A button without a command stays enabled and keeps its own text; for the others the
        // session says whether the command can run now, and the text is made with the sides'
        // current names.
        button->setEnabled(!b.command || m_session->canRun(*b.command));
        const QString text = b.command ? commandText(*b.command, s.nameA, s.nameB) : b.text;
        // The keys stand on a second line, or are left out when the action has no shortcut.
        const QString keys = b.action->shortcut().toString(QKeySequence::NativeText);
        button->setText(keys.isEmpty() ? text : text + u'\n' + keys);
    }
    m_history->draw();
    drawOffer();
}

void Tfrm_console::drawPhase(const BoardState &s)
{
    // Sides come as letters: one for a single side, more than one when both stand at the point. A
    // side without a name is shown by its letter.
    auto who = [&s](const QString &sides) {
        if (sides.size() > 1)
            return QStringLiteral("双方");
        const QString &name = sides == QLatin1String("A") ? s.nameA : s.nameB;
        return name.isEmpty() ? sides : name;
    };
    // Match point is tested first, so a point that is both is shown as match point.
    QString text;
    if (!s.matchPoint.isEmpty())
        text = QStringLiteral("赛点 ") + who(s.matchPoint);
    else if (!s.gamePoint.isEmpty())
        text = QStringLiteral("局点 ") + who(s.gamePoint);
    // A filled rightA leads to the doubles text; with it empty, the branch below names just the
    // side and its court.
    if (s.phase == QLatin1String("playing") && !s.rightA.isEmpty()) {
        // Doubles: who serves from where, to whom, as the umpire checks it on court.
        auto player = [&s](const QString &id) {
            // The id B2 asks for player 2 out of side B's names.
            return playerName(id.startsWith(u'B') ? s.nameB : s.nameA, id.mid(1).toInt());
        };
        const QString court = s.serviceCourt == QLatin1String("right") ? QStringLiteral("右区")
                                                                       : QStringLiteral("左区");
        // The dot separates the serve from a game or match point and is left out when there is
        // none.
        text += (text.isEmpty() ? QString() : QStringLiteral(" · ")) +
                QStringLiteral("发球：%1（%2）→ 接发球：%3")
                    .arg(player(s.server), court, player(s.receiver));
    } else if (s.phase == QLatin1String("playing")) {
        const QString court = s.serviceCourt == QLatin1String("right") ? QStringLiteral("右区发球")
                                                                       : QStringLiteral("左区发球");
        const QString server = who(s.serveA ? QStringLiteral("A") : QStringLiteral("B"));
        text += (text.isEmpty() ? QString() : QStringLiteral(" · ")) + court + u' ' + server;
    }
    lbl_phase->setText(text);
    lbl_phase->setStyleSheet(s.gamePoint.isEmpty() ? QString() : QStringLiteral("color: #c00000;"));
}

void Tfrm_console::drawTime(const BoardState &s)
{
    // Nothing timed yet, no seconds and no finished game: a dash stands instead of a length of
    // zero.
    if (s.elapsedSeconds == 0 && s.finished.isEmpty()) {
        lbl_time->setText(QStringLiteral("用时 —"));
        return;
    }
    QString text = QStringLiteral("用时 ") + BoardState::duration(s.elapsedSeconds);
    for (qsizetype g = 0; g < s.finishedSeconds.size(); ++g)
        text += QStringLiteral("　第%1局 %2")
                    .arg(g + 1)
                    .arg(BoardState::duration(s.finishedSeconds[g]));
    lbl_time->setText(text);
}

void Tfrm_console::drawCards(const BoardState &s)
{
    QStringList lines;
    for (const MatchResult::Card &c : s.cards) {
        // Yellow for a warning, red for a fault, black for anything else.
        const QString colour = c.card == QLatin1String("warning") ? QStringLiteral("#f0c000")
                               : c.card == QLatin1String("fault") ? QStringLiteral("#d00000")
                                                                  : QStringLiteral("#000000");
        // The text is escaped once it is put together, so a name with < or & stays text. The span
        // stays outside the escaping, or it would be printed instead of colouring the mark.
        lines << QStringLiteral("<span style=\"color:%1\">■</span> %2")
                     .arg(colour, QStringLiteral("%1（第%2局 %3:%4）")
                                      .arg(c.text(s.nameA, s.nameB))
                                      .arg(c.game)
                                      .arg(c.a)
                                      .arg(c.b)
                                      .toHtmlEscaped());
    }
    lbl_cards->setText(lines.join(QStringLiteral("<br>")));
    // Without cards the label is hidden and takes no room in the column.
    lbl_cards->setVisible(!lines.isEmpty());
}

void Tfrm_console::drawButtons(bool swapped)
{
    // draw() calls this on every change; the grid is touched just when the sides have changed
    // over.
    if (m_buttonsSwapped == swapped)
        return;
    m_buttonsSwapped = swapped;
    // Side A's pair on the left unless the ends changed; each side's +1 at the outer edge.
    for (const auto &[button, b] : std::as_const(m_buttons)) {
        if (b.side() == 0)
            continue;
        // Not swapped, A's +1 is in column 0, A's other button in 1, B's other in 3 and B's +1 in
        // 4. Swapped, B takes columns 0 and 1 and A takes 3 and 4, with +1 again outermost. Column
        // 2 is left to the first button without a side.
        const bool left = (b.side() == 'A') != swapped;
        const bool plus = b.command == Command::APoint || b.command == Command::BPoint;
        // Out of the old cell before it goes into the new one; at the first placing there is no
        // old cell and this does nothing.
        m_commands->removeWidget(button);
        m_commands->addWidget(button, 0, left ? (plus ? 0 : 1) : (plus ? 4 : 3));
    }
}

void Tfrm_console::closeEvent(QCloseEvent *event)
{
    if (m_closable) {
        event->accept();
        return;
    }
    // The window stays open and the wish to close is passed on. m_closable has to be true before
    // the window is closed again, or the request ends here once more.
    event->ignore();
    emit closeRequested();
}
