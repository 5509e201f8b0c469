// What the object-model tests see of a raised language exception. The
// raisers are not built yet: each raise shows as the alert of its pending
// placeholder, so a raise is an alert naming the raiser.
#pragma once

#include <string>

#include "support/AlertRecorder.h"

inline int CountRaises(const AlertRecorder& recorder, const char* raiser)
{
    const std::string message = std::string("Function '") + raiser + "' is not available";
    int n = 0;
    for (const RecordedAlert& alert : recorder.alerts()) {
        if (alert.message == message) ++n;
    }
    return n;
}

inline int CountNilObjectRaises(const AlertRecorder& r) { return CountRaises(r, "RaiseNilObjectException"); }
inline int CountIllegalCastRaises(const AlertRecorder& r) { return CountRaises(r, "RaiseIllegalCastException"); }
