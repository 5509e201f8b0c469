// What happens to a language exception that no compiled handler takes:
// start-up installs this as the unhandled-exception hook.
#pragma once

#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

// The application's UnhandledException event first; then nothing while the
// application is shutting down; an EndException closes the windows and ends
// the main loop; any other exception shows the fatal dialog, after which the
// process runs its shutdown tasks and exits with status 1.
void RuntimeUnhandledExceptionHook(RuntimeObject* exception);

// The texts of the fatal dialog for an exception.
string UnhandledExceptionMessage(RuntimeObject* exception);
string UnhandledExceptionExplanation(RuntimeObject* exception);
