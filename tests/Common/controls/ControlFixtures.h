// Language controls on a native window for the button tests: control
// objects of a subclass made as compiled code makes one (so the tests put
// their handlers in its event table), panes made through the class's
// CreatePane as the window does when it creates its controls, receivers
// of the action protocol, and GDK events fed to the control widgets.
//
// The controls sit on a native window (WindowFixtures.h) with a window
// object that holds only their controls map; a language Window can take
// both roles without changing the cases.
#pragma once

#include "Common/framework/RuntimeView.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/database/DataBindClasses.h"
#include "Common/kernel/RuntimeControl.h"
#include "Common/framework/WindowFixtures.h"
#include "support/CompiledSubclass.h"

#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace controltest {

// What the handlers below did, in order.
inline std::string& Events()
{
    static std::string log;
    return log;
}

// Installs `handler` for the class's event of that template.
inline void Handle(CompiledSubclass& cls, const ObjectHookTemplate& event, void* handler)
{
    cls.Handle(event.hook->eventIndex, handler);
}

// A window object holding only its controls map.
class WindowObject {
public:
    WindowObject()
    {
        mClass = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
        mClass->instanceSize = sizeof(RuntimeView);
        view = RuntimeNewObject(mClass);
        reinterpret_cast<RuntimeView*>(view)->controls = new StringMap<RuntimeObject*>(256);
    }
    ~WindowObject()
    {
        delete reinterpret_cast<RuntimeView*>(view)->controls;
        reinterpret_cast<RuntimeView*>(view)->controls = nullptr;
        RuntimeUnlockObject(view);
    }
    RuntimeObject* view;

private:
    RuntimeClass* mClass;
};

// A control of `cls` on the window, named and placed, its pane made by its
// class's CreatePane. The caller holds the one reference.
inline RuntimeControl* NewControl(CompiledSubclass& cls, Window* window, WindowObject* object, const char* name,
                                  QZ::Rect bounds, void (*before)(RuntimeObject*) = nullptr)
{
    RuntimeObject* o = cls.New();
    RuntimeControl* control = reinterpret_cast<RuntimeControl*>(o);
    control->mName = string(name).ExtractStringStorage();
    control->mBounds = bounds;
    control->mVisible = 1;
    control->mEnabled = 1;
    control->mWindowPane = window;
    control->m_view = object ? object->view : nullptr;
    if (object) {
        RuntimeLockObject(o);
        reinterpret_cast<RuntimeView*>(object->view)->controls->AddEntry(string(name), o);
    }
    if (before) before(o);
    void* createPane = FindObjectCode(o, ControlHooks[kControlCreatePane].hook);
    reinterpret_cast<void (*)(RuntimeObject*)>(createPane)(o);
    return control;
}

// Takes the control out of its window's map (dropping the map's reference)
// and drops the caller's: the control goes while its pane stays.
inline void ReleaseControl(RuntimeControl* control)
{
    if (control->m_view) {
        StringMap<RuntimeObject*>* map = reinterpret_cast<RuntimeView*>(control->m_view)->controls;
        RuntimeObject* entry = nullptr;
        if (map->GetEntry(string(control->mName), entry) && entry == &control->header) {
            map->DeleteEntry(string(control->mName));
            RuntimeUnlockObject(&control->header);
        }
    }
    RuntimeUnlockObject(&control->header);
}

// A class of receivers of one interface with one method, `methodName`, as
// compiled code implements an interface; each receiver carries a name.
class ReceiverClass {
public:
    ReceiverClass(ObjectDefinition* interfaceDefinition, const char* methodName, void (*method)(RuntimeObject*))
        : ReceiverClass(interfaceDefinition, methodName, (void*)method)
    {
    }
    // A method of another signature (its first argument the receiver).
    ReceiverClass(ObjectDefinition* interfaceDefinition, const char* methodName, void* method)
    {
        mClass = RuntimeNewClass(nullptr, 0, 1, 0, 0, 0);
        mClass->instanceSize = sizeof(RuntimeObject) + sizeof(void*);
        RuntimeInterfaceEntry& entry = mClass->interfaces()[0];
        entry.interfaceClass = LookupObjectDefinition(interfaceDefinition);
        entry.methodCount = 1;
        entry.methodTable = RuntimeNewVtable(1);
        entry.methodTable[0].function = (void*)method;
        entry.methodTable[0].name = string(methodName).ExtractStringStorage();
    }
    // A receiver named `name` (a static text), with one reference.
    RuntimeObject* New(const char* name)
    {
        RuntimeObject* o = RuntimeNewObject(mClass);
        *reinterpret_cast<const char**>(o + 1) = name;
        return o;
    }
    static const char* NameOf(RuntimeObject* o) { return *reinterpret_cast<const char**>(o + 1); }

private:
    RuntimeClass* mClass;
};

