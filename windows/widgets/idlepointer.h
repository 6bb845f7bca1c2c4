#pragma once

#include <QObject>

class QTimer;

// Hides the mouse pointer after a while without a movement and brings it back on the next one,
// over every window of the program at once: a countdown or any other window that opens under a
// resting pointer must not show it to the spectators again. The timer is a child named
// "pointerIdle".
class IdlePointer : public QObject
{
    Q_OBJECT
public:
    explicit IdlePointer(int idleMs, QObject *parent);
    ~IdlePointer() override;

    bool isHidden() const { return m_hidden; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hide();
    void show();

    QTimer *m_idle = nullptr;
    bool m_hidden = false;
};
