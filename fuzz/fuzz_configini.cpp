// libFuzzer target: any bytes read as config.ini. Reading must not crash or hang, and what the
// image writes must read back as the same sections, keys and values.
#include "core/configini.h"

#include <cstdint>
#include <cstdlib>

namespace {

QStringList snapshot(const ConfigIni &ini)
{
    QStringList out;
    for (const QString &section : ini.sections()) {
        out.append(QLatin1Char('[') + section + QLatin1Char(']'));
        for (const QString &key : ini.keys(section)) {
            out.append(key + QLatin1Char('=') + ini.readString(section, key, QStringLiteral("\0")));
            ini.readInteger(section, key, 0);
            ini.readBool(section, key, false);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const auto legacy : {QStringConverter::Utf8, QStringConverter::Latin1}) {
        ConfigIni first(QStringLiteral("config.ini"), bytes, legacy);
        const QByteArray written = first.encodedText();
        ConfigIni second(QStringLiteral("config.ini"), written, legacy);
        if (snapshot(first) != snapshot(second) || first.text() != second.text())
            std::abort();
        // A second write of what was read back changes nothing either.
        if (second.encodedText() != written)
            std::abort();
    }
    return 0;
}
