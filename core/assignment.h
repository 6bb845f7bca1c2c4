#pragma once

#include "core/boardsettings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The desk's next match for a court, as the broker brings it (badminton/courts/<court>/next):
//   {"seq": 7, "id": "MS-SF-1", "num": "37", "event": "男子单打", "round": "半决赛", "format": 21,
//    "A": {"team": "中国队", "players": ["石宇奇"]}, "B": {"team": "丹麦队", "players":
//    ["安赛龙"]}, "umpire": "…", "serviceJudge": "…"}
// Read here and nowhere else, with every bound: nothing from the network reaches the operator
// unless it is an assignment within them.
struct Assignment
{
    static constexpr int kMaxBytes = 16 * 1024;
    static constexpr int kMaxText = 64;   // characters of any one text
    static constexpr int kMaxFields = 32; // keys of any one object
    static constexpr int kMaxId = 40;

    struct Side
    {
        QString team;
        QStringList players; // one, or two for doubles
    };

    qint64 seq = 0;
    QString id;
    QString num;
    QString event;
    QString round;
    int format = 21;
    Side A;
    Side B;
    QString umpire;
    QString serviceJudge;

    // How far a sequence number may run ahead of this court's clock (ms since the epoch).
    static constexpr qint64 kSeqAhead = 24LL * 3600 * 1000;

    // The assignment these bytes hold, or nullopt and why (in Chinese, for the desk's answer).
    // lastSeq: the last sequence number this court answered; one not above it is stale.
    // nowMs: the court's clock; the desk numbers by its own, so one more than a day ahead is
    // refused instead of ending every later assignment.
    static std::optional<Assignment> parse(const QByteArray &bytes, qint64 lastSeq, QString *reason,
                                           qint64 nowMs);
    // No control, format or line-separator character, no markup: shown as it stands (a label
    // that takes it for rich text must never load or draw what a sender chose).
    static bool plainText(const QString &text);
    // A side's players as the board shows them: "梁伟铿/王昶".
    static QString players(const Side &side);
    // The names, teams, match name and format it brings, as the settings' OK would set them.
    MatchNames names() const;
    // What the operator reads: "下一场 #37 男子单打 半决赛：张三 对 李四".
    QString text() const;
    // The same object again, as it passes from the broker's process to the board.
    QJsonObject toJson() const;

    // The court's answers on badminton/courts/<court>/reply.
    static constexpr char kAccepted[] = "accepted";
    static constexpr char kWaiting[] = "waiting";
    static constexpr char kRefused[] = "refused";
    // {id, seq, status, reason}: the id and seq echoed only where they are of their kind.
    static QJsonObject answer(const QString &id, qint64 seq, const QString &status,
                              const QString &reason = {});
    // The refusal of bytes that are no assignment, with what of id and seq they hold.
    static QJsonObject refusal(const QByteArray &bytes, const QString &reason);
    // The sequence number the bytes carry, 0 if none.
    static qint64 seqOf(const QByteArray &bytes);
};
