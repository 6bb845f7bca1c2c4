/*
 * Keeps at most one offered match until the operator accepts or refuses it, or the desk withdraws
 * it, and turns each step into the answer the desk gets. OfferBook makes the decisions and emits
 * nothing; DeskOffer feeds it bytes, the session's time and whether the court is free, then emits
 * the results as signals. Both answering paths pass through settle(), which empties the book and
 * records the number, before the session is told.
 */
#include "core/deskoffer.h"

#include "core/matchsession.h"

QString OfferBook::busyText()
{
    return QStringLiteral("比赛进行中，本场结束后可接受");
}

QJsonObject OfferBook::waiting(const Assignment &a)
{
    return Assignment::answer(a.id, a.seq, QLatin1String(Assignment::kWaiting), busyText());
}

OfferBook::Received OfferBook::receive(const QByteArray &bytes, qint64 nowMs, bool free)
{
    QString reason;
    const std::optional<Assignment> a = Assignment::parse(bytes, m_lastAnswered, &reason, nowMs);
    if (!a) {
        // Silent only for the broker's copy of the last one answered: a number it cannot even
        // read (2^53 + 1) still gets its answer.
        if (m_lastAnswered == 0 || Assignment::seqOf(bytes) != m_lastAnswered)
            return {false, Assignment::refusal(bytes, reason)};
        return {};
    }
    // With number 7 held, another 7 is silent, a 6 is refused and leaves 7 in place, and an 8
    // replaces it without an answer for 7.
    if (m_offer && a->seq == m_offer->seq)
        return {}; // the same again, as the broker brings it on every connect
    if (m_offer && a->seq < m_offer->seq)
        return {false, Assignment::answer(a->id, a->seq, QLatin1String(Assignment::kRefused),
                                          QStringLiteral("序号已过时"))};
    m_offer = a;
    if (!free)
        return {true, waiting(*a)};
    return {true, std::nullopt};
}

// The last answered number stays as it is: an offer taken back was never answered.
std::optional<Assignment> OfferBook::withdraw()
{
    std::optional<Assignment> was;
    was.swap(m_offer);
    return was;
}

// Needs a held offer, which accept() and refuse() check first. The copy is taken before the reset
// empties it.
Assignment OfferBook::settle()
{
    const Assignment a = *m_offer;
    m_offer.reset();
    m_lastAnswered = a.seq;
    return a;
}

DeskOffer::DeskOffer(MatchSession &session, QObject *parent)
    : QObject(parent), m_session(session), m_book(session.deskSeq())
{
}

bool DeskOffer::free() const
{
    return m_session.match().canTakeNext();
}

void DeskOffer::receive(const QByteArray &bytes)
{
    const OfferBook::Received r = m_book.receive(bytes, m_session.now(), free());
    if (r.held)
        emit changed();
    if (r.answer)
        emit answered(*r.answer);
}

void DeskOffer::withdraw()
{
    if (const std::optional<Assignment> was = m_book.withdraw()) {
        emit changed();
        emit notice(QStringLiteral("已撤回：") + was->text());
    }
}

void DeskOffer::accept()
{
    if (!m_book.offer())
        return;
    // The offer stays in the book here, so the operator can accept it again once the match is
    // over.
    if (!free()) {
        emit notice(OfferBook::busyText());
        emit answered(OfferBook::waiting(*m_book.offer()));
        return;
    }
    const Assignment a = m_book.settle();
    m_session.startDeskMatch(a);
    emit changed();
    emit notice(QStringLiteral("已接受：") + a.text());
    emit answered(Assignment::answer(a.id, a.seq, QLatin1String(Assignment::kAccepted), {}));
}

void DeskOffer::refuse()
{
    if (!m_book.offer())
        return;
    const Assignment a = m_book.settle();
    // No match starts to carry the number, so the session is given it separately.
    m_session.keepDeskSeq(a.seq);
    emit changed();
    emit notice(QStringLiteral("已拒绝：") + a.text());
    emit answered(Assignment::answer(a.id, a.seq, QLatin1String(Assignment::kRefused),
                                     QStringLiteral("操作员拒绝")));
}
