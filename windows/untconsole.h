#pragma once

#include "core/boardsettings.h"
#include "core/boardstate.h"
#include "core/commands.h"
#include "core/matchresult.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class BoardPreview;
class DeskOffer;
class HistoryBox;
class CourtPicture;
class MatchSession;
class NoticesPanel;
class OfferBox;
class QAction;
class QGridLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class ResultsPanel;
class QPushButton;
class QTabWidget;

// The operator's console (控制台) on the laptop's screen while the board fills the hall's: a
// scaled copy of the board, a button for every command (the board's own actions, so the same
// confirmations and shortcuts), the undo history, the countdown, the operator's notices and the
// links' state, and the way to the settings and the remote panel. It draws the session's state
// and changes nothing itself but through the board's actions and the session's undo.
class Tfrm_console : public QWidget
{
    Q_OBJECT
public:
    struct Button
    {
        QAction *action;
        std::optional<Command> command; // greyed while the session cannot run it
        QString text = {};              // where it is no command: the command says its own
        QMenu *menu = nullptr;          // a button that opens a menu of its own
        // 'A' or 'B': a side's point button, on the half that side is drawn; 0 for the rest.
        char side() const { return command ? commandInfo(*command).side : 0; }
    };

    Tfrm_console(MatchSession *session, const QList<Button> &buttons, QWidget *parent = nullptr);

    void showSettings(const BoardSettings &values);
    // What the board would have said bottom left: kept, newest first, for the operator alone.
    void showNotice(const QString &text);
    // A failed save, until a save succeeds (empty).
    void showSaveError(const QString &text);
    // The phone remote's and the hall broker's links, as the operator should know them.
    void showLinks(const QString &text);
    // The board's actions for the desk's next match, behind the offer's two buttons.
    void bindOffer(DeskOffer *desk, QAction *accept, QAction *refuse);
    // The day's results of this court, as the 保存为CSV… button writes them; false when the file
    // could not be written.
    bool saveResults(const QString &path) const;
    // Quitting: the window closes with the program instead of asking again.
    void allowClose() { m_closable = true; }

signals:
    // The window's close button: the board asks whether to quit.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void draw(const BoardState &state);
    void drawButtons(bool swapped);
    void drawPhase(const BoardState &state);
    void drawTime(const BoardState &state);
    void drawCards(const BoardState &state);
    void drawOffer();

    MatchSession *m_session;
    QList<std::pair<QPushButton *, Button>> m_buttons;
    QGridLayout *m_commands = nullptr;
    std::optional<bool> m_buttonsSwapped; // the halves the point buttons stand on
    BoardPreview *preview = nullptr;
    QLabel *lbl_match = nullptr;
    QLabel *lbl_phase = nullptr;
    CourtPicture *court = nullptr;
    QLabel *lbl_time = nullptr;
    QLabel *lbl_cards = nullptr; // the umpire's cards, a coloured mark each
    QLabel *lbl_countdown = nullptr;
    QPushButton *btn_endCountdown = nullptr;
    OfferBox *m_offer = nullptr;       // the desk's next match, while one waits for the operator
    ResultsPanel *m_results = nullptr; // today's results of this court
    QTabWidget *tab_info = nullptr;    // 提示 and 今日成绩
    HistoryBox *m_history = nullptr;   // the undo history
    NoticesPanel *m_notices = nullptr; // 提示
    bool m_closable = false;
};
