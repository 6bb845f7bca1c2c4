#include "app/scoreboardapp.h"
#include "core/resultslog.h"
#include "windows/application.h"
#include "windows/scoresheet.h"

#include <QApplication>
#include <QDir>
#include <QSet>

#include <cstdio>
#include <cstring>

namespace {

// scoreboard --score-sheets <folder>: the sheet of every match in the court's results log, a PDF
// each named by its match id, with no window; the number written, or why not, on the console.
int writeScoreSheets(const QString &folder)
{
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "无法创建文件夹：%s\n", qPrintable(folder));
        return 1;
    }
    const ResultsLog log(ResultsLog::beside(ScoreboardApp::defaultConfigPath()));
    int written = 0;
    int failed = 0;
    QSet<QString> taken; // ids that clean to one name each get a file of their own
    for (const QJsonObject &entry : log.latest()) {
        if (ResultsLog::isWithdrawal(entry))
            continue;
        const MatchResult r = MatchResult::fromJson(entry);
        const QString base = ScoreSheet::fileName(r.id);
        QString name = base;
        for (int n = 2; taken.contains(name.toLower()); ++n)
            name = QStringLiteral("%1-%2").arg(base).arg(n);
        taken.insert(name.toLower()); // one file on a disk that ignores case, too
        const QString path = QDir(folder).filePath(name + QStringLiteral(".pdf"));
        QString error;
        if (ScoreSheet(r).writePdf(path, &error)) {
            ++written;
        } else {
            ++failed;
            std::fprintf(stderr, "未能写入 %s：%s\n", qPrintable(path), qPrintable(error));
        }
    }
    std::printf("记分表：%d 份已写入 %s\n", written, qPrintable(QDir(folder).absolutePath()));
    if (failed)
        std::fprintf(stderr, "%d 份未能写入\n", failed);
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--score-sheets") == 0) {
            // Drawn without a window: no display is needed, none is opened.
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            QGuiApplication app(argc, argv);
            return writeScoreSheets(QString::fromLocal8Bit(argv[i + 1]));
        }
    }
    QApplication app(argc, argv);
    setUpApplication(app);
    ScoreboardApp scoreboard;
    scoreboard.show();
    return app.exec();
}
