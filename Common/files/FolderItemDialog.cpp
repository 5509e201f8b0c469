// The file dialog classes and the global functions that show one dialog
// and discard it.
#include "Common/files/FolderItemDialog.h"

#include <stdlib.h>
#include <unistd.h>

#include <initializer_list>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/files/FileClasses.h"
#include "Common/files/FolderItemObject.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/Pane.h"
#include "Common/framework/WindowClass.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"
#include "Universal/QZString.h"

// Defines the runtime classes for choosing a file or folder and shows their dialogs modally. The
// class builders fill static definitions on first use, and the constructor hooks mark an instance
// with the kind of chooser it stands for. Both the methods and the global functions end in
// ShowFolderItemDialog, which runs the native chooser on the shared instance record, turns the
// chosen path into a FolderItem, keeps it as the dialog's result and gives the caller a separate
// reference. ShowOnce depends on that second reference, because it drops the dialog before it
// returns the choice.
#define QZ_ACCESSOR(function) (void*)function, #function

namespace {

FolderItemDialogData* DataOf(RuntimeObject* object) { return reinterpret_cast<FolderItemDialogData*>(object); }

void Release(stringStorage*& text)
{
    stringStorage::RemoveReference(text);
    text = nullptr;
}

void Release(RuntimeObject*& object)
{
    if (object) RuntimeUnlockObject(object);
    object = nullptr;
}

void StoreString(stringStorage*& field, stringStorage* value)
{
    // The new value gains its reference before the old one loses its own, so storing the text a
    // field already holds cannot free it in between.
    stringStorage::AddReference(value);
    stringStorage::RemoveReference(field);
    field = value;
}

void ConstructFolderItemDialog(RuntimeObject* object)
{
    FolderItemDialogData* dialog = DataOf(object);
    // A kind other than 0 leaves the record alone. kOpenDialog is itself 0, so the guard cannot
    // tell an open dialog from an untouched record: this hook has to run before
    // ConstructOpenDialog, or the kind would end as kAbstractDialog.
    if (dialog->kind != 0) return;
    dialog->kind = kAbstractDialog;
    dialog->result = nullptr;
    dialog->left = -1;
    dialog->top = -1;
}

void ConstructOpenDialog(RuntimeObject* object) { DataOf(object)->kind = kOpenDialog; }
void ConstructSaveAsDialog(RuntimeObject* object) { DataOf(object)->kind = kSaveAsDialog; }
void ConstructSelectFolderDialog(RuntimeObject* object) { DataOf(object)->kind = kSelectFolderDialog; }

// Runs once for an object of any of the four classes (the hooks of a
// class's superclasses run too, so only the base class has one); every
// field is cleared as it is released.
void DestroyFolderItemDialog(RuntimeObject* object)
{
    FolderItemDialogData* dialog = DataOf(object);
    Release(dialog->result);
    Release(dialog->initialDirectory);
    // The loop walks over the addresses of the fields, not their values, so that Release can set
    // the fields themselves to null.
    for (stringStorage** text : {&dialog->title, &dialog->actionButtonCaption, &dialog->cancelButtonCaption,
                                 &dialog->suggestedFileName, &dialog->promptText, &dialog->filter})
        Release(*text);
    // free accepts null, so a dialog that never got an array needs no test. parentWindow is not
    // released, as the dialog only borrows it.
    free(dialog->platformArray);
    dialog->platformArray = nullptr;
    dialog->platformCount = dialog->platformCapacity = 0;
    Release(dialog->platformString);
}

// Creates a dialog of the class, shows it without a parent and discards it.
RuntimeObject* ShowOnce(ObjectDefinition* definition, stringStorage* filter, stringStorage* suggestedName)
{
    Pane::AboutToYield();
    RuntimeObject* object = CreateInstance(definition);
    if (!object) return nullptr;
    FolderItemDialogData* dialog = DataOf(object);
    // A null filter or name leaves the field as the new object has it.
    if (filter) StoreString(dialog->filter, filter);
    if (suggestedName) StoreString(dialog->suggestedFileName, suggestedName);
    RuntimeObject* chosen = ShowFolderItemDialog(dialog, nullptr);
    // Letting go of the dialog also releases its result field. The choice survives because
    // ShowFolderItemDialog took one more reference for the caller.
    RuntimeUnlockObject(object);
    return chosen;
}

// Declared early because the concrete classes name it as their superclass, while its definition
// stands below the entry points it lists as methods.
ObjectDefinition* FolderItemDialogClass();

// The three concrete classes add nothing but their kind.
ObjectDefinition* ConcreteDialogClass(ObjectDefinition& definition, const char* name, RuntimeObjectHook constructor)
{
    // The class name doubles as the "already built" mark, which is why it is assigned last below.
    // Later calls return the same definition unchanged.
    if (!definition.className.IsEmpty()) return &definition;
    // Asking for the superclass builds it when needed, so the concrete classes can be requested in
    // any order.
    definition.super = FolderItemDialogClass();
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(FolderItemDialogData);
    definition.constructor = constructor;
    definition.className = string(name);
    return &definition;
}

ObjectDefinition* OpenDialogClass()
{
    static ObjectDefinition definition;
    return ConcreteDialogClass(definition, "OpenDialog", ConstructOpenDialog);
}

ObjectDefinition* SaveAsDialogClass()
{
    static ObjectDefinition definition;
    return ConcreteDialogClass(definition, "SaveAsDialog", ConstructSaveAsDialog);
}

ObjectDefinition* SelectFolderDialogClass()
{
    static ObjectDefinition definition;
    return ConcreteDialogClass(definition, "SelectFolderDialog", ConstructSelectFolderDialog);
}

}  // namespace

