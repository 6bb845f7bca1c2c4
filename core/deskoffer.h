#pragma once

#include "core/assignment.h"

#include <QJsonObject>
#include <QObject>

#include <optional>

class MatchSession;

// The desk's next match for this court, held for the operator, and the number of the last one
// answered (accepted or refused), which settles every copy of it and every older one. It says
// what the desk is to be answered; whoever holds it sends the answers and keeps the number.
class OfferBook
{
public:
    // What became of an assignment's bytes: held for the operator now, and the answer the desk
    // gets at once, if any (none for a copy of the one held or of the last one answered).
    struct Received
    {
        bool held = false;
        std::optional<QJsonObject> answer;
    };

    explicit OfferBook(qint64 lastAnswered = 0) : m_lastAnswered(lastAnswered) {}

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

// The desk's offers between the broker and the operator: each held and answered as the match
// stands, the accepted one started through the session's one input for it, which keeps the
// number answered with the match.
class DeskOffer : public QObject
{
    Q_OBJECT
public:
    explicit DeskOffer(MatchSession &session, QObject *parent = nullptr);

    // The broker's bytes, read with every bound again: held for the operator, answered "waiting"
    // at once while a match is in play; refused with the reason when it is not a valid
    // assignment or is stale. A copy of the last one answered is let pass without a word.
    void receive(const QByteArray &bytes);
    // The desk took its offer back (an empty retained message).
    void withdraw();
    // The operator's keys. Accepting during a match in play waits and says so.
    void accept();
    void refuse();
    const std::optional<Assignment> &offer() const { return m_book.offer(); }
    qint64 lastAnswered() const { return m_book.lastAnswered(); }

signals:
    // The offer came, went or was answered.
    void changed();
    // The court's answer for the desk: {id, seq, status, reason}.
    void answered(const QJsonObject &reply);
    void notice(const QString &text);

private:
    bool free() const;

    MatchSession &m_session;
    OfferBook m_book;
};
