// The OLEContainer control: a document embedded through another platform's
// automation. There is no automation server here, so the pane never embeds
// anything: Create answers False and Content is nil.
#include "Common/files/OLEContainer.h"

#include <stddef.h>

#include "Common/controls/ControlClasses.h"
#include "Common/controls/ControlRouter.h"
#include "Common/files/FileClasses.h"
#include "Common/framework/SubPane.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeObject.h"
#include "Common/kernel/RuntimeControl.h"

#define QZ_ACCESSOR(function) (void*)function, #function

namespace {

// The control part must come first: the same address is used as RuntimeObject, RuntimeControl and
// OLEContainerControl through casts.
struct OLEContainerControl {
    RuntimeControl control;
    stringStorage* programID;
    stringStorage* licenseKey;
};
// RuntimeControl fills the first 100 bytes, so a change of its size shows up here; two 4-byte
// pointers bring the total to 108.
static_assert(sizeof(OLEContainerControl) == 108 && offsetof(OLEContainerControl, programID) == 100 &&
                  offsetof(OLEContainerControl, licenseKey) == 104,
              "OLEContainer layout");

// Fires the control's ShowObject and EventTriggered events.
class RuntimeOLEContainerDelegate final : public OLEContainerDelegate {
public:
    explicit RuntimeOLEContainerDelegate(RuntimeControl* control) : mControl(control) {}

    // Looks up the handler at each event and does nothing if the object has none. The index 1 is
    // the place of EventTriggered in OLEContainerHooks, so the two must change together.
    void OLEContainerEventTriggered(const string& eventName, RuntimeArray* parameters) override
    {
        if (void* handler = FindObjectCode(&mControl->header, OLEContainerHooks[1].hook))
            CallEventHandlerFromRuntime<void>(handler, &mControl->header, eventName.GetStringStorage(), parameters);
    }
    void OLEContainerShowObject() override
    {
        if (void* handler = FindObjectCode(&mControl->header, OLEContainerHooks[0].hook))
            CallEventHandlerFromRuntime<void>(handler, &mControl->header);
    }

private:
    // Not owned; the control must outlive the delegate, which the pane deletes.
    RuntimeControl* mControl;
};

// The pane: its content text is emptied whenever the embedded object is
// destroyed; no object is ever embedded or activated.
class OLEContainer : public ContainerPane {
public:
    // Takes over the delegate, which the destructor deletes, so the caller must pass one made with
    // new and not keep it past the pane's life.
    OLEContainer(RuntimeControl* control, OLEContainerDelegate* delegate, SubPane* parent, int tabPanelIndex,
                 QZ::Rect bounds)
        : ContainerPane(parent, tabPanelIndex, bounds),
          mContent(nullptr),
          mActive(false),
          mControl(control),
          mDelegate(delegate)
    {
    }
    ~OLEContainer() override
    {
        DestroyObject();
        delete mDelegate;
    }

    // There is no server to make the object: the current one is destroyed
    // and False answered.
    bool CreateObject(const string&, const string&)
    {
        DestroyObject();
        return false;
    }
    void DestroyObject()
    {
        // The text is cleared even when there is no object to release, so repeated calls are
        // harmless.
        mContentText = string();
        if (mContent) RuntimeUnlockObject(mContent);
        mContent = nullptr;
    }
    int DisplayPropertyPages() { return 0; }
    RuntimeObject* GetContent()
    {
        // The pane keeps its reference and the caller gets one more, to be released by the caller.
        if (mContent) RuntimeLockObject(mContent);
        return mContent;
    }

    bool CanLoseFocusOnArrowKeyPress() override { return false; }
    void LostFocus() override {}
    void GainedFocus() override {}
    // mActive starts as false and no method here sets it, so the pane declines focus even when
    // shown and enabled.
    bool AcceptFocus() override { return mActive && IsShown() && mEnabled; }

