#pragma once

#include "core/matchresult.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QFileDialog;
class QListWidget;
class QListWidgetItem;
class QPrintDialog;

// The console's 今日成绩: this court's results of the day, newest first, as a CSV (保存为CSV…),
// the chosen match's score sheet as a PDF (记分表…) or on paper (打印记分表…). Every question is
// asked without a loop of its own: the match goes on meanwhile.
class ResultsPanel : public QWidget
{
    Q_OBJECT
public:
    // Files are offered in folder (config.ini's) first.
    explicit ResultsPanel(const QString &folder, QWidget *parent = nullptr);

    // A result, or its withdrawal, as the log takes it: the day's list changes by that one.
    void showResult(const QJsonObject &entry);
    // The day's results as 保存为CSV… writes them; false when the file could not be written.
    bool saveResults(const QString &path) const;
    QListWidget *list() const { return lst_results; }

signals:
    // What could not be saved or printed, for the operator.
    void failed(const QString &text);

private:
    void askWhereToSave(const QString &title, const QString &filter, const QString &file,
                        std::function<bool(const QString &)> save);
    void askWhereToSaveResults();
    // The chosen match's score sheet (else the newest's).
    void askWhereToSaveSheet();
    void askPrinterForSheet();
    std::optional<MatchResult> chosenResult() const;
    static QString resultText(const MatchResult &result);

    QString m_folder;
    QListWidget *lst_results = nullptr;
    QList<QJsonObject> m_today;                      // oldest first, as saved
    QHash<QString, QListWidgetItem *> m_resultItems; // by match id
    QPointer<QFileDialog> m_saveDialog;
    QPointer<QPrintDialog> m_printDialog;
};
