// Functions of the kernel that are not built yet. Each reports that it is
// not available through the failed-assertion alert and does nothing else.
#include "Common/kernel/ExceptionRaising.h"
#include "Universal/FailedAssertion.h"

#define QZ_PENDING_RAISER(name)                                                                \
    void name()                                                                                \
    {                                                                                          \
        DisplayRuntimeError(4, "pending", 0, "0", "Function '" #name "' is not available");   \
    }

QZ_PENDING_RAISER(RaiseNilObjectException)
QZ_PENDING_RAISER(RaiseIllegalCastException)
