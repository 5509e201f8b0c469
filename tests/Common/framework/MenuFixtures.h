// Menu item objects for the tests, made the way the MenuItem class makes
// them: a language object whose construct hook gives it an implementation
// of type Imp and whose destroy hook deletes it.
#pragma once

#include "Common/framework/Menu.h"

namespace menutest {

template <class Imp>
RuntimeClass* ItemClass()
{
    static RuntimeClass* cls = [] {
        RuntimeClass* c = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
        c->instanceSize = sizeof(RunMenuItem);
        c->constructHook = [](RuntimeObject* object) { static_cast<RunMenuItem*>(object)->mImp = new Imp; };
        c->destroyHook = [](RuntimeObject* object) {
            RunMenuItem* item = static_cast<RunMenuItem*>(object);
            delete item->mImp;
            item->mImp = nullptr;
        };
        return c;
    }();
    return cls;
}

// A new item (one reference for the caller) with a name and a text.
template <class Imp>
RunMenuItem* NewItem(const char* name, const char* text = nullptr)
{
    RunMenuItem* item = static_cast<RunMenuItem*>(RuntimeNewObject(ItemClass<Imp>()));
    item->mImp->SetName(string(name));
    item->mImp->SetText(string(text ? text : name));
    return item;
}

// Appends a new child and hands it back (the parent holds it).
template <class Imp>
RunMenuItem* Append(RunMenuItem* parent, const char* name, const char* text = nullptr)
{
    RunMenuItem* item = NewItem<Imp>(name, text);
    parent->mImp->AddChild(item);
    RuntimeUnlockObject(item);
    return item;
}

}  // namespace menutest
