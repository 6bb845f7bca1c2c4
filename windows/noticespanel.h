#pragma once

#include <QWidget>

class QLabel;
class QListWidget;

// The console's 提示: a refused save in red until a write lands, the links to the server and the
// broker, and the operator's last notices, newest first.
class NoticesPanel : public QWidget
{
    Q_OBJECT
public:
    explicit NoticesPanel(QWidget *parent = nullptr);

    QListWidget *list() const { return lst_notices; }
    void showNotice(const QString &text);
    // Hidden while empty.
    void showSaveError(const QString &text);
    void showLinks(const QString &text);

private:
    QLabel *lbl_saveError = nullptr;
    QLabel *lbl_links = nullptr;
    QListWidget *lst_notices = nullptr;
};
