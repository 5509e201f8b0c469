// A function of a class or plug-in named by a short text: a kind letter,
// then "Class!Member" or the member alone. M is a method's function, W the
// function called for an assignment to the method, G a property's getter,
// S its setter.
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/plugins/LoadedClass.h"
#include "Universal/ByteStrings.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kRuntimeMainFile[] = "../Common/RuntimeMain";

// A framework class, then a plug-in class, then a plug-in control.
ObjectDefinition* FindClassForRoutine(const string& name)
{
    if (ObjectDefinition* definition = getIntrinsicClass(name)) return definition;
    for (LoadedClass* loaded = gLoadedClasses; loaded; loaded = loaded->next) {
        if (loaded->definition.className == name) return &loaded->definition;
    }
    return FindLoadedControlDefinition(name);
}

// A method of the class itself (not of its ancestors), by the plug-in's
// declaration text.
void* ClassMethodRoutine(const ObjectDefinition* definition, const string& member, int slot)
{
    for (const ObjectMethod* m = definition->methods; m; m = m->Next()) {
        if (m->declarationText == member) return m->record.implementations[slot].function;
    }
    return nullptr;
}

// A global plug-in method, by its declaration text.
void* GlobalMethodRoutine(const string& member, bool setter)
{
    for (LoadedMethod* loaded = gLoadedMethods; loaded; loaded = loaded->next) {
        const ZEFAmethodDefinition* record = loaded->record;
        if (!record || !record->declaration) continue;
        if (ustrcmpi(record->declaration, member.CString()) == 0)
            return setter ? record->setter : record->function;
    }
    return nullptr;
}

void* PropertyRoutine(const ObjectDefinition* definition, const string& member, bool setter)
{
    for (const InstanceVariable* p = definition->GetPropertyListHead(); p; p = p->Next()) {
        if (p->name == member) return setter ? p->setter : p->getter;
    }
    return nullptr;
}

}  // namespace

void* getPluginRoutineToc(const string& routine)
{
    const char* text = routine.CString();
    const long length = routine.Length();
    long bang = -1;
    for (long i = 0; i < length; ++i) {
        if (text[i] == '!') {
            bang = i;
            break;
        }
    }
    string className, member;
    if (bang > 0) {
        className = mid(routine, 1, bang - 1);
        member = mid(routine, bang + 1);
    } else {
        member = mid(routine, 1);
    }

    ObjectDefinition* definition = nullptr;
    if (!className.IsEmpty()) {
        definition = FindClassForRoutine(className);
        if (!definition) {
            string message = string("Unable to load class: ") + className;
            DisplayRuntimeError(4, kRuntimeMainFile, 770, "0", message.CString());
        }
    }

    switch (length > 0 ? text[0] : '\0') {
    case 'M':
    case 'W': {
        const bool second = text[0] == 'W';
        if (definition) return ClassMethodRoutine(definition, member, second ? 1 : 0);
        return GlobalMethodRoutine(member, second);
    }
    case 'G':
    case 'S':
        if (definition) return PropertyRoutine(definition, member, text[0] == 'S');
        return nullptr;
    default:
        DisplayRuntimeError(4, kRuntimeMainFile, 806, "0", nullptr);
        return nullptr;
    }
}
