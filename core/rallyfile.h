#pragma once

#include "core/configini.h"

#include <QByteArray>
#include <QString>

class Match;

// Every rally and note of the match, beside config.ini (rallies.json), written after every change
// once the board is painted: config.ini keeps finished games only, so this is what brings the
// game in play back after a crash or a power cut. The confirmed 退出 marks it, and the next start
// then begins the game in play at 0 : 0 as it always has.
//
// Every save of config.ini writes this file first, with config.ini's whole [SYS] section and the
// save's number: a crash between the two files, or a config.ini the disk refused, finds the newer
// image here, so the two never disagree about a game that stands or one taken back.
class RallyFile
{
public:
    static constexpr qint64 kMaxBytes = 256 * 1024;
    // A [SYS] section larger than this (a hand-edited file) is not carried: the rallies must fit.
    static constexpr qsizetype kMaxIniChars = 64 * 1024;
    // config.ini's key for the number of its last save.
    static const QString kSaveKey;

    explicit RallyFile(const QString &configPath);
    QString fileName() const { return m_path; }
    // What the file holds for a match; `quit` marks the confirmed 退出; `save` and `ini` are the
    // number and the [SYS] section of the config.ini save it goes with.
    static QByteArray image(const Match &match, bool quit, int save = 0,
                            const ConfigIni::Entries &ini = {});
    // False when the disk refused it, and why in `error`; the match goes on either way.
    bool write(const QByteArray &image, QString *error = nullptr) const;

    // Before the match is read: where the file holds a later save of config.ini than `ini` does,
    // that save's [SYS] section replaces the image's. True when it did.
    bool rollForward(ConfigIni &ini) const;

    enum class Restored { Nothing, Used, Unused };
    struct Verdict
    {
        Restored what = Restored::Nothing;
        QString reason; // why a file there was not used
    };
    // Into a match just read from config.ini: the rallies and notes of its finished games, and,
    // unless the last run ended with the confirmed 退出, the game in play as the rallies have it
    // (points, serve, its start). A file that does not read, is past its bounds, or does not
    // agree with config.ini's games is not used; of one that only disagrees, the finished games
    // whose rallies add up to config.ini's are kept all the same.
    Verdict restore(Match &match) const;
    // A file not used, renamed beside so nothing of it is lost; the new name, or empty when it
    // could not be moved (or is no file of its own to move).
    QString keepAside(qint64 now) const;

private:
    QString m_path;
};
