/*
 * Answers the language's questions about modifier keys, pressed keys and key names, and describes
 * the class that exposes them. The modifier properties take one of two paths: the plain ones test
 * the stored gLastModifiers, while the Async ones turn the mask into two key values and ask
 * GTKHelper about each. Names come from a fixed table, with a hexadecimal fallback. The functions
 * ignore the object they are called on, because the state lives outside it. KeyboardClass builds
 * the shared description on its first call and returns the same one afterwards.
 */
#include "Common/framework/Keyboard.h"

#include "Common/Linux/GTKHelper.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/ValueStrings.h"

namespace {

struct KeyName {
    int32_t code;
    // Twelve bytes hold the longest names in the table, "PrintScreen" and "Pause/Break", at eleven
    // characters plus the terminating zero.
    char name[12];
};

// Searched in this order; the first row of a code wins.
const KeyName kKeyNames[58] = {
    {53, "Esc"},        {48, "Tab"},       {57, "CapsLock"},   {56, "Shift"},      {59, "Control"},
    {58, "Alt"},        {55, "Win"},       {60, "Shift(R)"},   {61, "Alt(R)"},     {62, "Control(R)"},
    {36, "Enter"},      {49, "Space"},     {52, "Enter"},      {63, "Fn"},         {51, "Backspace"},
    {114, "Insert"},    {115, "Home"},     {116, "PageUp"},    {117, "Delete"},    {119, "End"},
    {121, "PageDown"},  {122, "F1"},       {120, "F2"},        {99, "F3"},         {118, "F4"},
    {96, "F5"},         {97, "F6"},        {98, "F7"},         {100, "F8"},        {101, "F9"},
    {109, "F10"},       {103, "F11"},      {111, "F12"},       {105, "PrintScreen"}, {107, "ScrollLock"},
    {113, "Pause/Break"}, {71, "NumLock"}, {81, "KP/"},        {75, "KP*"},        {67, "KP-"},
    {89, "KP7"},        {91, "KP8"},       {92, "KP9"},        {78, "KP-"},        {86, "KP4"},
    {87, "KP5"},        {88, "KP6"},       {69, "KP+"},        {83, "KP1"},        {84, "KP2"},
    {85, "KP3"},        {82, "KP0"},       {65, "KP."},        {76, "Enter"},      {126, "Up"},
    {123, "Left"},      {125, "Down"},     {124, "Right"},
};

// The key codes of the left and right key of a modifier: Shift, Alt
// (Option), Control, and for Command the Super keys' GDK values.
bool ModifierKeys(int32_t mask, long* first, long* second)
{
    // The mask must equal one of the four constants exactly. A combination such as 0x300 matches
    // no case and leaves both outputs untouched.
    switch (mask) {
    case kModifierShift: *first = 56, *second = 60; return true;
    case kModifierOption: *first = 58, *second = 61; return true;
    case kModifierControl: *first = 59, *second = 62; return true;
    case kModifierCommand: *first = 0xFFEB, *second = 0xFFEC; return true;
    }
    return false;
}

}  // namespace

extern "C" {

RuntimeObject* getKeyboardObject()
{
    return CreateInstance(KeyboardClass());
}

int32_t modifierKeyGetter(RuntimeObject*, int32_t mask)
{
    QZ_ENTRY_FRAME();
    // The comparison reduces the result to 0 or 1. The bare masked value for Shift would be 0x200,
    // whose low byte is zero.
    return (mask & gLastModifiers) != 0;
}

int32_t asyncModifierKeyGetter(RuntimeObject*, int32_t mask)
{
    long first = 0, second = 0;
    if (!ModifierKeys(mask, &first, &second)) return 0;
    return GTKHelper::IsKeyDown(first) || GTKHelper::IsKeyDown(second);
}

int32_t keyboardAsyncKeyDown(RuntimeObject*, int32_t keyCode)
{
    return GTKHelper::IsKeyDown(keyCode);
}

stringStorage* keyboardKeyName(RuntimeObject*, int32_t keyCode)
{
    // Names are not unique: codes 36, 52 and 76 all give "Enter", so a name can't be turned back
    // into a code.
    for (const KeyName& row : kKeyNames) {
        if (row.code == keyCode) return string(row.name).ExtractStringStorage();
    }
    // The cast through uint32_t keeps a negative code to 32 bits; where long is 64 bits wide, -1
    // would otherwise be sign-extended to sixteen digits.
    return (string("key") + ultohexa((unsigned long)(uint32_t)keyCode)).ExtractStringStorage();
}

}

ObjectDefinition* KeyboardClass()
{
    static ObjectDefinition definition;
    // A filled-in class name marks the description as built, so later calls stop here.
    if (!definition.className.IsEmpty()) return &definition;
    // Two getters serve all eight rows; the modifier constant in each row is the mask its getter
    // receives. The null pair after the getter means there is no setter.
    static ObjectInstanceTemplate properties[] = {
        {0, "ShiftKey", &booleanType, (void*)modifierKeyGetter, "modifierKeyGetter", nullptr, nullptr,
         kModifierShift, 0},
        {0, "CommandKey", &booleanType, (void*)modifierKeyGetter, "modifierKeyGetter", nullptr, nullptr,
         kModifierCommand, 0},
        {0, "ControlKey", &booleanType, (void*)modifierKeyGetter, "modifierKeyGetter", nullptr, nullptr,
         kModifierControl, 0},
        {0, "OptionKey", &booleanType, (void*)modifierKeyGetter, "modifierKeyGetter", nullptr, nullptr,
         kModifierOption, 0},
        {0, "AsyncShiftKey", &booleanType, (void*)asyncModifierKeyGetter, "asyncModifierKeyGetter", nullptr,
         nullptr, kModifierShift, 0},
        {0, "AsyncCommandKey", &booleanType, (void*)asyncModifierKeyGetter, "asyncModifierKeyGetter", nullptr,
         nullptr, kModifierCommand, 0},
        {0, "AsyncControlKey", &booleanType, (void*)asyncModifierKeyGetter, "asyncModifierKeyGetter", nullptr,
         nullptr, kModifierControl, 0},
        {0, "AsyncOptionKey", &booleanType, (void*)asyncModifierKeyGetter, "asyncModifierKeyGetter", nullptr,
         nullptr, kModifierOption, 0},
    };
    static ObjectParameterTemplate keyCode[1] = {
        {"KeyCode", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static PropertyMethod methods[2];
    SetUpMethod(methods[0], "AsyncKeyDown", keyCode, 1, &booleanType, (void*)keyboardAsyncKeyDown,
                "keyboardAsyncKeyDown", 0);
    SetUpMethod(methods[1], "KeyName", keyCode, 1, &stringType, (void*)keyboardKeyName, "keyboardKeyName", 0);

    definition.staticRecords = 1;
    definition.objectSize = sizeof(RuntimeObject);
    // The counts here and for the methods must match the tables above, so a new row needs its
    // count raised too.
    definition.SetPropertyListHead(FillInstances(properties, 8));
    definition.methods = FillMethods(methods, 2);
    // Set last, since the test at the top takes a non-empty name to mean that everything else is
    // in place.
    definition.className = string("_Keyboard");
    return &definition;
}
