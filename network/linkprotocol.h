#pragma once

#include <QtGlobal>

// The board and its helper processes (scoreboard-remote, scoreboard-mqtt) speak one JSON object a
// line over the child's standard input and output. The keys and limits of that channel, spelled
// once for the board's links and the children's mains.
namespace Link {

// What either side accepts as one line; a longer one ends the child.
inline constexpr int kMaxLine = 256 * 1024;
// Unread input for the child beyond this: it is stuck, and is started afresh.
inline constexpr qint64 kMaxPending = 1024 * 1024;
// The heartbeat and the restart pauses are Limits (limits.h).
// A child whose input has closed gets this long to say goodbye (the hall's offline flag).
inline constexpr int kGoodbyeMs = 1000;

// Both children.
inline constexpr char kPing[] = "ping"; // board -> child, every Limits::childPingMs
inline constexpr char kPong[] = "pong"; // child -> board, from the child's event loop
inline constexpr char kState[] = "state";
inline constexpr char kError[] = "error";

// The remote's server: board -> server.
inline constexpr char kPin[] = "pin";
inline constexpr char kPinTries[] = "pinTries";
inline constexpr char kDone[] = "done"; // a command has run
// The operator's answer to a phone that waits: {"id": n, "allow": true}.
inline constexpr char kPairingAnswer[] = "pairingAnswer";
// Server -> board.
inline constexpr char kListening[] = "listening";
inline constexpr char kCommand[] = "cmd";
inline constexpr char kJoined[] = "joined";
inline constexpr char kClients[] = "clients";
inline constexpr char kViewers[] = "viewers";
inline constexpr char kControllers[] = "controllers";
inline constexpr char kWrongPins[] = "wrongPins";
inline constexpr char kLocked[] = "locked";
inline constexpr char kRefused[] = "refused"; // connections turned away for want of room
// A phone with the right PIN waits for the operator: {"id": n, "from": "192.168.1.23"}; and the
// wait over (answered, timed out, gone): n.
inline constexpr char kPairing[] = "pairing";
inline constexpr char kPairingEnded[] = "pairingEnded";
inline constexpr char kId[] = "id";
inline constexpr char kFrom[] = "from";
inline constexpr char kAllow[] = "allow";
// The server tells the board its client counts at most this often.
inline constexpr int kClientsEveryMs = 250;
// The server's exit code for a port it cannot open: tried again with the same back-off, as the
// program that holds it may let it go.
inline constexpr int kExitPortError = 3;
// The server process's address space on Linux.
inline constexpr qint64 kRemoteAddressSpace = 1536LL * 1024 * 1024;

// The hall's broker: board -> client, first line.
inline constexpr char kBroker[] = "broker";
inline constexpr char kHost[] = "host";
inline constexpr char kPort[] = "port";
inline constexpr char kCourt[] = "court";
inline constexpr char kUser[] = "user";
inline constexpr char kPassword[] = "password";
inline constexpr char kBoard[] = "board";
inline constexpr char kDeskSeq[] = "deskSeq"; // the last assignment accepted or refused
// Board -> client: the court's answer to the desk, {id, seq, status, reason}.
inline constexpr char kReply[] = "reply";
// Board -> client: a result from the court's log, or its withdrawal ({"id", "withdrawn": true}).
inline constexpr char kResult[] = "result";
// The results a client keeps to publish again on every connect.
inline constexpr int kMaxResults = 2000;
// Client -> board.
inline constexpr char kConnected[] = "connected";
inline constexpr char kDuplicate[] = "duplicate";
inline constexpr char kNext[] = "next";           // a valid assignment from the desk
inline constexpr char kWithdrawn[] = "withdrawn"; // the desk took it back
// The client process's address space on Linux: libmosquitto and Qt Core need a few tens of MB; a
// broker that sends a packet of hundreds of MB meets this bound, not the board's.
inline constexpr qint64 kMqttAddressSpace = 256LL * 1024 * 1024;

} // namespace Link
