#include "core/deskoffer.h"

QString DeskOffer::busyText()
{
    return QStringLiteral("比赛进行中，本场结束后可接受");
}

QJsonObject DeskOffer::waiting(const Assignment &a)
{
    return Assignment::answer(a.id, a.seq, QLatin1String(Assignment::kWaiting), busyText());
}

DeskOffer::Received DeskOffer::receive(const QByteArray &bytes, qint64 nowMs, bool free)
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

std::optional<Assignment> DeskOffer::withdraw()
{
    std::optional<Assignment> was;
    was.swap(m_offer);
    return was;
}

Assignment DeskOffer::settle()
{
    const Assignment a = *m_offer;
    m_offer.reset();
    m_lastAnswered = a.seq;
    return a;
}
