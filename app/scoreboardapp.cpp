#include "app/scoreboardapp.h"
#include "app/screenawake.h"

#include "app/statuslines.h"
#include "core/deskoffer.h"
#include "core/matchsession.h"
#include "core/screenplacement.h"
#include "network/brokerlink.h"
#include "network/remotelink.h"
#include "windows/untconsole.h"
#include "windows/untmain.h"
#include "windows/untremote.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

namespace {

// A feed's failure stays on the board longer than an undo's notice: it needs reading.
constexpr int kFeedNoticeMs = 6000;

// How often the broker hears the time on court while nothing else changes.
constexpr int kRepublishTimeMs = 30000;

// The helper processes wait for the board's first frame (or this long, if it never paints).
constexpr int kChildrenAtLatestMs = 3000;

} // namespace

ScoreboardApp::ScoreboardApp(const QString &configPath, QObject *parent)
    : QObject(parent), m_session(std::make_unique<MatchSession>(configPath)),
      m_desk(std::make_unique<DeskOffer>(*m_session)),
      m_board(std::make_unique<Tfrmmain>(m_session.get(), m_desk.get()))
{
    m_boardScreen = m_session->settings().BoardScreen;
    connect(m_session.get(), &MatchSession::settingsApplied, this, &ScoreboardApp::applySettings);
    // What the operator should know goes where the operator looks: the console, or the board.
    connect(m_session.get(), &MatchSession::notice, this,
            [this](const QString &text) { notify(text); });
    connect(m_desk.get(), &DeskOffer::notice, this, [this](const QString &text) { notify(text); });
    connect(m_board.get(), &Tfrmmain::notice, this, &ScoreboardApp::notify);
    connect(m_session.get(), &MatchSession::saved, this, &ScoreboardApp::showSaveResult);
    for (auto names : {&MatchSession::settingsApplied, &MatchSession::namesApplied})
        connect(m_session.get(), names, this, [this](const BoardSettings &v) {
            if (m_console)
                m_console->showSettings(v);
        });
    connect(m_board.get(), &Tfrmmain::quitting, this, [this] {
        m_session->quit();
        if (m_console)
            m_console->allowClose(); // Qt closes every window now: the console must not ask again
    });
    connect(m_desk.get(), &DeskOffer::answered, this, [this](const QJsonObject &answer) {
        if (!m_broker)
            return;
        m_broker->setDeskSeq(m_desk->lastAnswered());
        m_broker->reply(answer);
    });
    connect(m_board.get(), &Tfrmmain::phoneAnswered, this, [this](bool allow) {
        if (m_remote)
            m_remote->answerPairing(allow);
    });
    connect(m_board.get(), &Tfrmmain::newPinRequested, this, [this] {
        if (m_remote)
            m_remote->newPin();
    });
    connect(m_board.get(), &Tfrmmain::remoteWindowOpened, this, [this] {
        m_lanAddress.clear(); // looked up again: the PC may have moved to another network
        showRemoteFacts();
    });
    m_placement = new QTimer(this);
    m_placement->setObjectName(QStringLiteral("placement"));
    m_placement->setSingleShot(true);
    m_placement->setInterval(200);
    connect(m_placement, &QTimer::timeout, this, &ScoreboardApp::placeWindows);
    for (auto signal : {&QGuiApplication::screenAdded, &QGuiApplication::screenRemoved,
                        &QGuiApplication::primaryScreenChanged})
        connect(qApp, signal, m_placement, qOverload<>(&QTimer::start));
    // The feeds' last state says the time on court as it was at the last change; a page opened
    // later runs it on from there. Said again now and then in play, it is never long behind.
    auto *timeOnCourt = new QTimer(this);
    timeOnCourt->start(kRepublishTimeMs);
    connect(timeOnCourt, &QTimer::timeout, this, &ScoreboardApp::republishTimeOnCourt);
    // Started beside the board, the helper processes compete with it for the CPU while it
    // starts (about a fifth longer to its first frame on two cores): they wait for that frame.
    m_board->installEventFilter(this);
    QTimer::singleShot(kChildrenAtLatestMs, this, &ScoreboardApp::firstFrameShown);
    applyRemotePort(m_session->settings().RemotePort);
    applyBroker(m_session->settings());
}

bool ScoreboardApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_board.get() && event->type() == QEvent::Paint && !m_framed)
        QTimer::singleShot(0, this, &ScoreboardApp::firstFrameShown); // once it is on screen
    return QObject::eventFilter(watched, event);
}

void ScoreboardApp::firstFrameShown()
{
    if (m_framed)
        return;
    m_framed = true;
    m_board->removeEventFilter(this);
    // After the first frame, as the feeds are: the screen saver is minutes away, a frame is not.
    m_awake = std::make_unique<ScreenAwake>();
    // Read once the board is up: the start could not use the rally record (kept beside).
    if (!m_session->restoreNotice().isEmpty())
        notify(m_session->restoreNotice(), kFeedNoticeMs);
    for (const std::function<void()> &start : std::exchange(m_held, {}))
        start();
}

