#pragma once

#include <QColor>
#include <QWidget>

class GridPanel;
class Label;
class QTimer;

// Full-screen countdown over the board: "T" for the technical pause, "R" for the rest between
// games, and a time-out that opens without counting. Its look is fixed at creation; afterwards it
// is only started and hidden. It says finished() when it hides itself, so the owner can take the
// keyboard back.
class Tfrm_timer : public QWidget
{
    Q_OBJECT
public:
    enum Kind { TimeOut = 1, Rest = 3, TechPause = 4 };

    struct Look
    {
        QColor background;
        QColor text;
        int timerSize;  // the number
        int letterSize; // "R" / "T"
    };

    Tfrm_timer(const Look &look, QWidget *board);

    // A count replaces whatever count is running; a time-out leaves a running count alone and
    // otherwise shows what the window showed last. changeEnds adds "交换场地" under the number
    // (the interval of the deciding game, when the players change ends).
    void start(Kind kind, int seconds, bool changeEnds = false);

    // The count showing or last shown.
    Kind kind() const { return m_kind; }
    int secondsLeft() const { return m_secondsLeft; }

    void Timer1Timer();
    void timerClick();

protected:
    void resizeEvent(QResizeEvent *event) override;

signals:
    void finished();
    void ticked(); // a new number shows

private:
    void FormCreate(const Look &look);
    void showSeconds();
    // A number size of 0: the largest at which the count's first number fits the number's cell.
    void fitNumber();

    GridPanel *G_Timer1 = nullptr;
    Label *lbl_rest = nullptr;
    Label *timer = nullptr;
    Label *lbl_ends = nullptr;
    QTimer *Timer1 = nullptr;
    Kind m_kind = Rest; // "R" at design
    bool m_fitNumber = false;
    int m_secondsLeft = 60; // the tag of the number label in the original design
};