// The GDK window that takes a widget's pointer events.
inline GdkWindow* InputWindow(GtkWidget* widget)
{
    return GTK_IS_BUTTON(widget) ? GTK_BUTTON(widget)->event_window : widget->window;
}

inline void FeedPointer(GtkWidget* widget, GdkEventType type)
{
    GdkEvent* e = gdk_event_new(type);
    e->any.window = GDK_WINDOW(g_object_ref(InputWindow(widget)));
    e->any.send_event = TRUE;
    e->button.time = panetest::NextTime();
    e->button.button = 1;
    gtk_main_do_event(e);
    gdk_event_free(e);
}

// A press with the pointer at (x, y) of the window, then a release with it
// at (x2, y2), as a person clicks: the pointer really moves there, so the
// widget sees it enter and leave.
inline void Click(panetest::NativeWindow* w, GtkWidget* widget, int x, int y, int x2, int y2)
{
    panetest::WarpTo(w, x, y);
    panetest::Settle();
    FeedPointer(widget, GDK_BUTTON_PRESS);
    panetest::WarpTo(w, x2, y2);
    panetest::Settle();
    FeedPointer(widget, GDK_BUTTON_RELEASE);
    panetest::Settle();
}

// Every getter, setter and method of the description is bound under its
// entry name to its function once the class is registered.
inline void ExpectEntryNamesResolve(ObjectDefinition* d)
{
    addIntrinsicClass(d);
    auto bound = [](const char* name, void* function) {
        if (!name) return;
        const RelocEntry* row = resolveRelocEntry(string(name));
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->code, function) << name;
    };
    for (InstanceVariable* p = d->GetPropertyListHead(); p; p = p->Next()) {
        bound(p->getterName, p->getter);
        bound(p->setterName, p->setter);
    }
    for (ObjectMethod* m = d->methods; m; m = m->Next())
        bound(m->record.implementations[0].entryName, m->record.implementations[0].function);
}

inline std::vector<std::string> PropertyRows(ObjectDefinition* d)
{
    std::vector<std::string> rows;
    for (InstanceVariable* p = d->GetPropertyListHead(); p; p = p->Next())
        rows.push_back(std::string(p->name.CString()) + ":" + (p->getterName ? p->getterName : "-") + ":" +
                       (p->setterName ? p->setterName : "-"));
    return rows;
}

inline std::vector<std::string> HookRows(ObjectDefinition* d)
{
    std::vector<std::string> rows;
    for (ObjectHook* h = d->hooks; h; h = h->Next())
        rows.push_back(std::string(h->name.CString()) + "(" + h->parameterText.CString() + ")" +
                       h->returnTypeName.CString());
    return rows;
}

// "Name:function" per method, with "=assign" when it has one.
inline std::vector<std::string> MethodRows(ObjectDefinition* d)
{
    std::vector<std::string> rows;
    for (ObjectMethod* m = d->methods; m; m = m->Next()) {
        std::string row = std::string(m->name.CString()) + ":" + m->record.implementations[0].entryName;
        if (m->record.implementations[1].entryName) row += std::string("=") + m->record.implementations[1].entryName;
        rows.push_back(row);
    }
    return rows;
}

// The selector word of each property.
inline std::vector<int32_t> Selectors(ObjectDefinition* d)
{
    std::vector<int32_t> selectors;
    for (InstanceVariable* p = d->GetPropertyListHead(); p; p = p->Next()) selectors.push_back(p->parameter);
    return selectors;
}

}  // namespace controltest