void ScoreboardApp::republishTimeOnCourt()
{
    if (!m_remote && !m_broker)
        return;
    const BoardState s = m_session->state();
    if (s.elapsedSeconds == 0 || s.phase == QLatin1String("matchOver"))
        return;
    const QJsonObject json = s.toJson();
    if (m_remote)
        m_remote->publish(json);
    if (m_broker)
        m_broker->publish(json);
}

ScoreboardApp::~ScoreboardApp()
{
    // The feeds' last signals must not reach a board half destroyed; the board goes before the
    // session it draws.
    delete m_remote;
    delete m_broker;
    m_board.reset();
}

QString ScoreboardApp::defaultConfigPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("config.ini"));
}

void ScoreboardApp::show()
{
    m_board->aboutWindow(); // created hidden, as the about command expects it to exist
    placeWindows();
    m_board->show();
}

void ScoreboardApp::applySettings(const BoardSettings &v)
{
    applyRemotePort(v.RemotePort);
    applyBroker(v);
    if (v.BoardScreen != m_boardScreen) {
        m_boardScreen = v.BoardScreen;
        placeWindows();
    }
}

// --- the phone remote ---------------------------------------------------------------------

void ScoreboardApp::applyRemotePort(int port)
{
    if (port == m_remotePort && (port == 0 || (m_remote && m_remote->isListening())))
        return;
    m_remotePort = port;
    if (port == 0) {
        // Off: no server process, and nothing of it in this one.
        delete m_remote;
        m_remote = nullptr;
        askPhone(); // a phone that waited has nobody to answer now
    } else {
        if (!m_remote) {
            m_remote = new RemoteLink(this);
            // As a key's: no phone command asks first, so none needs the board window.
            connect(m_remote, &RemoteLink::command, m_session.get(), &MatchSession::run);
            connect(m_session.get(), &MatchSession::published, m_remote, &RemoteLink::publish);
            connect(m_remote, &RemoteLink::clientsChanged, this, &ScoreboardApp::showRemoteFacts);
            connect(m_remote, &RemoteLink::statusChanged, this,
                    &ScoreboardApp::remoteStatusChanged);
            connect(m_remote, &RemoteLink::controllerJoined, m_board.get(),
                    &Tfrmmain::closeRemoteWindowSoon);
            connect(m_remote, &RemoteLink::pairingChanged, this, &ScoreboardApp::askPhone);
        }
        m_remote->publish(m_session->state().toJson());
        if (m_framed)
            m_remote->start(port);
        else // unless someone started it meanwhile
            m_held.append([this] {
                if (m_remote && !m_remote->isStarted())
                    m_remote->start(m_remotePort);
            });
    }
    showRemoteFacts();
}

void ScoreboardApp::remoteStatusChanged()
{
    // Retried quietly with a growing pause: each new reason is said once.
    const QString error =
        m_remote && !m_remote->isListening() ? m_remote->errorString() : QString();
    if (!error.isEmpty() && error != m_remoteError)
        notify(StatusLines::remoteError(*m_remote, m_remotePort), kFeedNoticeMs);
    m_remoteError = error;
    showRemoteFacts();
}

void ScoreboardApp::showRemoteFacts()
{
    showLinks();
    if (!m_board->remoteWindowShown()) // nothing to redraw, no QR code to make
        return;
    if (m_remote && m_remote->isListening() && m_lanAddress.isEmpty())
        m_lanAddress = StatusLines::lanAddress();
    const RemoteFacts facts = StatusLines::remoteFacts(m_remote, m_remotePort, m_lanAddress);
    m_board->showRemote(facts);
}

// --- the hall's broker --------------------------------------------------------------------

