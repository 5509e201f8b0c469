// The language's Semaphore class: one thread at a time holds it; the others
// wait in Signal, giving time to the background tasks (and so to the other
// threads) until it is released.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeObject.h"

// Compiled images and plug-ins rely on this layout.
struct SemaphoreObject {
    RuntimeObject header;
    int32_t taken;
};
static_assert(sizeof(SemaphoreObject) == 28, "a Semaphore instance is 28 bytes");
static_assert(offsetof(SemaphoreObject, taken) == 24, "Semaphore field offsets");

ObjectDefinition* SemaphoreClass();

extern "C" {
// Takes the semaphore, after the threads that waited for it before, once
// it is handed over.
void Semaphore_Signal(RuntimeObject* semaphore);
// Hands the semaphore to the thread that has waited longest (frees it when
// none waits), whichever thread took it, and yields to the other threads.
void semaphore_release(RuntimeObject* semaphore);
}
