#include "Common/network/ServerSocketPackage.h"

#include "Common/network/NetworkClasses.h"
#include "Common/network/SocketEvents.h"
#include "Common/network/TCPSocket.h"
#include "Universal/FailedAssertion.h"

namespace {

// The engine socket of a TCPSocket object, or none for any other object.
TCPSocket* EngineOf(RuntimeObject* object)
{
    if (!IsObjectOf(object, TCPSocketClass())) return nullptr;
    return static_cast<TCPSocket*>(reinterpret_cast<SocketCoreControl*>(object)->socket);
}

}  // namespace

ServerSocketPackage::ServerSocketPackage(TCPSocket* listener, ServerSocketControl* server)
    : minimum(server ? (unsigned long)server->minimumSocketsAvailable : 0),
      mServerSocketControl(server),
      filled(false),
      mListener(listener),
      mFilling(false),
      mReleased(false)
{
}

ServerSocketPackage::~ServerSocketPackage()
{
    // Whatever still waits was shut down by ReleaseSocketPool.
}

bool ServerSocketPackage::AddSocketEvent()
{
    if (!filled) {
        FillSocketPool();
        return true;
    }
    if ((long)pool.count >= (long)minimum) return true;
    // A pool released by a handler meanwhile is gone: nothing to refill.
    if (!AddSockets(10)) return true;
    return (long)pool.count >= (long)minimum;
}

void ServerSocketPackage::SetMinNumberOfSockets(unsigned long n)
{
    minimum = n;
    if (mListener) mListener->mEvents |= kSocketAddSocketEvent;
}

void ServerSocketPackage::SetMaxNumberOfConnections(unsigned long)
{
    if (mListener) mListener->mEvents |= kSocketAddSocketEvent;
}

void ServerSocketPackage::FillSocketPool()
{
    if (!mServerSocketControl) {
        DisplayRuntimeError(4, "Common/New Socket Code/TCPSocket", 400, "ss->mServerSocketControl",
                            "Trying to fill the server socket up, but there was no control specified");
        return;
    }
    RuntimeObject* server = &mServerSocketControl->core.header;
    RuntimeLockObject(server);
    const long count = (long)minimum + 10;
    const bool kept = AddSockets(count);
    if (kept) filled = true;
    RuntimeUnlockObject(server);
}

bool ServerSocketPackage::AddSockets(long count)
{
    mFilling = true;
    for (long i = 0; i < count && !mReleased; ++i) AddPooledSocket();
    mFilling = false;
    if (!mReleased) return true;
    delete this;
    return false;
}

void ServerSocketPackage::AddPooledSocket()
{
    RuntimeObject* object = ServerSocketFireAddSocketEvent(mServerSocketControl);
    if (!object) return;
    TCPSocket* engine = EngineOf(object);
    // A socket already in use (connected, listening, or waiting in a pool,
    // perhaps this one) cannot also wait for a connection here; neither
    // can anything after the server stopped.
    if (!engine || IsRegistered(engine) || engine->mHoldsOwnerReference || mReleased) {
        RuntimeUnlockObject(object);
        return;
    }
    engine->mHoldsOwnerReference = true;  // the reference AddSocket returned
    pool.push_back(object);
    engine->Register();
}

RuntimeObject* ServerSocketPackage::TakeLast()
{
    return pool.count ? pool.pop_back() : nullptr;
}

void ReleaseSocketPool(ServerSocketPackage* package)
{
    if (!package) return;
    package->mListener = nullptr;
    while (RuntimeObject* object = package->TakeLast()) {
        // Gives back the reference the pool held: a waiting object nobody
        // else holds goes with it.
        if (TCPSocket* engine = EngineOf(object)) engine->Shutdown(false);
    }
    if (package->mFilling)
        package->mReleased = true;
    else
        delete package;
}
