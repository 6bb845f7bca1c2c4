#include "windows/widgets/idlepointer.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

IdlePointer::IdlePointer(int idleMs, Watched watched, QObject *parent)
    : QObject(parent), m_watched(std::move(watched))
{
    // Qt hands a movement without buttons only to widgets that track the mouse, and otherwise
    // only to the application's filters; watching there sees it over every window.
    qApp->installEventFilter(this);
    m_idle = new QTimer(this);
    m_idle->setObjectName(QStringLiteral("pointerIdle"));
    m_idle->setSingleShot(true);
    m_idle->setInterval(idleMs);
    connect(m_idle, &QTimer::timeout, this, &IdlePointer::hide);
    m_idle->start();
}

IdlePointer::~IdlePointer()
{
    if (m_hidden)
        QGuiApplication::restoreOverrideCursor();
}

bool IdlePointer::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::MouseMove)
        show();
    return false;
}

void IdlePointer::hide()
{
    // An application-wide cursor also wins over a widget's own, such as the countdown number's
    // pointing hand, and reaches windows created while it is set.
    // The pointer rests where it is until it moves, and a move shows it: where it rests decides.
    if (m_hidden || !m_watched(QCursor::pos()))
        return;
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    m_hidden = true;
}

void IdlePointer::show()
{
    if (m_hidden)
        QGuiApplication::restoreOverrideCursor();
    m_hidden = false;
    m_idle->start();
}
