#pragma once

#include <QByteArray>
#include <QString>

class Match;

// Every rally and note of the match, beside config.ini (rallies.json), written after every change
// once the board is painted: config.ini keeps finished games only, so this is what brings the
// game in play back after a crash or a power cut. The confirmed 退出 marks it, and the next start
// then begins the game in play at 0 : 0 as it always has.
class RallyFile
{
public:
    static constexpr qint64 kMaxBytes = 256 * 1024;

    explicit RallyFile(const QString &configPath);
    QString fileName() const { return m_path; }
    // What the file holds for a match; `quit` marks the confirmed 退出.
    static QByteArray image(const Match &match, bool quit);
    // False when the disk refused it, and why in `error`; the match goes on either way.
    bool write(const Match &match, bool quit, QString *error = nullptr) const;
    bool write(const QByteArray &image, QString *error = nullptr) const;
    // Into a match just read from config.ini: the rallies and notes of its finished games, and,
    // unless the last run ended with the confirmed 退出, the game in play as the rallies have it
    // (points, serve, its start). A file that does not read, is past its bounds, or does not
    // agree with config.ini's games changes nothing.
    void restore(Match &match) const;

private:
    QString m_path;
};
