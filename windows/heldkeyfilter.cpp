#include "windows/heldkeyfilter.h"

namespace {

// The first fields of an X11 key event as the X protocol encodes it (and xcb hands it over):
// event code, key code, sequence number, server time in milliseconds.
struct XKeyEventHead
{
    quint8 responseType;
    quint8 keyCode;
    quint16 sequence;
    quint32 time;
};

constexpr quint8 kKeyPress = 2;
constexpr quint8 kKeyRelease = 3;
constexpr quint8 kSentEventBit = 0x80;

} // namespace

bool HeldKeyFilter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != QByteArrayLiteral("xcb_generic_event_t") || !message)
        return false;
    const auto *event = static_cast<const XKeyEventHead *>(message);
    const quint8 type = event->responseType & ~kSentEventBit;
    if (type == kKeyRelease) {
        m_haveRelease = true;
        m_releasedKey = event->keyCode;
        m_releaseTime = event->time;
        return false;
    }
    if (type != kKeyPress)
        return false;
    const bool repeat =
        m_haveRelease && event->keyCode == m_releasedKey && event->time == m_releaseTime;
    m_haveRelease = false;
    return repeat;
}
