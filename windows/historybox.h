#pragma once

#include <QGroupBox>

class MatchSession;
class QListWidget;

// The console's undo history, newest first: a click on a step undoes back to it.
class HistoryBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit HistoryBox(MatchSession *session, QWidget *parent = nullptr);

    QListWidget *list() const { return lst_history; }
    // Rebuilt only when the steps differ: the countdown's seconds change nothing here.
    void draw();

private:
    QString stepText(size_t index) const;

    MatchSession *m_session;
    QListWidget *lst_history = nullptr;
};
