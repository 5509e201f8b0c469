// Plug-in declarations name framework classes by their registered names.
// Tests that run without start-up register the classes they name as
// start-up does (the real classes, each with its superclasses), so a case
// never leaves a stand-in of a framework class for the cases after it.
#pragma once

#include <initializer_list>

#include "Common/kernel/IntrinsicClasses.h"

inline void RegisterAsStartUpDoes(std::initializer_list<ObjectDefinition*> classes)
{
    for (ObjectDefinition* definition : classes) {
        for (ObjectDefinition* d = definition; d; d = d->super) {
            if (!getIntrinsicClass(d->className)) addIntrinsicClass(d);
        }
    }
}
