#pragma once

#include "core/boardsettings.h"
#include "windows/untconsole.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class BrokerLink;
class DeskOffer;
class MatchSession;
class QScreen;
class QTimer;
class RemoteLink;
class ScreenAwake;
class Tfrmmain;

// The program: it owns the match session, the board window and the operator's console (each an
// application window of its own, placed here on the screens), and the two feeds (the phone
// remote's server and the hall's broker, each a process of its own). The windows draw the
// session and turn the operator's keys into its commands; this object starts, restarts and
// explains the feeds, and routes what the operator should know (the session's notices, a failed
// save, the feeds' troubles) to whichever window the operator reads: the console while it shows.
class ScoreboardApp : public QObject
{
    Q_OBJECT
public:
    explicit ScoreboardApp(const QString &configPath = defaultConfigPath(),
                           QObject *parent = nullptr);
    ~ScoreboardApp() override;

    static QString defaultConfigPath();

    // Start-up: the about window created hidden, the board shown full screen on its screen.
    void show();

    MatchSession *session() const { return m_session.get(); }
    // The desk's offers for this court.
    DeskOffer *desk() const { return m_desk.get(); }
    Tfrmmain *board() const { return m_board.get(); }
    // The operator's console, while the board has a screen of its own.
    Tfrm_console *console() const { return m_console.get(); }
    // The local-network server's process, while a port is set.
    RemoteLink *remoteLink() const { return m_remote; }
    // The hall's broker, while one is set.
    BrokerLink *brokerLink() const { return m_broker; }
    // Board and console on their screens, as the screens and BoardScreen say.
    void placeWindows();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void firstFrameShown();
    void applySettings(const BoardSettings &values);
    void applyRemotePort(int port);
    // A phone that proved the PIN waits for the operator's Enter or Esc, or none does now.
    void askPhone();
    void applyBroker(const BoardSettings &values);
    void remoteStatusChanged();
    void brokerStatusChanged();
    void showRemoteFacts();
    void showLinks();
    void showConsole(QScreen *screen);
    void hideConsole();
    // What the operator should know, where the operator looks: the console while it shows.
    void notify(const QString &text, int ms = 2000);
    void showSaveResult(bool ok);
    void showSaveError();
    void republishTimeOnCourt();

    std::unique_ptr<MatchSession> m_session;
    std::unique_ptr<DeskOffer> m_desk;
    std::unique_ptr<Tfrmmain> m_board;
    std::unique_ptr<Tfrm_console> m_console; // gone before the board whose actions it runs
    std::unique_ptr<ScreenAwake> m_awake;    // the screen saver held off while the board shows
    RemoteLink *m_remote = nullptr;          // created only when a port is set
    bool m_framed = false;                   // the board's first frame is on screen
    QList<std::function<void()>> m_held;     // the helper processes' starts, until then
    BrokerLink *m_broker = nullptr;          // created only when a broker is set
    QTimer *m_placement = nullptr; // screens come and go in bursts: placed once they settle
    int m_boardScreen = 0;
    int m_remotePort = 0;
    QString m_lanAddress;  // this machine's, as a phone reaches it; looked up as the window opens
    QString m_remoteError; // said once, not at every retry
    QString m_brokerError; // the same for the broker
    bool m_brokerDuplicate = false; // another board publishes our court: said once
    QString m_saveError;            // the last save's failure, empty once a save succeeds
};