void ScoreboardApp::applyBroker(const BoardSettings &v)
{
    const QString host = v.BrokerHost.trimmed();
    BrokerLink::Broker broker{host, v.BrokerPort, v.Court.trimmed(), v.BrokerUser.trimmed(), {}};
    QString error;
    if (!host.isEmpty() && !broker.user.isEmpty() &&
        !BrokerLink::readPassword(m_session->store().fileName(), &broker.password, &error)) {
        m_brokerError.clear();
        notify(QStringLiteral("大厅发布未开启：") + error, kFeedNoticeMs);
    }
    if (host.isEmpty() || !error.isEmpty()) {
        // Off: no client process, and nothing of it in this one; no desk either.
        m_desk->withdraw();
        delete m_broker;
        m_broker = nullptr;
        showLinks();
        return;
    }
    if (!m_broker) {
        m_broker = new BrokerLink(this);
        connect(m_session.get(), &MatchSession::published, m_broker, &BrokerLink::publish);

        connect(m_broker, &BrokerLink::statusChanged, this, &ScoreboardApp::brokerStatusChanged);
        // The desk's next match, held for the operator's key.
        connect(m_broker, &BrokerLink::offered, m_desk.get(), &DeskOffer::receive);
        connect(m_broker, &BrokerLink::withdrawn, m_desk.get(), &DeskOffer::withdraw);
        // Every result in the court's log, again at every connect: none is lost to a broker
        // that was down or a board that crashed after writing it.
        connect(m_session.get(), &MatchSession::resultLogged, m_broker, &BrokerLink::result);
        m_broker->setResults(m_session->results().latest());
        m_broker->publish(m_session->state().toJson());
    }
    // Another court's offer is not this one's.
    if (m_broker->broker().court != broker.court)
        m_desk->withdraw();
    m_broker->setDeskSeq(m_desk->lastAnswered());
    if (m_framed)
        m_broker->start(broker);
    else
        m_held.append([this, broker] {
            if (m_broker)
                m_broker->start(broker);
        });
}

void ScoreboardApp::brokerStatusChanged()
{
    // A broker that is down is retried quietly; the operator hears of each new reason once.
    const QString error =
        m_broker && !m_broker->isConnected() ? m_broker->errorString() : QString();
    if (!error.isEmpty() && error != m_brokerError)
        notify(QStringLiteral("大厅发布：") + error, kFeedNoticeMs);
    m_brokerError = error;
    const bool duplicate = m_broker && m_broker->isDuplicate();
    if (duplicate && !m_brokerDuplicate)
        notify(StatusLines::duplicate(*m_broker), kFeedNoticeMs);
    m_brokerDuplicate = duplicate;
    showLinks();
}

void ScoreboardApp::showLinks()
{
    if (!m_console)
        return;
    m_console->showLinks(StatusLines::links(m_remote, m_remotePort, m_broker));
}

// --- the screens --------------------------------------------------------------------------

void ScoreboardApp::placeWindows()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return;
    QList<QSize> sizes;
    for (const QScreen *s : screens)
        sizes.append(s->size());
    const ScreenPlacement place =
        placeScreens(sizes, int(screens.indexOf(QGuiApplication::primaryScreen())), m_boardScreen);
    m_board->moveToScreen(screens.value(place.board));
    if (place.console >= 0)
        showConsole(screens.at(place.console));
    else if (m_console && m_console->isVisible())
        hideConsole();
}

void ScoreboardApp::hideConsole()
{
    m_console->hide();
    m_board->setOperatorWindow(nullptr);
    showSaveError();
}

void ScoreboardApp::askPhone()
{
    const QString from = m_remote ? m_remote->waitingPhone() : QString();
    m_board->askPhone(from);
    if (!from.isEmpty() && m_console && m_console->isVisible())
        m_console->showNotice(Tfrmmain::phoneQuestion(from));
}

void ScoreboardApp::notify(const QString &text, int ms)
{
    // With a console the operator reads it there; the hall's screen shows only the match.
    if (m_console && m_console->isVisible())
        m_console->showNotice(text);
    else
        m_board->showNotice(text, ms);
}

void ScoreboardApp::showSaveResult(bool ok)
{
    m_saveError.clear();
    if (!ok)
        m_saveError = StatusLines::saveError(m_session->store());
    showSaveError();
}

void ScoreboardApp::showSaveError()
{
    // Without a console nobody reads a warning: the operator must see that nothing is saved.
    const bool console = m_console && m_console->isVisible();
    if (m_console)
        m_console->showSaveError(m_saveError);
    m_board->showSaveError(console ? QString() : m_saveError);
}

void ScoreboardApp::showConsole(QScreen *screen)
{
    if (!m_console) {
        m_console = std::make_unique<Tfrm_console>(m_session.get(), m_board->consoleButtons());
        // The board's shortcuts, whichever of the two windows has the keyboard.
        m_console->addActions(m_board->actions());
        m_console->bindOffer(m_desk.get(), m_board->acceptAction(), m_board->refuseAction());
        connect(m_console.get(), &Tfrm_console::closeRequested, m_board.get(),
                &Tfrmmain::Action_quitExecute);
        showLinks();
    }
    if (m_console->isVisible() && m_console->screen() == screen)
        return;
    m_console->setWindowState(m_console->windowState() & ~Qt::WindowMaximized);
    m_console->setGeometry(screen->availableGeometry());
    if (m_console->windowHandle())
        m_console->windowHandle()->setScreen(screen);
    m_console->showMaximized();
    m_console->raise();
    m_console->activateWindow();
    m_board->setOperatorWindow(m_console.get());
    showSaveError();
}
