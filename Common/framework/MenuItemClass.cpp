// The MenuItem class: its accessors and methods over the item's
// implementation, and its class description.
#include "Common/framework/MenuItemClass.h"

#include "Common/builtins/Variant.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

namespace {

// Compiled code reads and changes menu items through the extern "C" functions here, which
// MenuItemClass lists by pointer and by name in the class description. Nearly all of them start
// with ImpOf, which turns the language object into its Menu or reports the failure, and then read
// a field of the Menu or call one of its methods. The construct hook gives a new object its Menu
// and the destroy hook takes it away, so the functions in between can count on mImp. The
// description is built on the first call of MenuItemClass, and the same one serves creation and
// the type test.
const char kMenuBarFile[] = "menubar";

// The implementation of a language item: a nil item raises
// NilObjectException, a missing implementation is a broken condition.
Menu* ImpOf(RuntimeObject* object, long line, const char* condition = "self->mImp")
{
    // Both failures end in a null result, so a caller has to test it before touching the Menu; the
    // getters then answer 0 or nil and the setters do nothing. The line argument is a fixed number
    // handed in by the caller to tell the reports apart, not a position in the source.
    if (!object) {
        RaiseNilObjectException();
        return nullptr;
    }
    Menu* menu = static_cast<RunMenuItem*>(object)->mImp;
    if (!menu) DisplayRuntimeError(4, kMenuBarFile, line, condition, nullptr);
    return menu;
}

// Takes an extra reference on the text's storage for the caller. The Menu's own string keeps its
// reference, so the returned text stays valid even if the property is set again before the caller
// is done with it.
stringStorage* Retained(const string& text)
{
    stringStorage* storage = text.GetStringStorage();
    stringStorage::AddReference(storage);
    return storage;
}

// Runs as the class's construct hook. It must leave mImp set, because ImpOf reports an object
// without one as a broken condition.
void ConstructMenuItem(RuntimeObject* object)
{
    static_cast<RunMenuItem*>(object)->mImp = NewMenuImplementation();
}

// The destroy hook, counterpart of ConstructMenuItem. An object that has no Menu is reported
// instead of being passed over, since construction should have made one.
void DestroyMenuItem(RuntimeObject* object)
{
    if (!object) {
        DisplayRuntimeError(4, kMenuBarFile, 60, "obj", nullptr);
        return;
    }
    RunMenuItem* item = static_cast<RunMenuItem*>(object);
    Menu* menu = item->mImp;
    if (!menu) {
        DisplayRuntimeError(4, kMenuBarFile, 61, "m", nullptr);
        return;
    }
    // Cleared before the delete, so that code reaching the item while its Menu is being torn down
    // finds no implementation instead of a half-destroyed one.
    item->mImp = nullptr;
    delete menu;
}

// An argument that must be a menu item to be added: nil, or an object of
// another class, adds nothing.
RunMenuItem* AsItem(RuntimeObject* object)
{
    return IsMenuItem(object) ? static_cast<RunMenuItem*>(object) : nullptr;
}

}  // namespace

// Goes through the general CreateInstance with this class's description, which names
// ConstructMenuItem as its construct hook; that is where the Menu comes from.
RunMenuItem* CreateRunMenuItem()
{
    return static_cast<RunMenuItem*>(CreateInstance(MenuItemClass()));
}

// Nil is simply not a menu item, so callers need no test of their own. The description is first
// turned into the definition that RuntimeObjectIsa compares with.
bool IsMenuItem(RuntimeObject* object)
{
    return object && RuntimeObjectIsa(object, LookupObjectDefinition(MenuItemClass()));
}

