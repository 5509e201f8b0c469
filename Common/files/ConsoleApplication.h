// The console application object of the process (a ConsoleApplication or
// ServiceApplication), nil until one registers.
#pragma once

#include "Common/kernel/RuntimeObject.h"

// Releases the previous console application object, stores the new one
// and takes one reference to it.
void SetConsoleApplicationObject(RuntimeObject* object);
RuntimeObject* GetConsoleApplicationObject();
