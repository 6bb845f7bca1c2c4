#pragma once

#include "core/matchsession.h"

#include <QColor>
#include <QWidget>

class GridPanel;
class Label;

// Full-screen countdown over the board: "T" for the technical pause, "R" for the rest between
// games, and a time-out that opens without counting. It draws the session's countdown clock: its
// look is fixed at creation; it shows when a count starts or the time-out opens, follows every
// second and hides when the count ends. A click on the number ends it.
class Tfrm_timer : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        QColor background;
        QColor text;
        int timerSize;  // the number
        int letterSize; // "R" / "T"
    };

    Tfrm_timer(const Look &look, MatchSession *session, QWidget *board);

    // Shows the session's count: a new count with its letter and full length, and "交换场地"
    // under the number at the deciding game's interval; the time-out shows what showed last.
    void start();
    // Over the board on the board's screen, wherever that has moved.
    void followBoard();

    // The count showing or last shown.
    int secondsLeft() const { return m_session->countdown().secondsLeft; }

    // The clock's second and the click on the number, both the session's.
    void Timer1Timer();
    void timerClick();

protected:
    void resizeEvent(QResizeEvent *event) override;

signals:
    void finished();
    // A right-click anywhere on it: the board's context menu, since the countdown covers the
    // board exactly when a card or an ending may be given.
    void menuRequested(QWidget *owner, const QPoint &pos);

private:
    void FormCreate(const Look &look);
    void showSeconds();
    // A number size of 0: the largest at which the count's first number fits the number's cell.
    void fitNumber();

    GridPanel *G_Timer1 = nullptr;
    Label *lbl_rest = nullptr;
    Label *timer = nullptr;
    Label *lbl_ends = nullptr;
    MatchSession *m_session;
    bool m_fitNumber = false;
};