    string mContentText;
    RuntimeObject* mContent;  // an OLEObject; never set here
    bool mActive;
    RuntimeControl* mControl;
    OLEContainerDelegate* mDelegate;  // owned
};

OLEContainerControl* ContainerOf(RuntimeObject* object) { return reinterpret_cast<OLEContainerControl*>(object); }

// Gives null for a nil object. The cast is unchecked, so the object must already be known to be an
// OLEContainer.
OLEContainer* PaneOf(RuntimeObject* object)
{
    return object ? static_cast<OLEContainer*>(ContainerOf(object)->control.mPane) : nullptr;
}

void OLEContainerCreatePane(RuntimeObject* object)
{
    OLEContainerControl* container = ContainerOf(object);
    RuntimeControl& control = container->control;
    OLEContainer* pane = new OLEContainer(&control, new RuntimeOLEContainerDelegate(&control), control.mWindowPane,
                                          control.mTabPanelIndex, control.mBounds);
    // The control must know its pane before it is moved into its parent and before any object is
    // created.
    control.mPane = pane;
    MoveIntoInitialParent(&control);
    // A ProgramID set before the pane existed is acted on now; an empty one skips the attempt. The
    // answer is ignored, as no caller waits for it.
    const string programID(container->programID);
    if (!programID.IsEmpty()) pane->CreateObject(programID, string(container->licenseKey));
}

// Releases the two strings only; the embedded object and the delegate belong to the pane and go
// with it.
void DestroyOLEContainer(RuntimeObject* object)
{
    OLEContainerControl* container = ContainerOf(object);
    stringStorage::RemoveReference(container->programID);
    stringStorage::RemoveReference(container->licenseKey);
    container->programID = container->licenseKey = nullptr;
}

}  // namespace

OLEContainerDelegate* OLEContainerDelegateOf(RuntimeObject* control)
{
    // The class is checked first because PaneOf casts blindly: another control's pane would be
    // taken for an OLEContainer.
    if (!control || !RuntimeObjectIsa(control, LookupObjectDefinition(OLEContainerClass()))) return nullptr;
    OLEContainer* pane = PaneOf(control);
    // The pane keeps ownership, so the pointer is valid only as long as the pane lives.
    return pane ? pane->mDelegate : nullptr;
}

extern "C" {

RuntimeObject* OLEContainerContentGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    OLEContainer* pane = PaneOf(object);
    return pane ? pane->GetContent() : nullptr;
}

int32_t OLEContainerCreateObject(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    OLEContainer* pane = PaneOf(object);
    const string programID(object ? ContainerOf(object)->programID : nullptr);
    // A pane implies a non-nil object, which is what lets the next line read the licence key
    // without another check.
    if (!pane || programID.IsEmpty()) return 0;
    return pane->CreateObject(programID, string(ContainerOf(object)->licenseKey)) ? 1 : 0;
}

void OLEContainerDestroyObject(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (OLEContainer* pane = PaneOf(object)) pane->DestroyObject();
}

void OLEContainerShowPropertyPages(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (OLEContainer* pane = PaneOf(object)) pane->DisplayPropertyPages();
}

}  // extern "C"

// The delegate picks its hook by position, 0 for ShowObject and 1 for EventTriggered, so the order
// is fixed.
ObjectHookTemplate OLEContainerHooks[2] = {
    {0, "ShowObject", nullptr, nullptr, nullptr, 0},
    {0, "EventTriggered", "eventName as string, parameters() as variant", nullptr, nullptr, 0},
};

ObjectDefinition* OLEContainerClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // Content has no setter and LicenseKey no getter: one can only be read, the other only
    // assigned. ProgramID is stored by the shared string accessor, so changing it does not by
    // itself call CreateObject.
    static ObjectInstanceTemplate properties[3] = {
        {0, "ProgramID", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter),
         offsetof(OLEContainerControl, programID), 0},
        {1, "Content", nullptr, QZ_ACCESSOR(OLEContainerContentGetter), nullptr, nullptr, 0, 0},
        {0x40, "LicenseKey", &stringType, nullptr, nullptr, QZ_ACCESSOR(stringSetter),
         offsetof(OLEContainerControl, licenseKey), 0},
    };
    // The type comes from a function call and is filled in before FillInstances takes the table.
    properties[1].type = OLEObjectClass();
    static PropertyMethod methods[3];
    SetUpMethod(methods[0], "Create", nullptr, 0, &booleanType, QZ_ACCESSOR(OLEContainerCreateObject));
    SetUpMethod(methods[1], "Destroy", nullptr, 0, nullptr, QZ_ACCESSOR(OLEContainerDestroyObject));
    SetUpMethod(methods[2], "ShowPropertyPages", nullptr, 0, nullptr, QZ_ACCESSOR(OLEContainerShowPropertyPages));

    definition.super = RectControlClass();
    definition.staticRecords = 1;
    definition.objectSize = sizeof(OLEContainerControl);
    definition.destructor = DestroyOLEContainer;
    SetCreatePane(&definition, OLEContainerCreatePane);
    FillHooks(&definition, OLEContainerHooks, 2);
    definition.SetPropertyListHead(FillInstances(properties, 3));
    definition.methods = FillMethods(methods, 3);
    // Set last, as the check at the top takes a name to mean that the definition is complete.
    definition.className = string("OLEContainer");
    return &definition;
}