RuntimeObject* ShowFolderItemDialog(FolderItemDialogData* dialog, void* parent)
{
    // The abstract class can be instantiated, so its misuse shows up only here. After the report
    // the kind, -1, fails the range test below and the answer is nil.
    if (dialog->kind == kAbstractDialog)
        DisplayRuntimeError(4, "Common/FolderItemDialog", __LINE__, "-1 != mType",
                            "It looks like you're trying to use the abstract FolderItemDialog class instead of "
                            "a concrete class");
    dialog->parentWindow = parent;
    // The previous choice goes before the chooser runs, so a cancelled dialog leaves Result nil
    // and not the item of an earlier showing.
    Release(dialog->result);
    if (dialog->kind < kOpenDialog || dialog->kind > kSelectFolderDialog) return nullptr;

    // The chooser opens in the current directory; the change stays.
    if (FolderItemImp* initial = ItemOf(dialog->initialDirectory)) {
        // The local string keeps the path's characters alive during chdir. An item with an empty
        // path leaves the current directory as it is.
        const string path = initial->GetAbsolutePath();
        if (!path.IsEmpty() && chdir(path.CString()) != 0) {
            // An unreachable folder: the chooser opens where we are.
        }
    }
    const string chosen = RunNativeFileDialog(dialog, parent);
    if (chosen.IsEmpty()) return nullptr;
    // NewFolderItemObject takes over the platform item and deletes it if no object can be made, so
    // there is nothing to clean up here on failure.
    dialog->result = NewFolderItemObject(new FolderItemImpUnix(chosen, nullptr));
    // The new object arrives with one reference, which the result field keeps. This adds the
    // caller's, so after a successful choice the count is 2.
    if (dialog->result) RuntimeLockObject(dialog->result);
    return dialog->result;
}

