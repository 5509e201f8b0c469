// The failed-assertion alert, as the core library and every subsystem see it.
// A broken internal condition is reported with the source file, line and
// condition of the check (and an optional message); the user then continues
// or quits. The runtime shows it as a modal GTK dialog (through its hook,
// RuntimeHooks.h); without the runtime, or where there is no display, it is
// written to standard error and the program goes on.
#pragma once

// `kind` is not used (callers pass 131); `number` is shown in the text.
void DisplayRuntimeErrorAlert(short kind, short number, const char* file, long line,
                              const char* condition, const char* message);
// DisplayRuntimeErrorAlert(131, number, ...).
void DisplayRuntimeError(short number, const char* file, long line, const char* condition,
                         const char* message);

// Test binaries route alerts to a recorder through this pointer. The product
// never sets it: there, every alert is shown.
typedef void (*FailedAssertionSeam)(short number, const char* file, long line,
                                    const char* condition, const char* message);
extern FailedAssertionSeam gFailedAssertionSeam;
