#pragma once

#include <QAbstractNativeEventFilter>

#include <QByteArray>

// One press, one command, on X11 too. A held key makes the X server send a release and a press
// with the same timestamp at every repeat; Qt marks that press as a repeat only when it is already
// queued at the moment Qt reads the release, so on a busy machine repeats arrive as fresh presses
// and QAction::setAutoRepeat(false) lets them through. This filter drops every press that follows
// the release of the same key at the same server time, before Qt sees it. Other platforms flag
// repeats themselves and never send X events, so the filter is inert there.
class HeldKeyFilter : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    quint8 m_releasedKey = 0;
    quint32 m_releaseTime = 0;
    bool m_haveRelease = false;
};