extern "C" {

// Generates the getter and setter of a text property. The getter returns a reference that the
// caller owns, or nil when ImpOf fails. The setter goes through the Menu's method and never writes
// the field itself, since a plain write would leave the copies of the item behind. The unnamed
// int32_t is part of the accessor signature and is not used.
#define QZ_MENU_STRING_ACCESSORS(Getter, Setter, field, setter, line)                  \
    stringStorage* Getter(RuntimeObject* object, int32_t)                              \
    {                                                                                  \
        QZ_ENTRY_FRAME();                                                              \
        Menu* menu = ImpOf(object, line);                                              \
        return menu ? Retained(menu->field) : nullptr;                                 \
    }                                                                                  \
    void Setter(RuntimeObject* object, int32_t, stringStorage* value)                  \
    {                                                                                  \
        QZ_ENTRY_FRAME();                                                              \
        if (Menu* menu = ImpOf(object, line + 1)) menu->setter(string(value));         \
    }

// The same pair for a yes/no property. Both directions reduce the value to 0 or 1, so setting 5
// hands 1 to the Menu's setter.
#define QZ_MENU_FLAG_ACCESSORS(Getter, Setter, field, setter, line)                    \
    int32_t Getter(RuntimeObject* object, int32_t)                                     \
    {                                                                                  \
        QZ_ENTRY_FRAME();                                                              \
        Menu* menu = ImpOf(object, line);                                              \
        return menu && menu->field ? 1 : 0;                                            \
    }                                                                                  \
    void Setter(RuntimeObject* object, int32_t, int32_t value)                         \
    {                                                                                  \
        QZ_ENTRY_FRAME();                                                              \
        if (Menu* menu = ImpOf(object, line + 1)) menu->setter(value ? 1 : 0);         \
    }

// Each pair owns two report numbers, the given one for the getter and the next for the setter: a
// failure reported with 130 comes from reading Text, one with 131 from setting it. A new pair
// needs numbers of its own to stay distinguishable.
QZ_MENU_STRING_ACCESSORS(RuntimeMenuItemNameGetter, RuntimeMenuItemNameSetter, mName, SetName, 100)
QZ_MENU_STRING_ACCESSORS(RuntimeMenuItemBalloonHelpGetter, RuntimeMenuItemBalloonHelpSetter, mHelp, SetHelp, 110)
QZ_MENU_STRING_ACCESSORS(RuntimeMenuItemDisabledHelpGetter, RuntimeMenuItemDisabledHelpSetter, mDisabledHelp,
                         SetDisabledHelp, 120)
QZ_MENU_STRING_ACCESSORS(RuntimeMenuItemTextGetter, RuntimeMenuItemTextSetter, mText, SetText, 130)
QZ_MENU_STRING_ACCESSORS(RuntimeMenuItemCommandKeyGetter, RuntimeMenuItemCommandKeySetter, mCommandKey,
                         SetCommandKey, 140)
QZ_MENU_FLAG_ACCESSORS(RuntimeMenuItemCheckedGetter, RuntimeMenuItemCheckedSetter, mChecked, SetCheck, 150)
QZ_MENU_FLAG_ACCESSORS(RuntimeMenuItemVisibleGetter, RuntimeMenuItemVisibleSetter, mVisible, SetVisible, 160)
QZ_MENU_FLAG_ACCESSORS(RuntimeMenuItemBoldGetter, RuntimeMenuItemBoldSetter, mBold, SetBold, 170)
QZ_MENU_FLAG_ACCESSORS(RuntimeMenuItemItalicsGetter, RuntimeMenuItemItalicsSetter, mItalic, SetItalic, 180)
QZ_MENU_FLAG_ACCESSORS(RuntimeMenuItemUnderlineGetter, RuntimeMenuItemUnderlineSetter, mUnderline, SetUnderline,
                       190)

#undef QZ_MENU_STRING_ACCESSORS
#undef QZ_MENU_FLAG_ACCESSORS

int32_t RuntimeMenuItemIndexGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    Menu* menu = ImpOf(object, 200);
    // The 0 for a failed ImpOf looks the same as a real index of 0; only the exception or the
    // report tells them apart.
    return menu ? menu->mIndex : 0;
}

void RuntimeMenuItemIndexSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (Menu* menu = ImpOf(object, 201)) menu->SetIndex(value);
}

RuntimeObject* RuntimeMenuItemTagGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    Menu* menu = ImpOf(object, 210);
    if (!menu) return nullptr;
    // The Menu keeps its own reference to the tag, so the caller is given another one; without it,
    // the caller's release would take away the Menu's.
    RuntimeLockObject(menu->mTag);
    return menu->mTag;
}

void RuntimeMenuItemTagSetter(RuntimeObject* object, int32_t, RuntimeObject* value)
{
    QZ_ENTRY_FRAME();
    if (Menu* menu = ImpOf(object, 211)) menu->SetTag(value);
}

int32_t RuntimeMenuItemEnabledGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    Menu* menu = ImpOf(object, 220);
    return menu && menu->mEnabled ? 1 : 0;
}

void RuntimeMenuItemEnabledSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    Menu* menu = ImpOf(object, 221);
    if (!menu) return;
    // Enabled is not made by the flag macro because the Menu has two separate methods for it
    // instead of one setter with a value. The enabling pass calls the same two, so a value set
    // here lasts only until that pass next decides about the item.
    if (value)
        menu->Enable();
    else
        menu->Disable();
}

// The flag is only a wish: the enabling pass reads it to decide whether an item with a handler or
// with children comes on.
int32_t RuntimeMenuItemAutoEnableGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    Menu* menu = ImpOf(object, 230);
    return menu && menu->mAutoEnable ? 1 : 0;
}

void RuntimeMenuItemAutoEnableSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    // Only the enabling pass reads it: no widget changes.
    if (Menu* menu = ImpOf(object, 231)) menu->mAutoEnable = value ? 1 : 0;
}

// --- Methods -------------------------------------------------------------------

void RuntimeEnableMenu(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    // Has the same effect as setting Enabled to true.
    if (Menu* menu = ImpOf(object, 300)) menu->Enable();
}

void RuntimeCloseMenuItem(RuntimeObject*)
{
    // Does not look at the item at all, so unlike its neighbours it raises nothing for nil.
    QZ_ENTRY_FRAME();
}

RuntimeObject* RuntimeMenuItemItem(RuntimeObject* object, int32_t index)
{
    QZ_ENTRY_FRAME();
    Menu* menu = ImpOf(object, 310);
    // Menu::Item hands out its result with a reference, as the tree walks show by releasing it;
    // here that reference passes on to the caller. The index is not checked first, so no exception
    // is raised here for one out of range.
    return menu ? menu->Item(index) : nullptr;
}

int32_t RuntimeMenuItemCount(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    Menu* menu = ImpOf(object, 320);
    return menu ? (int32_t)menu->ChildCount() : 0;
}

RuntimeObject* RuntimeMenuItemChild(RuntimeObject* object, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    Menu* menu = ImpOf(object, 330);
    return menu ? menu->Child(string(name)) : nullptr;
}

void RuntimeMenuItemAppend(RuntimeObject* object, RuntimeObject* child)
{
    QZ_ENTRY_FRAME();
    Menu* menu = ImpOf(object, 340);
    // A child that is nil or of another class is passed over without an exception.
    if (menu && AsItem(child)) menu->AddChild(AsItem(child));
}

void RuntimeMenuItemInsert(RuntimeObject* object, int32_t index, RuntimeObject* child)
{
    QZ_ENTRY_FRAME();
    Menu* menu = ImpOf(object, 350);
    if (!menu) return;
    // The count itself is allowed and means the place after the last child: with 3 children, 0 to
    // 3 are accepted, while -1 and 4 raise. The test comes before the one on the child, so a bad
    // index raises even when there is nothing to insert.
    if (index < 0 || index > menu->ChildCount()) {
        RaiseOutOfBoundsException();
        return;
    }
    if (AsItem(child)) menu->InsertChild(AsItem(child), index);
}

void RuntimeMenuItemRemoveIndex(RuntimeObject* object, int32_t index)
{
    QZ_ENTRY_FRAME();
    Menu* menu = ImpOf(object, 360);
    if (!menu) return;
    // Here the index must name an existing child, so the count itself is out of range: with 3
    // children, 0 to 2 are accepted, and an empty menu raises for every index.
    if (index < 0 || index >= menu->ChildCount()) {
        RaiseOutOfBoundsException();
        return;
    }
    // RemoveChild takes either a position or an item; the cast makes plain that the position is
    // meant.
    menu->RemoveChild((long)index);
}

