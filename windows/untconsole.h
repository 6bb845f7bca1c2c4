#pragma once

#include "core/boardsettings.h"
#include "core/commands.h"

#include <QList>
#include <QWidget>

#include <optional>

class BoardPreview;
class MatchSession;
class QAction;
class QLabel;
class QListWidget;
class QPushButton;

// The operator's console (控制台) on the laptop's screen while the board fills the hall's: a
// scaled copy of the board, a button for every command (the board's own actions, so the same
// confirmations and shortcuts), the undo history, the countdown, and the way to the settings and
// the remote panel. It draws the session's state and changes nothing itself but through the
// board's actions and the session's undo.
class Tfrm_console : public QWidget
{
    Q_OBJECT
public:
    struct Button
    {
        QAction *action;
        QString text;
        std::optional<Command> command; // greyed while the session cannot run it
    };

    Tfrm_console(MatchSession *session, const QList<Button> &buttons, QWidget *parent = nullptr);

    void showSettings(const BoardSettings &values);

signals:
    // The window's close button: the board asks whether to quit.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void draw();
    void drawHistory();

    MatchSession *m_session;
    QList<std::pair<QPushButton *, Button>> m_buttons;
    BoardPreview *preview = nullptr;
    QLabel *lbl_match = nullptr;
    QLabel *lbl_countdown = nullptr;
    QPushButton *btn_endCountdown = nullptr;
    QListWidget *lst_history = nullptr;
};
