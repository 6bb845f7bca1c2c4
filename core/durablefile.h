#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

// The board's files must survive a power cut whole: every byte on the disk before the call
// returns, and a refusal said in the words the board shows.
namespace DurableFile {

// Flushes the OS's cache for the file; a file system that allocates late (ext4, NFS) reports a
// full disk only here.
bool syncToDisk(QFileDevice &file);

// Why a write to the file failed: the system's reason, or a disk that took fewer bytes than given.
QString writeError(const QFileDevice &file);

// Replaces the file at `path` with `bytes` (making its folder), or leaves it as it was and says
// why; a link, a pipe or a device at `path` is refused.
bool save(const QString &path, const QByteArray &bytes, QString *error);

} // namespace DurableFile
