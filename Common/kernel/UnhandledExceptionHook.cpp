/*
 * Decides what follows when an exception has found no handler. The application may take it first;
 * failing that, it is dropped during a shutdown, starts an orderly shutdown if it is an
 * EndException, and otherwise is shown in a modal stop dialog before the process exits as a
 * failure. The order of the tests matters, since each one that succeeds ends the handling.
 */
#include "Common/kernel/UnhandledExceptionHook.h"

#include "Common/framework/MessageDialog.h"
#include "Common/framework/RuntimeViewWindow.h"
#include "Common/kernel/Application.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/ValueStrings.h"

namespace {

// The exception object: ErrorNumber at 24, Message at 28.
struct ExceptionFields {
    RuntimeObject header;
    int32_t errorNumber;
    stringStorage* message;
};

const ExceptionFields* Fields(RuntimeObject* exception)
{
    return reinterpret_cast<const ExceptionFields*>(exception);
}

bool IsEndException(RuntimeObject* exception)
{
    return RuntimeObjectIsa(exception, LookupObjectDefinition(EndExceptionClass())) != 0;
}

}  // namespace

string UnhandledExceptionMessage(RuntimeObject* exception)
{
    const RuntimeClass* cls = exception ? exception->objectClass : nullptr;
    string text("An exception of class ");
    // A null exception or class just leaves the name out.
    if (cls) text += string(cls->name);
    text += " was not handled.  The application must shut down.";
    return text;
}

string UnhandledExceptionExplanation(RuntimeObject* exception)
{
    string text;
    // The fields are read only when the instance is large enough to hold them; a smaller object
    // gives an empty text.
    if (!exception || exception->objectClass->instanceSize < (int32_t)sizeof(ExceptionFields)) return text;
    const string message(Fields(exception)->message);
    if (!message.IsEmpty()) {
        text += "Exception Message: ";
        text += message;
        text += "\r";
    }
    // The message "Disk full" with number 28 gives "Exception Message: Disk full", a carriage
    // return, then "Exception Error Number: 28". An empty message or a zero number drops its own
    // part.
    if (Fields(exception)->errorNumber != 0) {
        text += "Exception Error Number: ";
        text += ultoa(Fields(exception)->errorNumber);
    }
    return text;
}

void RuntimeUnhandledExceptionHook(RuntimeObject* exception)
{
    if (TryApplicationUnhandledException(exception)) return;
    if (IsAppShuttingDown()) return;
    if (IsEndException(exception)) {
        FireCloseEvents();
        SignalShutdown();
        return;
    }
    BeginExitAfterFailure();
    MessageDialog dialog;
    dialog.icon = MessageDialog::kIconStop;
    dialog.message = UnhandledExceptionMessage(exception);
    dialog.explanation = UnhandledExceptionExplanation(exception);
    dialog.ShowModal();
    SignalShutdown();
    // The raise would return into compiled code that expects a result the
    // failed operation never made: end here, as a failure.
    ExitAfterFailure();
}
