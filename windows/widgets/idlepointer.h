#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QTimer;

// Hides the mouse pointer after a while without a movement and brings it back on the next one,
// over every window of the program at once: a countdown or any other window that opens under a
// resting pointer must not show it to the spectators again. The timer is a child named
// "pointerIdle". It hides only where the spectators look (\`watched\`, by the pointer's global
// position): over the operator's own screen the pointer stays.
class IdlePointer : public QObject
{
    Q_OBJECT
public:
    using Watched = std::function<bool(const QPoint &)>;
    IdlePointer(int idleMs, Watched watched, QObject *parent);
    ~IdlePointer() override;

    bool isHidden() const { return m_hidden; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hide();
    void show();

    Watched m_watched;
    QTimer *m_idle = nullptr;
    bool m_hidden = false;
};
