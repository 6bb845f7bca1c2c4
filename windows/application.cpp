#include "windows/application.h"

#include "windows/heldkeyfilter.h"
#include "windows/picture.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void setUpApplication(QApplication &app)
{
    app.setApplicationName(QStringLiteral("scoreboard"));
    app.setWindowIcon(programPicture());
    static HeldKeyFilter heldKeys;
    app.installNativeEventFilter(&heldKeys);
    // Qt's own texts (a line edit's context menu, standard buttons) in Chinese on any PC, as
    // every text of ours is.
    static QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    // Every text on the board is Chinese. A font that holds the Chinese glyphs itself spares each
    // size a search through the system's fallback fonts, and keeps one look for digits and names.
    // The first installed family of the list wins; none installed leaves the system's choice.
    static const char *const preferred[] = {"Microsoft YaHei UI",  "Microsoft YaHei",
                                            "Noto Sans CJK SC",    "Source Han Sans SC",
                                            "WenQuanYi Micro Hei", "PingFang SC"};
    const QStringList installed = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const char *family : preferred) {
        if (installed.contains(QLatin1String(family))) {
            QFont font = QApplication::font();
            font.setFamilies({QLatin1String(family)});
            QApplication::setFont(font);
            return;
        }
    }
}
