// The failed-assertion alert. It belongs to the core library, so that code
// linked without the runtime (the database engine, its tools and tests)
// reports broken conditions the same way; the dialog itself is the
// runtime's, so that those programs need no GUI libraries.
#include "Universal/FailedAssertion.h"

#include "Universal/RuntimeHooks.h"

#include <stdio.h>
#include <stdlib.h>

FailedAssertionSeam gFailedAssertionSeam = nullptr;

static const char kAlertFormat[] =
    "Failed Assertion: %d\nPress OK to Continue\nPress Cancel to Quit.\n\n"
    "Please report what caused this error\nalong with the information below.\n\n"
    "%s: %ld\nFailure Condition: %s\n%s";

void DisplayRuntimeErrorAlert(short /*kind*/, short number, const char* file, long line,
                              const char* condition, const char* message)
{
    if (gFailedAssertionSeam) {
        gFailedAssertionSeam(number, file, line, condition, message);
        return;
    }
    // Made with malloc: the check that failed may be the small-block
    // allocator's own.
    char* text = nullptr;
    if (asprintf(&text, kAlertFormat, (int)number, file ? file : "", line, condition ? condition : "",
                 message ? message : "") < 0)
        text = nullptr;
    const char* shown = text ? text : "Failed Assertion";

    AlertAnswer answer = AlertAnswer::NotShown;
    if (gRuntimeHooks.showFailedAssertion) answer = gRuntimeHooks.showFailedAssertion(shown);
    // Without a dialog (no runtime, or a check that fails before GTK is up)
    // nobody can answer: report on standard error and go on as OK would.
    if (answer == AlertAnswer::NotShown) {
        fputs(shown, stderr);
        fputc('\n', stderr);
    }
    free(text);
    if (answer == AlertAnswer::Quit) {
        // Quitting from the alert is a failure: no close events, no
        // shutdown tasks, and a status that says so.
        exit(1);
    }
}

void DisplayRuntimeError(short number, const char* file, long line, const char* condition,
                         const char* message)
{
    DisplayRuntimeErrorAlert(131, number, file, line, condition, message);
}
