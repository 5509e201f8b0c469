// The registry of the language's global functions: the 206 records in
// their order, their lookup by index and name, the binding of every entry
// name once, and what the records declare.
#include "Common/kernel/IntrinsicFunctions.h"

#include "Common/kernel/Pending.h"
#include "Common/kernel/RelocEntry.h"
#include "support/AlertRecorder.h"
#include "Universal/TextEncodings.h"

#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

// The linker defines __start_ and __stop_ symbols around a section whose name is a valid C
// identifier, so each pair bounds an array gathered from all object files. The symbols are weak so
// that the test still links when no placeholder puts anything in the section; their addresses are
// then null. They need C linkage and must stay outside the unnamed namespace to match the linker's
// names.
extern "C" const PendingEntryPoint __start_qz_pending[] __attribute__((weak));
extern "C" const PendingEntryPoint __stop_qz_pending[] __attribute__((weak));
// The same for a second section of placeholders, which is read in the same way.
extern "C" const PendingEntryPoint __start_qz_pending_services[] __attribute__((weak));
extern "C" const PendingEntryPoint __stop_qz_pending_services[] __attribute__((weak));

namespace {

// A null type is how a record says that it returns nothing; it becomes "-" so that it can be
// compared as text like the others.
std::string TypeName(const PropertyType* type)
{
    return type ? type->GetName().CString() : "-";
}

// Placeholder function -> the name it reports.
std::map<const void*, std::string> Placeholders()
{
    // Keyed by address, so that a function bound to a record can be recognised as a placeholder.
    // If two placeholders shared an address, the later name would replace the earlier one.
    std::map<const void*, std::string> names;
    // The test of p covers an absent section, whose start is null; the loop is then not entered.
    for (const PendingEntryPoint* p = __start_qz_pending; p && p < __stop_qz_pending; ++p) names[p->function] = p->name;
    for (const PendingEntryPoint* p = __start_qz_pending_services; p && p < __stop_qz_pending_services; ++p)
        names[p->function] = p->name;
    return names;
}

TEST(IntrinsicFunctions, TheTableIsRegisteredInItsOrderOnce)
{
    // The functions are already registered before this test makes its own call.
    EXPECT_EQ(CountIntrinsicFunctions(), kIntrinsicFunctionCount);
    // The table size is taken before the repeated call. Registering again must add neither records
    // nor rows, or entry names would be bound twice.
    const long rows = GetRelocEntryTableSize();
    CreateIntrinsicFunctions();
    EXPECT_EQ(CountIntrinsicFunctions(), kIntrinsicFunctionCount);
    EXPECT_EQ(GetRelocEntryTableSize(), rows);

    const PropertyMethod* first = GetIntrinsicFunction(0L);
    EXPECT_STREQ(first->name, "OpenURLMovie");
    EXPECT_EQ(TypeName(first->returnType), "Movie");
    EXPECT_STREQ(first->implementations[0].entryName, "openURLMovie");
    const PropertyMethod* last = GetIntrinsicFunction(205L);
    EXPECT_STREQ(last->name, "InStrB");
    EXPECT_EQ(last->declarationKind, kMethodExtends);
    EXPECT_STREQ(last->implementations[0].entryName, "StringExtendsInStrB");
    // The valid indexes are 0 to 205. One past the end and a negative index both give null, so a
    // caller can walk the list until null.
    EXPECT_EQ(GetIntrinsicFunction(206L), nullptr);
    EXPECT_EQ(GetIntrinsicFunction(-1L), nullptr);

    for (long i = 0; i < kIntrinsicFunctionCount; ++i) {
        const PropertyMethod* record = GetIntrinsicFunction(i);
        // The list hands out the table's own record, not a copy, so a change to either is seen
        // through both.
        EXPECT_EQ(record, &IntrinsicFunctionTable()[i]);
        // The 174 plain functions come first, followed by the 32 forms that extend their first
        // parameter. A record inserted in the first part would move this border.
        EXPECT_EQ(record->declarationKind, i >= 174 ? kMethodExtends : kMethodPlain) << i;
        EXPECT_LE(record->parameterCount, 4) << i;
        // Each function uses the first implementation slot alone; the second must be empty in both
        // its name and its address.
        EXPECT_EQ(record->implementations[1].entryName, nullptr) << i;
        EXPECT_EQ(record->implementations[1].function, nullptr) << i;
    }
}

// Every record's name and entry name, in registration order: compiled
// images and plug-ins rely on this order.
const char kNamesAndEntries[] =
    "OpenURLMovie:openURLMovie Speak:RuntimeSpeak Window:getWindow WatchCursor:getWatchCursor "
    "IBeamCursor:getIBeamCursor ArrowCursor:getArrowCursor App:getAppObject Screen:getScreen "
    "_GetImplicitWindow:RuntimeGetImplicitWindow OpenPrinter:RuntimeOpenPrinter "
    "OpenPrinterDialog:RuntimeOpenPrinterDialog ScreenCount:getScreenCount "
    "GetNamedObjectDescriptor:getNamedObjectDescriptor "
    "GetUniqueIDObjectDescriptor:getUniqueIDObjectDescriptor "
    "GetIndexedObjectDescriptor:getIndexedObjectDescriptor "
    "GetPropertyObjectDescriptor:getPropertyObjectDescriptor "
    "GetOrdinalObjectDescriptor:getOrdinalObjectDescriptor "
    "GetStringComparisonObjectDescriptor:getStringComparisonObjectDescriptor "
    "GetTestObjectDescriptor:getTestObjectDescriptor GetRangeObjectDescriptor:getRangeObjectDescriptor "
    "NewAppleEvent:newAppleEventObject GetAppleEventTarget:getAppleEventTarget "
    "NewAppleEventTarget:newAppleEventTarget SelectColor:selectColor ExportPicture:exportPicture "
    "NewPicture:newPicture MsgBox:RuntimeMsgBox MsgBox:VB_RuntimeMsgBox Quit:QZ_ApplicationQuit "
    "Break:RuntimeDebuggerBreak Rnd:rnd Ticks:RuntimeTicks Microseconds:RuntimeMicroseconds "
    "Beep:RuntimeBeep AppleMenuFolder:getAppleMenuFolder ControlPanelsFolder:getControlPanelsFolder "
    "ExtensionsFolder:getExtensionsFolder DesktopFolder:getDesktopFolder "
    "PreferencesFolder:getPreferencesFolder Runtime:RuntimeDebugInstance "
    "StartupItemsFolder:getStartupItemsFolder ShutdownItemsFolder:getShutdownItemsFolder "
    "ApplicationSupportFolder:getApplicationSupportFolder FontsFolder:getFontsFolder "
    "TrashFolder:getTrashFolder SystemFolder:getSystemFolder TemporaryFolder:getTemporaryItemsFolder "
    "DocumentsFolder:GetDocumentsFolder ShowURL:GlobalShowURL UserCancelled:getUserCancelled "
    "FontCount:getFontCount FrameColor:getFrameColor FillColor:getFillColor TextColor:getTextColor "
    "LightTingeColor:getLightTingeColor DarkTingeColor:getDarkTingeColor "
    "LightBevelColor:getLightBevelColor DarkBevelColor:getDarkBevelColor WindowCount:getWindowCount "
    "VolumeCount:getVolumeCount IsCMMClick:IsCMMClick HighlightColor:getHilightColor "
    "Keyboard:getKeyboardObject System:getSystemObject ClearFocus:clearFocus "
    "EnableMenuItems:enableMenuItems DebugDumpObjects:debugDumpObjects "
    "GetTemporaryFolderItem:getTemporaryFolderItem Encodings:GetEncodingsObject "
    "_ScriptExecute:RuntimeScriptExecute _AddStringScriptParam:RuntimeAddStringScriptParam "
    "_AddIntegerScriptParam:RuntimeAddIntegerScriptParam "
    "_CompleteParamScriptExecute:RuntimeCompleteParamScriptExecute "
    "ReplaceLineEndings:RuntimeReplaceLineEndings EndOfLine:RuntimeGetEndOfLineObject "
    "GetFolderItem:RuntimeGetFolderItem GetTrueFolderItem:RuntimeGetTrueFolderItem "
    "GetOpenFolderItem:RuntimeGetOpenFolderItem GetSaveFolderItem:RuntimeGetSaveFolderItem "
    "SelectFolder:RuntimeSelectFolder RGB:RuntimeRGB HSV:RuntimeHSV CMY:RuntimeCMY LeftB:StringLeft "
    "Left:StringDBCSLeft RightB:StringRight Right:StringDBCSRight LenB:StringLen Len:StringDBCSLen "
    "AscB:StringAsc Asc:StringDBCSAsc ChrB:StringChr Chr:StringDBCSChr Val:StringVal ACos:RuntimeACos "
    "ASin:RuntimeASin ATan:RuntimeATan ATan2:RuntimeATan2 Cos:RuntimeCos Exp:RuntimeExp Log:RuntimeLog "
    "Sin:RuntimeSin Pow:RuntimePow Sqrt:RuntimeSqrt Tan:RuntimeTan Ceil:RuntimeCeil Floor:RuntimeFloor "
    "Round:RuntimeRound Abs:RuntimeAbs Sign:RuntimeSign Max:RuntimeMax Min:RuntimeMin Hex:RuntimeHex "
    "Oct:RuntimeOct Bin:RuntimeBin Replace:StringReplace ReplaceAll:StringReplaceAll "
    "ReplaceB:StringReplaceB ReplaceAllB:StringReplaceAllB Uppercase:StringUCase Lowercase:StringLCase "
    "Titlecase:StringTitleCase Encoding:StringGetEncoding DefineEncoding:StringSetEncoding "
    "ConvertEncoding:StringConvertEncoding CountFields:StringCountFields NthField:StringNthField "
    "Split:StringSplit Join:StringJoin StrComp:StringStrCompare Format:StringFormat "
    "NewMemoryBlock:newMemoryBlock Font:getFontName Volume:getVolume BitwiseAnd:BitwiseAnd "
    "BitwiseOr:BitwiseOr BitwiseXor:BitwiseXor CStr:runCStr CDbl:runCDbl Trim:runTrim LTrim:runLTrim "
    "RTrim:runRTrim VarType:VarType IsNumeric:RuntimeIsNumeric IsNull:IsNull ParseDate:parseDate "
    "GetTextEncoding:getTextEncoding GetInternetTextEncoding:getInternetTextEncoding "
    "GetFontTextEncoding:getFontTextEncoding GetTextConverter:getTextConverter "
    "GuessJapaneseEncoding:guessJapaneseEncoding NewZEFADatabaseOldFormat:newZEFADatabase "
    "OpenZEFADatabaseOldFormat:openZEFADatabase "
    "GetApplicationRegistryItem:RuntimeGetDefaultApplicationRegistryItem Print:RuntimeConsolePrint "
    "Input:RuntimeConsoleInput stdin:RuntimeGetStdIn stdout:RuntimeGetStdOut stderr:RuntimeGetStdErr "
    "_ScriptFunction:RuntimeScriptFunction _StartParamScript:RuntimeStartParamScript "
    "_CompleteParamScriptFunction:RuntimeCompleteParamScriptFunction Str:StringStr InStr:StringInStr "
    "InStrB:StringInStrB Mid:StringDBCSMid2 Mid:StringDBCSMid3 MidB:StringMid2 MidB:StringMid3 "
    "UBound:RuntimeUBound UBound:RuntimeUBound2Param _SetProperties:RuntimeMassPropertySetter "
    "_UnhandledException:RuntimeUnhandledException "
    "_InstallInstanceEventHandler:RuntimeInstallInstanceEventHandler Mid:StringDBCSMid2 "
    "Mid:StringDBCSMid3 MidB:StringMid2 MidB:StringMid3 Trim:runTrim LTrim:runLTrim RTrim:runRTrim "
    "CDbl:runCDbl Replace:StringReplace ReplaceAll:StringReplaceAll ReplaceB:StringReplaceB "
    "ReplaceAllB:StringReplaceAllB Uppercase:StringUCase Lowercase:StringLCase Titlecase:StringTitleCase "
    "Encoding:StringGetEncoding DefineEncoding:StringSetEncoding ConvertEncoding:StringConvertEncoding "
    "CountFields:StringCountFields NthField:StringNthField LeftB:StringLeft Left:StringDBCSLeft "
    "RightB:StringRight Right:StringDBCSRight LenB:StringLen Len:StringDBCSLen AscB:StringAsc "
    "Asc:StringDBCSAsc Val:StringVal Split:StringSplit InStr:StringExtendsInStr "
    "InStrB:StringExtendsInStrB ";

TEST(IntrinsicFunctions, RecordsKeepTheirOrder)
{
    std::string listed;
    for (long i = 0; i < kIntrinsicFunctionCount; ++i) {
        const PropertyMethod* record = GetIntrinsicFunction(i);
        // Each record adds its name, a colon, its entry name and a space, so the expected text
        // ends in a space too. Since both names are listed, a swap of two forms with the same
        // name, such as the two of Mid, is noticed as well.
        listed += std::string(record->name) + ":" + record->implementations[0].entryName + " ";
    }
    EXPECT_EQ(listed, kNamesAndEntries);
}

TEST(IntrinsicFunctions, LookupByNameFindsTheFirstForm)
{
    // The lookup ignores case and takes the first match in registration order. Mid stands at 165,
    // 166, 174 and 175, so 165 is found; the other forms can be reached by index.
    EXPECT_EQ(GetIntrinsicFunction(string("mid")), GetIntrinsicFunction(165L));
    EXPECT_EQ(GetIntrinsicFunction(string("MSGBOX")), GetIntrinsicFunction(26L));
    // Split is at 127 and, as an extending form, at 203. The plain form is registered earlier and
    // so wins.
    EXPECT_EQ(GetIntrinsicFunction(string("Split")), GetIntrinsicFunction(127L));
    EXPECT_EQ(GetIntrinsicFunction(string("ubound")), GetIntrinsicFunction(169L));
    EXPECT_EQ(GetIntrinsicFunction(string("DoEvents")), nullptr) << "a method of Application";
    // An empty name matches no record and gives null.
    EXPECT_EQ(GetIntrinsicFunction(string("")), nullptr);
}

TEST(IntrinsicFunctions, EveryEntryNameIsBoundOnceToItsFunctionOrItsOwnPlaceholder)
{
    CreateIntrinsicFunctions();
    const std::map<const void*, std::string> placeholders = Placeholders();
    std::map<std::string, int> dynamicRows;
    // Rows from kStaticRelocEntryCount on were added at run time. They are counted by name to
    // expose a name that was added twice; rows without a name are passed over.
    for (long i = kStaticRelocEntryCount; i < GetRelocEntryTableSize(); ++i) {
        if (const char* name = GetRelocEntry(i)->name) ++dynamicRows[name];
    }
    std::set<std::string> staticNames;
    for (long i = 0; i < kStaticRelocEntryCount; ++i) staticNames.insert(sStaticRelocTable[i].name);

    // Sets, because several records may share an entry name: StringReplace serves both the plain
    // and the extending Replace and is counted once.
    std::set<std::string> real, pending;
    for (long i = 0; i < kIntrinsicFunctionCount; ++i) {
        const MethodImplementation& slot = GetIntrinsicFunction(i)->implementations[0];
        // Stops the test before a null pointer is made into a std::string, which is undefined
        // behaviour.
        ASSERT_NE(slot.entryName, nullptr) << i;
        const std::string name = slot.entryName;
        const RelocEntry* row = resolveRelocEntry(string(slot.entryName));
        ASSERT_NE(row, nullptr) << name;
        // Looking the name up in the relocation table must lead to the same address as the record
        // holds, or compiled code and the registry would call different functions.
        EXPECT_EQ(row->code, slot.function) << name;
        // A name that the static table already has must not be added again. Any other name gets
        // exactly one row, however many records use it.
        EXPECT_EQ(dynamicRows[name], staticNames.count(name) ? 0 : 1) << name;
        const auto placeholder = placeholders.find(slot.function);
        if (placeholder == placeholders.end()) {
            real.insert(name);
        } else {
            // A placeholder bound under another function's name would report the wrong function
            // when called, so its own name must match the entry name.
            EXPECT_EQ(placeholder->second, name) << "a placeholder reports its own name";
            pending.insert(name);
        }
    }
    // The first two names come from the static table and have no added row; the next two exist as
    // added rows alone. Fixed examples like these still hold a meaning if the comparison in the
    // loop were changed.
    EXPECT_EQ(dynamicRows["StringDBCSMid2"], 0);
    EXPECT_EQ(dynamicRows["runTrim"], 0);
    EXPECT_EQ(dynamicRows["RuntimeSqrt"], 1);
    EXPECT_EQ(dynamicRows["StringExtendsInStr"], 1);
    // What is built so far is bound to itself.
    for (const char* name : {"getAppObject", "QZ_ApplicationQuit", "rnd", "RuntimeTicks", "RuntimeSqrt",
                             "BitwiseAnd", "RuntimeMassPropertySetter", "RuntimeUnhandledException",
                             "RuntimeInstallInstanceEventHandler"})
        EXPECT_EQ(real.count(name), 1u) << name;
    // Both counts go into the test report and are not checked, so replacing placeholders with real
    // functions does not fail the test.
    RecordProperty("EntryNamesOfRealFunctions", (int)real.size());
    RecordProperty("EntryNamesOfPlaceholders", (int)pending.size());
}

TEST(IntrinsicFunctions, RecordsDeclareTypesDefaultsAndUse)
{
    const PropertyMethod* split = GetIntrinsicFunction(127L);
    const PropertyMethod* join = GetIntrinsicFunction(128L);
    const PropertyMethod* splitExtends = GetIntrinsicFunction(203L);
    ASSERT_EQ(split->parameterCount, 2);
    const ObjectParameterTemplate& delimiter = split->parameters[1];
    EXPECT_EQ(delimiter.hasDefault, 1);
    // The default is stored as a plain number; for a string parameter that number is the address
    // of its string storage, so it has to be cast back before it can be read.
    const stringStorage* space = reinterpret_cast<const stringStorage*>(delimiter.defaultValue);
    ASSERT_NE(space, nullptr);
    EXPECT_STREQ(stringStorage::CString(space), " ");
    EXPECT_EQ(space->encoding, kEncodingASCII);
    // The numbers are addresses, so equality means the same string object and not just the same
    // text. Split, Join and the extending Split at 203 all refer to it.
    EXPECT_EQ(join->parameters[1].defaultValue, delimiter.defaultValue) << "one shared default";
    EXPECT_EQ(splitExtends->parameters[1].defaultValue, delimiter.defaultValue);
    EXPECT_EQ(TypeName(split->returnType), "String()");
    EXPECT_EQ(split->returnType->kind, kArrayTypeKind);
    EXPECT_EQ(TypeName(join->parameters[0].parameterType), "String()");

    const PropertyMethod* ubound = GetIntrinsicFunction(169L);
    // The cast is right only for an array type, which the check of kind confirms.
    const ArrayPropertyType* anyArray = static_cast<const ArrayPropertyType*>(ubound->parameters[0].parameterType);
    EXPECT_EQ(anyArray->kind, kArrayTypeKind);
    // For this type elementType holds the address of the text "Array" instead of a type object.
    // Code that follows it as a type without knowing this would read letters as fields.
    EXPECT_STREQ(reinterpret_cast<const char*>(anyArray->elementType), "Array");
    // Both forms of UBound refer to the same type object.
    EXPECT_EQ(GetIntrinsicFunction(170L)->parameters[0].parameterType, anyArray);

    const PropertyMethod* inStr = GetIntrinsicFunction(163L);
    EXPECT_EQ(inStr->parameters[0].hasDefault, 1);
    // For a number the default is the value itself, so 0 means zero here, and hasDefault is needed
    // to tell it from having no default.
    EXPECT_EQ(inStr->parameters[0].defaultValue, 0);
    // The extending form takes the source string as parameter 0, which moves the optional start to
    // parameter 1.
    EXPECT_EQ(GetIntrinsicFunction(204L)->parameters[1].hasDefault, 1) << "Extends InStr: start after the source";
    // By reference, because the function hands its result back through this parameter.
    EXPECT_EQ(GetIntrinsicFunction(23L)->parameters[0].byRef, 1) << "SelectColor's value";
    EXPECT_EQ(GetIntrinsicFunction(145L)->parameters[1].byRef, 1) << "ParseDate's value";
    EXPECT_EQ(TypeName(GetIntrinsicFunction(145L)->parameters[1].parameterType), "Date");
    EXPECT_EQ(GetIntrinsicFunction(163L)->parameters[1].byRef, 0);

    // One row for each function checked, found by its index. A result of "-" stands for a function
    // without a return type. The flags are compared as a whole, so an additional bit fails the row
    // just as a missing one does.
    const struct {
        long index;
        const char* name;
        const char* result;
        int32_t flags;
    } rows[] = {
        {2, "Window", "Window", kDesktopOnly},
        {6, "App", "Application", kAnyApplication},
        {20, "NewAppleEvent", "AppleEvent", kDesktopOnly},
        {21, "GetAppleEventTarget", "AppleEventTarget", kDesktopOnly},
        {28, "Quit", "-", kAnyApplication},
        {30, "Rnd", "Double", kAnyApplication},
        {51, "FrameColor", "Color", kDesktopOnly},
        {131, "NewMemoryBlock", "MemoryBlock", kAnyApplication},
        {154, "Print", "-", kConsoleOnly},
        {156, "stdin", "StandardInputStream", kConsoleOnly},
        {158, "stderr", "StandardOutputStream", kConsoleOnly},
        {171, "_SetProperties", "-", kDesktopOnly},
        {173, "_InstallInstanceEventHandler", "-", kDesktopOnly},
    };
    for (const auto& row : rows) {
        const PropertyMethod* record = GetIntrinsicFunction(row.index);
        // Checks the name first, so that a shifted index shows up as such and not merely as a
        // wrong type or flag.
        EXPECT_STREQ(record->name, row.name);
        EXPECT_EQ(TypeName(record->returnType), row.result) << row.name;
        EXPECT_EQ(record->flags, row.flags) << row.name;
    }
    EXPECT_EQ(TypeName(GetIntrinsicFunction(171L)->parameters[0].parameterType), "Object");
    EXPECT_EQ(TypeName(GetIntrinsicFunction(172L)->parameters[0].parameterType), "RuntimeException");
}

// Its address is all that is needed, as something to bind that no table entry already uses.
void TestExtraFunction() {}

// The record it adds stays in the process's list: a process of its own.
TEST(IntrinsicFunctionsDeathTest, RecordsAddedLaterFollowTheTable)
{
    RunInFreshProcess([] {
        // Has to exist before the null record is added, so that it can catch the alert.
        AlertRecorder alerts;
        // The table must be registered first; the added record then gets index 206, right behind
        // it.
        CreateIntrinsicFunctions();
        // A null record raises one alert and leaves the list as it was, as the unchanged count
        // shows.
        AddIntrinsicFunction(nullptr);
        EXPECT_TRUE(alerts.firedOnce("../Common/intrinsicFunction", 758, "item"));
        EXPECT_EQ(CountIntrinsicFunctions(), kIntrinsicFunctionCount);

        // Static because the list keeps this very address, as the lookup by index shows; a local
        // on the stack would leave it dangling once the function returns.
        static PropertyMethod extra;
        extra.Init();
        // A name the table already has, chosen to show that a later record does not hide an
        // earlier one: looking up Mid still gives index 165.
        extra.name = "Mid";
        extra.implementations[0].function = (void*)&TestExtraFunction;
        extra.implementations[0].entryName = "TestExtraGlobalFunction";
        AddIntrinsicFunction(&extra);
        EXPECT_EQ(CountIntrinsicFunctions(), kIntrinsicFunctionCount + 1);
        EXPECT_EQ(GetIntrinsicFunction(kIntrinsicFunctionCount), &extra);
        EXPECT_EQ(GetIntrinsicFunction(string("Mid")), GetIntrinsicFunction(165L));
        // Adding the record also bound its entry name in the relocation table, where the lookup
        // ignores case.
        EXPECT_EQ(resolveRelocEntry(string("testextraglobalfunction"))->code, (void*)&TestExtraFunction);
    });
}

}  // namespace
