/*
 * Keeps the process's console application object with one reference, locking the new object before
 * releasing the old so that the same object can be set again.
 */
#include "Common/files/ConsoleApplication.h"

namespace {

RuntimeObject* sConsoleApplicationObject;

}  // namespace

void SetConsoleApplicationObject(RuntimeObject* object)
{
    RuntimeObject* previous = sConsoleApplicationObject;
    sConsoleApplicationObject = object;
    RuntimeLockObject(object);
    RuntimeUnlockObject(previous);
}

RuntimeObject* GetConsoleApplicationObject()
{
    return sConsoleApplicationObject;
}
