// Helper of tst_crashsafe: flushes config.ini over and over, each time as one new version, until
// it is killed.
#include "core/configini.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    ConfigIni ini(QString::fromLocal8Bit(argv[1]));
    const QString sys = QStringLiteral("SYS");
    for (int version = ini.readInteger(sys, QStringLiteral("version"), 0) + 1;; ++version) {
        ini.writeInteger(sys, QStringLiteral("version"), version);
        for (int k = 0; k < 200; ++k)
            ini.writeString(sys, QStringLiteral("key%1").arg(k),
                            QStringLiteral("%1 选手%2").arg(version).arg(k));
        if (!ini.UpdateFile())
            return 1;
    }
}
