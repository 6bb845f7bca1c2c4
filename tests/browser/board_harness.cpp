// The real board, offscreen, for the browser and hall tests:
//   board_harness [PORT|off] [KEY=VALUE ...]
// With a port, its local-network feed on: prints "port <n> pin <pin>" once listening; with "off",
// no feed: prints "ready". The further arguments are config.ini lines (Court=7, BrokerHost=…), but
// password=<p>: the broker's password, in broker-password.txt beside config.ini (owner only).
// With BOARD_DIR set, config.ini lives there and is kept from one run to the next (a board started
// again); else in a temporary folder. QT_QPA_PLATFORM may name a screen file (a console beside).
// Then it takes one command a line on stdin and answers "ok":
//   key A | key B …   Ctrl+A, Ctrl+B, Ctrl+J (any letter) as key events on the board
//   points            prints "points <a> <b>"
//   brokerpid         prints "brokerpid <pid>" of the broker's client process
//   undo              Ctrl+Z
//   accept            Ctrl+Alt+M on the board: the desk's next match
//   consoleaccept     a click on the console's 接受
//   offer             prints "offer <the operator's text>" or "offer none"
//   waitoffer SEQ     waits for the offer numbered SEQ (it may have come before this line was
//                     read); prints "offered <ms since the epoch>" of its notice
//   state             prints "state <the board's state as JSON>"
//   restart           stops the feed and opens it again on the same port (prints the new pin)
//   kill              kills the server's process (SIGKILL) and waits until it is back
//   quit
#include "app/scoreboardapp.h"
#include "core/commands.h"
#include "core/deskoffer.h"
#include "core/matchsession.h"
#include "network/brokerlink.h"
#include "network/remotelink.h"
#include "tests/freeport.h"
#include "windows/untmain.h"

#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QJsonDocument>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

