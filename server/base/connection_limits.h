#pragma once

#include <QtGlobal>

// What the server lets its connections hold.
struct ConnectionLimits
{
    // The bytes of one request (its headers and body); past it the request gets 413.
    qint64 requestBytes = 10 * 1024 * 1024 + 64 * 1024;
    // A request must arrive whole within this time after the connection opened or after the
    // previous answer; else the connection is closed (with 408 when part of a request came).
    int requestTimeoutMs = 30000;
    // Connections at once: in all, and from one client address.
    int total = 1000;
    int perClient = 250;
    // The share of the total (a fraction) only connections that carried out a call may take:
    // new connections and those that never made a call (idle ones, half-done TLS handshakes)
    // fill the rest at most.
    double provenShare = 0.25;
    // Behind a reverse proxy: connections from loopback are the proxy's, which carries many
    // clients; they count only toward the total.
    bool proxyOnLoopback = false;
    // The bytes of requests all connections hold at once (arriving, waiting for their turn,
    // being answered); a connection that would go past it gets 503 and is closed.
    qint64 bufferedBytes = 256 * 1024 * 1024;
    // Requests of one connection that wait behind the one being answered (pipelining).
    int queuedPerConnection = 8;
};
