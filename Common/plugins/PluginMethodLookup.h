// The services through which a plug-in fetches a global function or an
// object's method by a prototype text.
#pragma once

#include "Common/kernel/RuntimeObject.h"

extern "C" {
void* ZEFALoadGlobalMethod(const char*, const char* prototype);
void* ZEFALoadObjectMethod(RuntimeObject* object, const char* prototype);
}
