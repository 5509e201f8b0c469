// The members of a class description as text, for comparing with a table.
#pragma once

#include "Common/kernel/ObjectDefinition.h"

#include <string>
#include <vector>

namespace panetest {

// "Name getter setter parameter" per property ("-" for no setter).
inline std::vector<std::string> PropertyRows(const ObjectDefinition* definition)
{
    std::vector<std::string> rows;
    for (const InstanceVariable* p = definition->GetPropertyListHead(); p;
         p = p->Next()) {
        rows.push_back(std::string(p->name.CString()) + " " + p->getterName + " " +
                       (p->setterName ? p->setterName : "-") + " " + std::to_string(p->parameter));
    }
    return rows;
}

// "Name entry" per method.
inline std::vector<std::string> MethodRows(const ObjectDefinition* definition)
{
    std::vector<std::string> rows;
    for (const ObjectMethod* m = definition->methods; m; m = m->Next())
        rows.push_back(std::string(m->name.CString()) + " " + m->record.implementations[0].entryName);
    return rows;
}

inline std::vector<std::string> EventNames(const ObjectDefinition* definition)
{
    std::vector<std::string> names;
    for (const ObjectHook* h = definition->hooks; h; h = h->Next()) names.push_back(h->name.CString());
    return names;
}

}  // namespace panetest
