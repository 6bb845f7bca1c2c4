#pragma once

#include "core/assignment.h"

#include <QJsonObject>

#include <optional>

// The desk's next match for this court, held for the operator, and the number of the last one
// answered (accepted or refused), which settles every copy of it and every older one. It says
// what the desk is to be answered; whoever holds it sends the answers and keeps the number.
class DeskOffer
{
public:
    // What became of an assignment's bytes: held for the operator now, and the answer the desk
    // gets at once, if any (none for a copy of the one held or of the last one answered).
    struct Received
    {
        bool held = false;
        std::optional<QJsonObject> answer;
    };

    explicit DeskOffer(qint64 lastAnswered = 0) : m_lastAnswered(lastAnswered) {}

    // Read with every bound again. Free: the court could take a match now; if not, the desk
    // hears at once that it waits.
    Received receive(const QByteArray &bytes, qint64 nowMs, bool free);
    // The desk took it back: the offer that was held, if one was.
    std::optional<Assignment> withdraw();
    // The operator accepted or refused it: its number is the last answered from now on.
    Assignment settle();

    const std::optional<Assignment> &offer() const { return m_offer; }
    qint64 lastAnswered() const { return m_lastAnswered; }

    // What the court says while its match is in play.
    static QString busyText();
    static QJsonObject waiting(const Assignment &a);

private:
    std::optional<Assignment> m_offer;
    qint64 m_lastAnswered = 0;
};