void RuntimeMenuItemRemoveItem(RuntimeObject* object, RuntimeObject* child)
{
    QZ_ENTRY_FRAME();
    Menu* menu = ImpOf(object, 370);
    if (menu && AsItem(child)) menu->RemoveChild(AsItem(child));
}

void RuntimeMenuItemDefaultConstructor(RuntimeObject*)
{
    // The construct hook has made the implementation.
    QZ_ENTRY_FRAME();
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class description.

ObjectHookTemplate MenuItemHooks[2] = {
    {0, "Action", nullptr, "Boolean", nullptr, 0},
    {0, "EnableMenu", nullptr, nullptr, nullptr, 0},
};

// Expands to two values, the function's address and its name as text, so one use fills two
// neighbouring fields or arguments.
#define QZ_ACCESSOR(function) (void*)function, #function
// With QZ_ACCESSOR expanded, an entry has nine values: for Name they include
// RuntimeMenuItemNameGetter, its name as text, then the setter and its name. The order must follow
// the fields of ObjectInstanceTemplate.
#define QZ_MENU_PROPERTY(name, type, getter, setter) {0, name, type, QZ_ACCESSOR(getter), QZ_ACCESSOR(setter), 0, 0}

ObjectDefinition* MenuItemClass()
{
    static ObjectDefinition definition;
    // The class name doubles as the mark that the description is complete; it is empty until the
    // last step below.
    if (!definition.className.IsEmpty()) return &definition;
    // This table and the ones below are static because the description refers to them after the
    // function has returned.
    static ObjectInstanceTemplate properties[14] = {
        QZ_MENU_PROPERTY("Name", &stringType, RuntimeMenuItemNameGetter, RuntimeMenuItemNameSetter),
        QZ_MENU_PROPERTY("Index", &integerType, RuntimeMenuItemIndexGetter, RuntimeMenuItemIndexSetter),
        QZ_MENU_PROPERTY("Tag", nullptr, RuntimeMenuItemTagGetter, RuntimeMenuItemTagSetter),
        QZ_MENU_PROPERTY("BalloonHelp", &stringType, RuntimeMenuItemBalloonHelpGetter,
                         RuntimeMenuItemBalloonHelpSetter),
        QZ_MENU_PROPERTY("DisabledBalloonHelp", &stringType, RuntimeMenuItemDisabledHelpGetter,
                         RuntimeMenuItemDisabledHelpSetter),
        QZ_MENU_PROPERTY("Text", &stringType, RuntimeMenuItemTextGetter, RuntimeMenuItemTextSetter),
        QZ_MENU_PROPERTY("Checked", &booleanType, RuntimeMenuItemCheckedGetter, RuntimeMenuItemCheckedSetter),
        QZ_MENU_PROPERTY("Enabled", &booleanType, RuntimeMenuItemEnabledGetter, RuntimeMenuItemEnabledSetter),
        QZ_MENU_PROPERTY("Visible", &booleanType, RuntimeMenuItemVisibleGetter, RuntimeMenuItemVisibleSetter),
        QZ_MENU_PROPERTY("CommandKey", &stringType, RuntimeMenuItemCommandKeyGetter,
                         RuntimeMenuItemCommandKeySetter),
        QZ_MENU_PROPERTY("_Bold", &booleanType, RuntimeMenuItemBoldGetter, RuntimeMenuItemBoldSetter),
        QZ_MENU_PROPERTY("_Italic", &booleanType, RuntimeMenuItemItalicsGetter, RuntimeMenuItemItalicsSetter),
        QZ_MENU_PROPERTY("_Underline", &booleanType, RuntimeMenuItemUnderlineGetter,
                         RuntimeMenuItemUnderlineSetter),
        QZ_MENU_PROPERTY("AutoEnable", &booleanType, RuntimeMenuItemAutoEnableGetter,
                         RuntimeMenuItemAutoEnableSetter),
    };
    // Entry 2 is Tag, whose type was left null in the table. A property put in ahead of Tag moves
    // it, and this index must move along.
    properties[2].type = VariantClass();

    static ObjectParameterTemplate indexParameter[1] = {{"index", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate nameParameter[1] = {{"name", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate itemParameter[1] = {{"item", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate insertParameters[2] = {
        {"index", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"item", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate lookupArrayParameters[2] = {
        {"name", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"index", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    // The class refers to itself here: items take and return items. The address is already final
    // although the description is still being filled in.
    itemParameter[0].parameterType = &definition;
    insertParameters[1].parameterType = &definition;

    static PropertyMethod methods[12];
    SetUpMethod(methods[0], "Enable", nullptr, 0, nullptr, QZ_ACCESSOR(RuntimeEnableMenu));
    SetUpMethod(methods[1], "Close", nullptr, 0, nullptr, QZ_ACCESSOR(RuntimeCloseMenuItem));
    SetUpMethod(methods[2], "Item", indexParameter, 1, &definition, QZ_ACCESSOR(RuntimeMenuItemItem));
    SetUpMethod(methods[3], "Count", nullptr, 0, &integerType, QZ_ACCESSOR(RuntimeMenuItemCount));
    SetUpMethod(methods[4], "Child", nameParameter, 1, &definition, QZ_ACCESSOR(RuntimeMenuItemChild));
    SetUpMethod(methods[5], "Append", itemParameter, 1, nullptr, QZ_ACCESSOR(RuntimeMenuItemAppend));
    SetUpMethod(methods[6], "Insert", insertParameters, 2, nullptr, QZ_ACCESSOR(RuntimeMenuItemInsert));
    // Two entries share the name Remove and differ in the type of their parameter, an index or an
    // item, each with a function of its own.
    SetUpMethod(methods[7], "Remove", indexParameter, 1, nullptr, QZ_ACCESSOR(RuntimeMenuItemRemoveIndex));
    SetUpMethod(methods[8], "Remove", itemParameter, 1, nullptr, QZ_ACCESSOR(RuntimeMenuItemRemoveItem));
    // Both forms of _Lookup are bound directly to the tree walks. Those do not use ImpOf, so a nil
    // item gives nil there instead of an exception.
    SetUpMethod(methods[9], "_Lookup", nameParameter, 1, &definition, QZ_ACCESSOR(RuntimeMenuItemLookup));
    SetUpMethod(methods[10], "_Lookup", lookupArrayParameters, 2, &definition,
                QZ_ACCESSOR(RuntimeMenuItemLookupArray));
    SetUpMethod(methods[11], "MenuItem", nullptr, 0, nullptr, QZ_ACCESSOR(RuntimeMenuItemDefaultConstructor));

    static ObjectConstantTemplate constants[1] = {{0, "TextSeparator", 0, "-"}};

    definition.staticRecords = 1;
    definition.creatable = 1;
    // Every accessor casts the object to RunMenuItem to reach mImp, so an instance must have room
    // for all of it.
    definition.objectSize = sizeof(RunMenuItem);
    definition.constructor = ConstructMenuItem;
    definition.destructor = DestroyMenuItem;
    // The counts here and in the next lines repeat the sizes of the tables, 14 properties, 12
    // methods, 2 events and 1 constant; adding an entry means changing both.
    definition.SetPropertyListHead(FillInstances(properties, 14));
    definition.methods = FillMethods(methods, 12);
    // The events are a global table, not a local one, because the enabling pass also looks
    // handlers up through its entries. Their order must match MenuItemEvent: 0 is Action, 1 is
    // EnableMenu.
    FillHooks(&definition, MenuItemHooks, 2);
    FillConstants(&definition, constants, 1);
    // Must stay last: once the name is set, later calls return the description as it stands.
    definition.className = string("MenuItem");
    return &definition;
}

#undef QZ_MENU_PROPERTY
#undef QZ_ACCESSOR
