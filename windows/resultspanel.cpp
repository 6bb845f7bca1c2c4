/*
 * Keeps the day's results twice, as log entries in m_today for saving and as rows in lst_results
 * for the operator, and writes them out on request. showResult() is where both change, with
 * m_resultItems leading from a match id to its row, so the three have to stay in step. The buttons
 * open dialogs that return at once; the saving or printing runs later, from the dialog's signal. A
 * failure is reported through failed(), while a cancelled dialog reports nothing.
 */
#include "windows/resultspanel.h"

#include "core/boardstate.h"
#include "core/durablefile.h"
#include "core/resultslog.h"
#include "windows/scoresheet.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

ResultsPanel::ResultsPanel(const QString &folder, QWidget *parent)
    : QWidget(parent), m_folder(folder)
{
    lst_results = new QListWidget;
    lst_results->setObjectName(QStringLiteral("lst_results"));
    lst_results->setFocusPolicy(Qt::NoFocus);
    auto *btn_saveResults = new QPushButton(QStringLiteral("保存为CSV…"));
    btn_saveResults->setObjectName(QStringLiteral("btn_saveResults"));
    btn_saveResults->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(lst_results);
    auto *btn_sheet = new QPushButton(QStringLiteral("记分表…"));
    btn_sheet->setObjectName(QStringLiteral("btn_sheet"));
    btn_sheet->setFocusPolicy(Qt::NoFocus);
    auto *btn_printSheet = new QPushButton(QStringLiteral("打印记分表…"));
    btn_printSheet->setObjectName(QStringLiteral("btn_printSheet"));
    btn_printSheet->setFocusPolicy(Qt::NoFocus);
    auto *resultButtons = new QHBoxLayout;
    resultButtons->addWidget(btn_saveResults);
    resultButtons->addWidget(btn_sheet);
    resultButtons->addWidget(btn_printSheet);
    connect(btn_printSheet, &QPushButton::clicked, this, &ResultsPanel::askPrinterForSheet);
    layout->addLayout(resultButtons);
    connect(btn_saveResults, &QPushButton::clicked, this, &ResultsPanel::askWhereToSaveResults);
    connect(btn_sheet, &QPushButton::clicked, this, &ResultsPanel::askWhereToSaveSheet);
}

void ResultsPanel::askWhereToSave(const QString &title, const QString &filter, const QString &file,
                                  std::function<bool(const QString &)> save)
{
    // Modeless, and no loop of its own: the match goes on while the operator picks a folder,
    // and the board's keys score from the console and the board meanwhile.
    if (m_saveDialog) {
        // One question at a time: the dialog already open keeps its own file name and save
        // function, and this request is dropped.
        m_saveDialog->raise();
        m_saveDialog->activateWindow();
        return;
    }
    m_saveDialog = new QFileDialog(this, title, m_folder, filter);
    m_saveDialog->setObjectName(QStringLiteral("dlg_saveResults"));
    // Closing deletes the dialog, which sets the QPointer back to null and lets the next request
    // open a new one.
    m_saveDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_saveDialog->setWindowModality(Qt::NonModal);
    m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an ending gets the one of the suggested file, such as csv.
    m_saveDialog->setDefaultSuffix(QFileInfo(file).suffix());
    m_saveDialog->selectFile(file);
    connect(m_saveDialog, &QFileDialog::fileSelected, this,
            [this, save = std::move(save)](const QString &path) {
                if (!path.isEmpty() && !save(path))
                    emit failed(QStringLiteral("未能保存：") + QDir::toNativeSeparators(path));
            });
    m_saveDialog->show();
}

void ResultsPanel::askWhereToSaveResults()
{
    // The results are read when the file is chosen, not when the button is clicked: one logged
    // while the dialog is open is saved too.
    askWhereToSave(QStringLiteral("保存成绩"), QStringLiteral("CSV 文件 (*.csv)"),
                   QStringLiteral("成绩-%1.csv")
                       .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))),
                   [this](const QString &path) { return saveResults(path); });
}