extern "C" {

RuntimeObject* FolderItemDialogShowModal(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    return object ? ShowFolderItemDialog(DataOf(object), nullptr) : nullptr;
}

RuntimeObject* FolderItemDialogShowWithin(RuntimeObject* object, RuntimeObject* window)
{
    QZ_ENTRY_FRAME();
    if (!object) return nullptr;
    // Without a window the dialog is shown with no parent, just as in FolderItemDialogShowModal.
    void* parent = window ? (void*)(intptr_t)WindowHandleGetter(window, 0) : nullptr;
    return ShowFolderItemDialog(DataOf(object), parent);
}

RuntimeObject* RuntimeGetOpenFolderItem(stringStorage* filter)
{
    QZ_ENTRY_FRAME();
    return ShowOnce(OpenDialogClass(), filter, nullptr);
}

RuntimeObject* RuntimeGetSaveFolderItem(stringStorage* filter, stringStorage* defaultName)
{
    QZ_ENTRY_FRAME();
    return ShowOnce(SaveAsDialogClass(), filter, defaultName);
}

RuntimeObject* RuntimeSelectFolder()
{
    QZ_ENTRY_FRAME();
    return ShowOnce(SelectFolderDialogClass(), nullptr, nullptr);
}

}  // extern "C"

namespace {

ObjectDefinition* FolderItemDialogClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
// The generic accessors are shared by many properties and find their field by the byte offset in
// the entry: Title, for instance, is stringGetter with offset 36.
#define QZ_INT(name, field)                                                                                   \
    {0, name, &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter), offsetof(FolderItemDialogData, field), \
     0}
#define QZ_TEXT(name, field)                                                                                   \
    {0, name, &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter),                              \
     offsetof(FolderItemDialogData, field), 0}
    // The array size, the count given to FillInstances and the indexes 2 and 3 used below all
    // depend on this list, so adding or moving an entry means changing them too. Result has no
    // setter.
    static ObjectInstanceTemplate properties[10] = {
        QZ_INT("Top", top),
        QZ_INT("Left", left),
        {0, "InitialDirectory", nullptr, QZ_ACCESSOR(objGetter), QZ_ACCESSOR(objSetter),
         offsetof(FolderItemDialogData, initialDirectory), 0},
        {0, "Result", nullptr, QZ_ACCESSOR(objGetter), nullptr, nullptr, offsetof(FolderItemDialogData, result), 0},
        QZ_TEXT("Filter", filter),
        QZ_TEXT("Title", title),
        QZ_TEXT("ActionButtonCaption", actionButtonCaption),
        QZ_TEXT("CancelButtonCaption", cancelButtonCaption),
        QZ_TEXT("SuggestedFileName", suggestedFileName),
        QZ_TEXT("PromptText", promptText),
    };
#undef QZ_INT
#undef QZ_TEXT
    // Entries 2 and 3 are InitialDirectory and Result. Their type comes from a function call, so
    // the table starts with null there and is completed here.
    properties[2].type = properties[3].type = FolderItemType();
    static ObjectParameterTemplate parentParameter[1] = {{"Parent", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    parentParameter[0].parameterType = WindowBaseClass();
    static PropertyMethod methods[2];
    SetUpMethod(methods[0], "ShowModal", nullptr, 0, FolderItemType(), QZ_ACCESSOR(FolderItemDialogShowModal));
    SetUpMethod(methods[1], "ShowModalWithin", parentParameter, 1, FolderItemType(),
                QZ_ACCESSOR(FolderItemDialogShowWithin));

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(FolderItemDialogData);
    definition.constructor = ConstructFolderItemDialog;
    definition.destructor = DestroyFolderItemDialog;
    definition.SetPropertyListHead(FillInstances(properties, 10));
    definition.methods = FillMethods(methods, 2);
    // Set last, since a non-empty name makes later calls return the definition without filling in
    // anything more.
    definition.className = string("FolderItemDialog");
    return &definition;
}

}  // namespace

void InitFolderItemDialogClasses()
{
    // The table holds the builder functions, not finished definitions. Its order does not matter
    // to inheritance, because a concrete builder fetches the base class itself.
    static const IntrinsicClassBuilder kClasses[] = {
        {"FolderItemDialog", FolderItemDialogClass},
        {"OpenDialog", OpenDialogClass},
        {"SaveAsDialog", SaveAsDialogClass},
        {"SelectFolderDialog", SelectFolderDialogClass},
    };
    addIntrinsicClasses(kClasses);
}
