// The pool of a ServerSocket's listening engine socket: TCPSocket objects
// the application supplied through AddSocket, each waiting to be handed an
// accepted connection. The pool is refilled whenever it runs low.
#pragma once

#include "Common/kernel/RuntimeObject.h"
#include "Universal/SimpleVector.h"

class TCPSocket;
struct ServerSocketControl;

struct ServerSocketPackage {
    ServerSocketPackage(TCPSocket* listener, ServerSocketControl* server);
    ~ServerSocketPackage();
    ServerSocketPackage(const ServerSocketPackage&) = delete;
    ServerSocketPackage& operator=(const ServerSocketPackage&) = delete;

    // True when the pool is full enough: the first call fills it (minimum
    // + 10 AddSocket events); later ones refill with 10 events when fewer
    // than the minimum wait.
    bool AddSocketEvent();
    void SetMinNumberOfSockets(unsigned long n);
    // Limits nothing: only marks the AddSocket bit of the listening socket.
    void SetMaxNumberOfConnections(unsigned long n);
    void FillSocketPool();
    // One AddSocket event; the socket it returns joins the pool.
    void AddPooledSocket();
    // The last waiting socket object, out of the pool (nil when empty).
    RuntimeObject* TakeLast();

    // The waiting TCPSocket objects; each one's engine socket is
    // registered and holds the reference AddSocket returned.
    SimpleVector<RuntimeObject*> pool;
    unsigned long minimum;
    ServerSocketControl* mServerSocketControl;
    bool filled;

    TCPSocket* mListener;
    // Handlers run while the pool fills, and may stop the server: the pool
    // is then released, but freed only once the fill is over.
    bool mFilling;
    bool mReleased;

private:
    // Up to `count` AddSocket events; false when the pool was released
    // meanwhile, in which case it is gone (touch nothing of it).
    bool AddSockets(long count);
};

// Shuts down every socket still waiting in the pool (the last first), then
// frees the pool, or leaves that to the fill that is running.
void ReleaseSocketPool(ServerSocketPackage* package);