std::optional<MatchResult> ResultsPanel::chosenResult() const
{
    // The chosen match, else the newest.
    QListWidgetItem *item =
        lst_results->currentItem() ? lst_results->currentItem() : lst_results->item(0);
    if (!item)
        return std::nullopt;
    // The row carries just the id; the full entry is looked up in m_today.
    const QString id = item->data(Qt::UserRole).toString();
    for (const QJsonObject &entry : std::as_const(m_today))
        if (entry.value(QLatin1String("id")).toString() == id)
            return MatchResult::fromJson(entry);
    return std::nullopt;
}

void ResultsPanel::askWhereToSaveSheet()
{
    // The result is copied into the save function, so the sheet stays that of the match chosen at
    // the click, even if the list changes before a file is picked.
    if (const std::optional<MatchResult> r = chosenResult())
        askWhereToSave(QStringLiteral("保存记分表"), QStringLiteral("PDF 文件 (*.pdf)"),
                       QStringLiteral("记分表-%1.pdf").arg(ScoreSheet::fileName(r->id)),
                       [r = *r](const QString &path) { return ScoreSheet(r).writePdf(path); });
}

void ResultsPanel::askPrinterForSheet()
{
    const std::optional<MatchResult> r = chosenResult();
    if (!r || m_printDialog)
        return;
    // Asked without a loop of its own: the match goes on while the operator picks a printer.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    // The dialog keeps a plain pointer to the printer. The shared pointer copied into the
    // connection below keeps the printer alive until the dialog is gone.
    m_printDialog = new QPrintDialog(printer.get(), this);
    m_printDialog->setObjectName(QStringLiteral("dlg_printSheet"));
    m_printDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_printDialog->setWindowTitle(QStringLiteral("打印记分表"));
    connect(m_printDialog.data(), &QDialog::accepted, this, [this, printer, r = *r] {
        if (!ScoreSheet(r).paintOn(*printer))
            emit failed(QStringLiteral("未能打印记分表"));
    });
    m_printDialog->open();
}

bool ResultsPanel::saveResults(const QString &path) const
{
    // Saved whole, and never through a link in the chosen file's place.
    return DurableFile::save(path, ResultsLog::csv(m_today), nullptr);
}

QString ResultsPanel::resultText(const MatchResult &r)
{
    QStringList games;
    for (qsizetype g = 0; g < r.games.size(); ++g)
        games << r.gameText(g);
    return QStringLiteral("%1%2 %3:%4 %5　%6　用时 %7　%8")
        .arg(r.num.isEmpty() ? QString() : u'#' + r.num + u' ', r.A.names())
        .arg(r.gamesWon(QStringLiteral("A")))
        .arg(r.gamesWon(QStringLiteral("B")))
        .arg(r.B.names(), games.join(u' '), BoardState::duration(r.durationSeconds),
             r.endedText(QStringLiteral("HH:mm")));
}

void ResultsPanel::showResult(const QJsonObject &entry)
{
    // An entry with a known id replaces the old one, so the old row and the old saved entry go
    // first, whatever follows.
    const QString id = entry.value(QLatin1String("id")).toString();
    if (QListWidgetItem *item = m_resultItems.take(id)) {
        // Deleting the item also takes it out of the list widget.
        delete item;
        for (qsizetype i = m_today.size() - 1; i >= 0; --i) {
            if (m_today[i].value(QLatin1String("id")).toString() == id) {
                m_today.removeAt(i);
                break;
            }
        }
    }
    // A withdrawal ends here, with the old entry removed and nothing put back. The day is the
    // local one: an end at 17:30 UTC is 01:30 of the next day at UTC+8 and counts for that day. An
    // end that can't be parsed has no valid date and is left out.
    const MatchResult r = MatchResult::fromJson(entry);
    if (r.withdrawn ||
        QDateTime::fromString(r.ended, Qt::ISODate).toLocalTime().date() != QDate::currentDate())
        return;
    // A corrected entry counts as the newest: it moves to the end of the saved order and to the
    // top of the list.
    m_today.append(entry);
    auto *item = new QListWidgetItem(resultText(r));
    item->setData(Qt::UserRole, id);
    lst_results->insertItem(0, item); // newest first
    m_resultItems.insert(id, item);
}
