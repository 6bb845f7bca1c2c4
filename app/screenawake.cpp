/*
 * Asks the system to keep the display on for the object's lifetime, by the method compiled in.
 * m_holding records whether the request was accepted, and the destructor undoes only an accepted
 * one.
 */
#include "app/screenawake.h"

#include <QGuiApplication>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(SCOREBOARD_HAVE_XSS)
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace {

#if defined(SCOREBOARD_HAVE_XSS)
Display *x11Display()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

bool suspendX11(bool suspend)
{
    Display *display = x11Display();
    int event = 0;
    int error = 0;
    if (!display || !XScreenSaverQueryExtension(display, &event, &error))
        return false;
    XScreenSaverSuspend(display, suspend ? True : False);
    // Xlib buffers requests; unflushed, this one could wait for later traffic.
    XFlush(display);
    return true;
}
#endif

} // namespace

ScreenAwake::ScreenAwake()
{
#if defined(Q_OS_WIN)
    // The call returns the previous state, or 0 on failure.
    m_holding =
        SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) != 0;
#elif defined(SCOREBOARD_HAVE_XSS)
    m_holding = suspendX11(true);
#endif
}

ScreenAwake::~ScreenAwake()
{
    if (!m_holding)
        return;
#if defined(Q_OS_WIN)
    // ES_CONTINUOUS alone clears the earlier flags, for the calling thread only.
    SetThreadExecutionState(ES_CONTINUOUS);
#elif defined(SCOREBOARD_HAVE_XSS)
    suspendX11(false);
#endif
}
