#pragma once

#include <QWidget>

class GridPanel;
class Label;
class QTimer;
class Tfrmmain;

// Full-screen countdown over the board: "T" for the technical pause, "R" for the rest between
// games. Colours and sizes are read once, at creation; afterwards it is only shown and hidden.
class Tfrm_timer : public QWidget
{
    Q_OBJECT
public:
    explicit Tfrm_timer(Tfrmmain *main);

    void Timer1Timer();
    void timerClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void showSeconds();

    Tfrmmain *m_main;
    GridPanel *G_Timer1 = nullptr;
    Label *lbl_rest = nullptr;
    Label *timer = nullptr;
    QTimer *Timer1 = nullptr;
    int m_secondsLeft = 60; // the tag of the number label in the original design
};