static void dropPlatformNoise(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (!message.startsWith(QLatin1String("This plugin does not support")))
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

int main(int argc, char *argv[])
{
    qInstallMessageHandler(dropPlatformNoise);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RemoteLink::setProgram(QStringLiteral(REMOTE_PROGRAM));
    BrokerLink::setProgram(QStringLiteral(MQTT_PROGRAM));
    // A port, "any" (whatever is free: the server says which), or "off".
    const QByteArray port = argc > 1 ? QByteArray(argv[1]) : QByteArray("any");
    const bool feed = port != "off";
    const bool anyPort = port == "any";
    QByteArray extra;
    QByteArray password;
    for (int i = 2; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("password="))
            password = arg.mid(9);
        else
            extra += arg + '\n';
    }
    QTemporaryDir temporary;
    const QString folder = qEnvironmentVariableIsEmpty("BOARD_DIR")
                               ? temporary.path()
                               : qEnvironmentVariable("BOARD_DIR");
    const QString config = QDir(folder).filePath(QStringLiteral("config.ini"));
    if (!password.isEmpty()) {
        QFile f(BrokerLink::passwordFile(config));
        if (!f.open(QIODevice::WriteOnly) ||
            !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return 2;
        f.write(password + '\n');
    }
    if (!QFile::exists(config)) {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        f.write("[SYS]\nPauseSeconds=0\nRestSeconds=0\nRemotePort=" +
                (!feed     ? QByteArray("0")
                 : anyPort ? freePort()
                           : port) +
                "\n" + extra);
    }
    ScoreboardApp program(config);
    program.show();
    Tfrmmain &board = *program.board();
    RemoteLink *server = program.remoteLink();
    if (server && anyPort)
        server->start(0);
    // The operator allows every phone that proves the PIN with the board's own Enter, unless told
    // to let them wait ("phones wait").
    bool allowPhones = true;
    auto answerPhone = [&board](bool allow) {
        board
            .findChild<QAction *>(allow ? QStringLiteral("Action_allowPhone")
                                        : QStringLiteral("Action_refusePhone"))
            ->trigger();
    };
    if (server)
        QObject::connect(server, &RemoteLink::pairingChanged, [&] {
            if (allowPhones && !server->waitingPhone().isEmpty())
                answerPhone(true);
        });
    if (!feed) {
        std::printf("ready\n");
    } else if (!server || !QTest::qWaitFor([server] { return server->isListening(); }, 10000)) {
        std::printf("error %s\n", server ? qPrintable(server->errorString()) : "no server");
        return 1;
    } else {
        // The port found, kept from now on as a set RemotePort is: a server started again
        // (killed, rebooted) comes back on it, and the pages with it.
        if (anyPort) {
            // The first process gone before the second binds its port: a start on the same port
            // launches at once, and would find the port still held.
            const quint16 found = quint16(server->port());
            const pid_t first = pid_t(server->processId());
            server->stop();
            if (!QTest::qWaitFor([first] { return ::kill(first, 0) != 0; }, 5000)) {
                std::printf("error the first server did not leave\n");
                return 1;
            }
            server->start(found);
            if (!QTest::qWaitFor([server] { return server->isListening(); }, 10000)) {
                std::printf("error %s\n", qPrintable(server->errorString()));
                return 1;
            }
        }
        std::printf("port %d pin %s\n", server->port(), qPrintable(server->pin()));
    }
    std::fflush(stdout);

    // When each of the desk's offers reached the operator (its notice set), by its number.
    QHash<qint64, qint64> offeredAt;
    QObject::connect(program.desk(), &DeskOffer::changed, [&] {
        if (const std::optional<Assignment> &offer = program.desk()->offer())
            offeredAt.insert(offer->seq, QDateTime::currentMSecsSinceEpoch());
    });

    // A key goes to the active window's shortcuts: the board must be that window before the key
    // is sent (with the console beside it, the console may hold the keyboard).
    auto focusBoard = [&board] {
        board.activateWindow();
        if (!QTest::qWaitForWindowActive(&board, 5000))
            std::printf("error the board did not become the active window\n");
    };
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line) || line == "quit") {
            // exit(), not quit(): quitting closes the windows, and the board asks first.
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        if (line.size() == 5 && line.rfind("key ", 0) == 0 && line[4] >= 'A' && line[4] <= 'Z') {
            focusBoard();
            QTest::keyClick(&board, Qt::Key(Qt::Key_A + (line[4] - 'A')), Qt::ControlModifier);
        } else if (line.rfind("run ", 0) == 0) {
            // Any command of the table by its text, e.g. "run 交换场地".
            const QString text = QString::fromStdString(line.substr(4));
            for (const CommandInfo &i : commandTable())
                if (commandText(i.command) == text)
                    board.session()->run(i.command);
        } else if (line == "timeout") {
            board.session()->startTimeOut();
        } else if (line == "endcount") {
            board.session()->endCountdown();
        } else if (line == "phones wait" || line == "phones allow") {
            allowPhones = line == "phones allow";
        } else if (line == "phone allow" || line == "phone refuse") {
            answerPhone(line == "phone allow");
        } else if (line == "phonewaiting") {
            std::printf("phonewaiting %s\n", server && !server->waitingPhone().isEmpty()
                                                 ? qPrintable(server->waitingPhone())
                                                 : "none");
        } else if (line == "wrongpins") {
            std::printf("wrongpins %d\n", server ? server->wrongPins() : -1);
        } else if (line == "brokerstatus") {
            BrokerLink *b = program.brokerLink();
            std::printf("broker connected %d duplicate %d\n", b && b->isConnected(),
                        b && b->isDuplicate());
        } else if (line == "brokerpid") {
            BrokerLink *b = program.brokerLink();
            std::printf("brokerpid %lld\n", b ? (long long)b->processId() : 0LL);
        } else if (line == "undo") {
            focusBoard();
            QTest::keyClick(&board, Qt::Key_Z, Qt::ControlModifier);
        } else if (line == "accept") {
            focusBoard();
            QTest::keyClick(&board, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        } else if (line == "consoleaccept") {
            auto *button =
                program.console()
                    ? program.console()->findChild<QPushButton *>(QStringLiteral("btn_accept"))
                    : nullptr;
            if (button && button->isVisible())
                QTest::mouseClick(button, Qt::LeftButton);
            else
                std::printf("error no console's 接受 to click\n");
        } else if (line == "offer") {
            const auto &offer = program.desk()->offer();
            std::printf("offer %s\n", offer ? qPrintable(offer->text()) : "none");
        } else if (line.rfind("waitoffer ", 0) == 0) {
            const qint64 seq = QByteArray::fromStdString(line.substr(10)).toLongLong();
            if (QTest::qWaitFor([&] { return offeredAt.contains(seq); }, 10000))
                std::printf("offered %lld\n", (long long)offeredAt.value(seq));
            else
                std::printf("error no offer came\n");
        } else if (line == "state") {
            std::printf("state %s\n", QJsonDocument(board.session()->state().toJson())
                                          .toJson(QJsonDocument::Compact)
                                          .constData());
        } else if (line == "points") {
            std::printf("points %d %d\n", board.session()->match().S_A,
                        board.session()->match().S_B);
        } else if (line == "kill") {
            ::kill(pid_t(server->processId()), SIGKILL);
            QTest::qWait(100);
            if (!QTest::qWaitFor([server] { return server->isListening(); }, 10000))
                std::printf("error the server did not come back\n");
        } else if (line == "restart" || line == "reboot") {
            // A reboot is the board itself started again: a new server with a new PIN.
            const quint16 p = server->port();
            server->stop();
            if (line == "reboot")
                server->newPin();
            QTest::qWait(1500);
            server->start(p);
            if (QTest::qWaitFor([server] { return server->isListening(); }, 10000))
                std::printf("pin %s\n", qPrintable(server->pin()));
            else
                std::printf("error %s\n", qPrintable(server->errorString()));
        }
        std::printf("ok\n");
        std::fflush(stdout);
    });
    return app.exec();
}
