#include "core/durablefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace DurableFile {

bool syncToDisk(QFileDevice &file)
{
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

QString writeError(const QFileDevice &file)
{
    if (file.error() != QFileDevice::NoError && !file.errorString().isEmpty())
        return file.errorString();
    return QStringLiteral("磁盘已满或无法写入"); // "disk full or refused the write"
}

bool save(const QString &path, const QByteArray &bytes, QString *error)
{
    // Never through a link (the bytes would land in whatever file it names) nor over a pipe or a
    // device: refused, and said.
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isFile())) {
        if (error)
            *error = info.isSymLink() ? QStringLiteral("是符号链接，已拒绝写入")
                                      : QStringLiteral("不是普通文件，已拒绝写入");
        return false;
    }
    // A first start has no Documents folder yet.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("无法创建文件夹"); // "cannot create the folder"
        return false;
    }
    QSaveFile file(path);
    // QSaveFile buffers: a full disk shows only in the flush, and commit() would rename the short
    // file over the good one all the same. Every byte on the disk first, then the rename.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
        syncToDisk(file) && file.commit())
        return true;
    if (error)
        *error = writeError(file);
    file.cancelWriting();
    return false;
}

} // namespace DurableFile
