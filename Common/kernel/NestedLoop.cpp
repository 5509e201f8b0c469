/*
 * Blocks the caller in GLib's default main context until one of the chosen ends holds. The setters
 * only record values or connect a handler, and Run creates the timers. The callbacks set at most a
 * flag, which Run tests between iterations. Settings outlive a Run, and the destructor disconnects
 * because GLib holds a raw pointer to this object.
 */
#include "Common/kernel/NestedLoop.h"

NestedLoop::NestedLoop()
    : mCondition(nullptr),
      mConditionData(nullptr),
      mInstance(nullptr),
      mHandler(0),
      mTimeout(-1),
      mPoll(0),
      mSignalled(false),
      mTimedOut(false)
{
}

NestedLoop::~NestedLoop()
{
    Disconnect();
}

void NestedLoop::EndWhen(bool (*condition)(void* data), void* data)
{
    mCondition = condition;
    mConditionData = data;
}

void NestedLoop::EndOnSignal(gpointer instance, const char* signal)
{
    // One instance is watched at a time; a null instance just drops the previous one.
    Disconnect();
    if (!instance) return;
    mInstance = instance;
    // Swapped: the handler gets the loop first whatever the signal carries,
    // and its FALSE lets a signal with a result go on to other handlers.
    mHandler = g_signal_connect_swapped(instance, signal, G_CALLBACK(OnSignal), this);
    g_object_weak_ref(G_OBJECT(instance), OnFinalized, this);
}

void NestedLoop::EndAfter(unsigned milliseconds)
{
    mTimeout = (int)milliseconds;
}

void NestedLoop::PollEvery(unsigned milliseconds)
{
    mPoll = milliseconds;
}

NestedLoop::End NestedLoop::Run()
{
    // A second Run must not end on flags left by the first.
    mSignalled = mTimedOut = false;
    guint timeout = mTimeout >= 0 ? g_timeout_add((guint)mTimeout, OnTimeout, this) : 0;
    const guint poll = mPoll ? g_timeout_add(mPoll, OnPoll, this) : 0;
    End end;
    for (;;) {
        if (mCondition && mCondition(mConditionData)) {
            end = kConditionMet;
            break;
        }
        if (mSignalled) {
            end = kSignalled;
            break;
        }
        if (mTimedOut) {
            end = kTimedOut;
            timeout = 0;  // the source removed itself
            break;
        }
        g_main_context_iteration(nullptr, TRUE);
    }
    // The timer can fire in the same iteration as another end; its source is then already gone and
    // its id must not be removed again.
    if (timeout && !mTimedOut) g_source_remove(timeout);
    if (poll) g_source_remove(poll);
    return end;
}

gboolean NestedLoop::OnSignal(gpointer loop)
{
    static_cast<NestedLoop*>(loop)->mSignalled = true;
    return FALSE;
}

gboolean NestedLoop::OnTimeout(gpointer loop)
{
    static_cast<NestedLoop*>(loop)->mTimedOut = true;
    return FALSE;
}

gboolean NestedLoop::OnPoll(gpointer)
{
    // Waking the loop is all: the condition is asked after every event.
    return TRUE;
}

void NestedLoop::OnFinalized(gpointer data, GObject*)
{
    NestedLoop* loop = static_cast<NestedLoop*>(data);
    // The weak reference is used up by now, so Disconnect must find no instance to touch.
    loop->mInstance = nullptr;
    loop->mHandler = 0;
    loop->mSignalled = true;
}

void NestedLoop::Disconnect()
{
    if (!mInstance) return;
    g_signal_handler_disconnect(mInstance, mHandler);
    g_object_weak_unref(G_OBJECT(mInstance), OnFinalized, this);
    mInstance = nullptr;
    mHandler = 0;
}
