#pragma once

// How long the local-network server and the board's links to its children wait for what. The
// program runs with these figures; a test build of the server scales them all at once (scaled()),
// so that a test checks each bound at a fraction of its time while one row still runs at the figure
// shipped.
struct Limits
{
    // Five wrong PINs lock an address for this long; ten from all addresses, every PIN try.
    int lockoutMs = 60000;
    // A phone's channel (/control) that has not proved the PIN by then is closed.
    int pinDeadlineMs = 10000;
    // A phone that proved the PIN waits this long for the operator to allow it at the board;
    // unanswered, it is refused.
    int pairWaitMs = 60000;
    // Every client is pinged this often; one not heard from (a pong will do) for silentMs is
    // closed.
    int pingMs = 3000;
    int silentMs = 10000;
    // A request's head must be whole within requestMs; an idle keep-alive connection is closed
    // after keepAliveMs.
    int requestMs = 10000;
    int keepAliveMs = 30000;

    // The board's link to either helper process: a ping this often; a child that has said nothing
    // for childSilentMs (stopped, hung) is killed; one that ends is started again after
    // firstRestartMs, the pause doubling up to lastRestartMs.
    int childPingMs = 1000;
    int childSilentMs = 6000;
    int firstRestartMs = 500;
    int lastRestartMs = 30000;

    // Each figure times factor (0 < factor ≤ 1), at least 50 ms.
    Limits scaled(double factor) const;
};
