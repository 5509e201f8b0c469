// The table of the language's global functions: one record per
// declaration, in registration order. The index of a record in this table
// is its registration index; compiled code and plug-ins rely on names,
// declarations and order, so never reorder, insert or remove a row.
//
// Records are filled on the first call, because parameter and return types
// that are framework classes come from the classes' builders.
#include "Common/builtins/BuiltinClasses.h"
#include "Common/controls/ControlClasses.h"
#include "Common/database/DatabaseClasses.h"
#include "Common/files/FileClasses.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/IntrinsicFunctions.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectClass.h"

// The implementations, declared only to take their addresses: their real
// signatures live with them.
#define QZ_FUNCTION(Name) extern "C" void Name();
#include "Common/kernel/IntrinsicFunctionNames.inc"
#undef QZ_FUNCTION

namespace {

// The types of results and parameters.
enum TypeRef {
    // Stands for "no result" in rows such as Beep, and is also the initial type of an unused
    // parameter slot. TypeOf turns it into a null pointer, so a record's returnType is null when
    // the function returns nothing.
    kNoType,
    // This and the next five map to type records that already exist as objects, so TypeOf only
    // takes an address for them and no class builder is involved.
    kString,
    kInteger,
    kBoolean,
    kDouble,
    kColor,
    // Used for one parameter, the handler of _InstallInstanceEventHandler.
    kPtr,
    // Maps to sStringArrayType, a record defined in this file, as does kAnyArray to sAnyArrayType.
    // Split returns it and Join takes it.
    kStringArray,
    // Used by both UBound rows, where the element type of the argument is left open.
    kAnyArray,
    // From here on each value stands for a function call in TypeOf, not for a fixed record.
    // Keeping an enumerator in the rows puts that call off until the table is filled.
    kObject,
    kVariant,
    // Appears only as ParseDate's by-reference parameter; no row returns it.
    kDate,
    kMovie,
    kWindow,
    kMouseCursor,
    kApplication,
    kScreen,
    // Appears only as an optional parameter, in OpenPrinter and OpenPrinterDialog, with a default
    // of 0.
    kPrinterSetup,
    kGraphics,
    kAppleEvent,
    // Serves as result and as parameter, so the result of one descriptor function can be passed to
    // the next, as with GetRangeObjectDescriptor, which takes three of them.
    kAppleEventObjectSpecifier,
    kAppleEventTarget,
    kPicture,
    kFolderItem,
    kRuntime,
    kKeyboard,
    kSystem,
    kEncodings,
    kEndOfLine,
    kTextEncoding,
    kTextConverter,
    kMemoryBlock,
    kDatabase,
    kRegistryItem,
    kStandardInputStream,
    // Shared by the stdout and stderr rows, which differ only in name and implementation.
    kStandardOutputStream,
    // A new enumerator needs its own case in TypeOf; without one it falls through to the final
    // null and reads as "no type" in the record.
    kRuntimeException,
};

// A parameter's default: a 32-bit value, or the shared one-space string
// of Split's and Join's delimiter.
const int32_t kSpaceDefault = -1;

// One parameter as written in a row. The member initialisers let a row stop early: {"Str",
// kString} is a required by-value parameter, {"interrupt", kBoolean, 0, 1, 0} an optional one with
// default 0, and {"value", kColor, 1, 0, 0} a by-reference one. The values are positional, so
// changing the order of the fields changes the meaning of the rows that give all five.
struct ParameterRow {
    // Null marks the end of the parameter list, so a real parameter must have a name. Slots that a
    // row leaves out get null from this initialiser.
    const char* name = nullptr;
    // Resolved to a type record by TypeOf when the table is filled.
    TypeRef type = kNoType;
    // Set to 1 in two places: the value parameters of SelectColor and ParseDate.
    uint8_t byRef = 0;
    // Tells "default 0" apart from "no default", since defaultValue is 0 in both cases. An
    // optional parameter need not come last: InStr has start, with a default, ahead of the
    // required source and find.
    uint8_t hasDefault = 0;
    // Holds 0 or kSpaceDefault in the present rows. Because kSpaceDefault is -1 and FillRecord
    // replaces it whatever the parameter's type, a literal default of -1 cannot be written here.
    int32_t defaultValue = 0;
};

// One declaration as plain data. Types are TypeRef values rather than pointers, so the rows can
// name framework classes without calling the functions that supply them. FillRecord turns a row
// into the PropertyMethod that callers see, while the entry name and implementation can also be
// read straight from the row.
struct FunctionRow {
    // Not unique. Overloads such as the two MsgBox rows (26 and 27) repeat it, and so do the
    // kMethodExtends rows that mirror plain ones, so a name alone does not identify a record; its
    // index does.
    const char* name;
    // kNoType when the function returns nothing.
    TypeRef result;
    // An empty {} leaves all four names null and means no parameters. GetRangeObjectDescriptor
    // fills all four slots and so has no null terminator, which is why readers must stop at four
    // as well. A fifth parameter would need this bound, the second dimension of sParameters and
    // the loop limit in FillRecord raised together.
    ParameterRow parameters[4];  // up to the first without name
    // Untyped address of the implementation. Several rows may share one: Trim at 139 and at 178
    // both use runTrim.
    void* function;
    // The symbol's name as text. It must directly follow function, because F supplies the two
    // values as a pair.
    const char* entryName;
    // kMethodPlain for rows 0 to 173 and kMethodExtends for rows 174 to 205. Extends rows take the
    // string they extend as first parameter, so InStr at 204 lists source before start and uses
    // StringExtendsInStr, while the plain InStr at 163 lists start first and uses StringInStr.
    int32_t kind;
    // Which kind of application the function is for: kDesktopOnly, kConsoleOnly or
    // kAnyApplication. FillRecord copies it unchanged into the record.
    int32_t flags;
};

// One-dimensional String arrays (Split's result, Join's fields).
ArrayPropertyType sStringArrayType = {{kArrayTypeKind}, &stringType, 1};
// UBound's array of any element type: its element-type word points at the
// text "Array" instead of a type record.
alignas(4) char sAnyArrayText[] = "Array";
// The cast only lets the text's address fit the element-type field. Code that follows this field
// must recognise the case first, since there is no PropertyType behind it to read. The alignas on
// the text gives it an address aligned to four bytes, as a word-sized record reference would have.
// The same record serves the UBound row that takes a dimension.
ArrayPropertyType sAnyArrayType = {{kArrayTypeKind}, reinterpret_cast<PropertyType*>(sAnyArrayText), 1};

// Turns a row's TypeRef into the type pointer stored in a record. FillRecord calls it for each
// parameter and each result. It remembers nothing itself, so a class used in many rows, such as
// kFolderItem, has its function called again for each use. Calling it for a class type can run
// that class's builder, so it belongs to filling the table and not to static initialisation.
PropertyType* TypeOf(TypeRef type)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a TypeRef value that was added without a case.
    switch (type) {
    // Null is a valid answer here, not an error: it is what a record holds for a function without
    // result.
    case kNoType: return nullptr;
    // The scalar cases give the address of a shared type record, so records that use the same
    // scalar type hold the same pointer.
    case kString: return &stringType;
    case kInteger: return &integerType;
    case kBoolean: return &booleanType;
    case kDouble: return &doubleType;
    case kColor: return &colourType;
    case kPtr: return &externalPtrType;
    // The array cases point at the two records above, which have static lifetime, so the pointers
    // kept in the filled table stay valid.
    case kStringArray: return &sStringArrayType;
    case kAnyArray: return &sAnyArrayType;
    // From this case on a function supplies the description, and the pointer it returns converts
    // to PropertyType* without a cast.
    case kObject: return ObjectClass();
    case kVariant: return VariantClass();
    case kDate: return DateClass();
    case kMovie: return MovieClass();
    // The language type Window is described by the window base class. It types the results of
    // Window and _GetImplicitWindow and the optional window of OpenPrinterDialog.
    case kWindow: return WindowBaseClass();
    case kMouseCursor: return MouseCursorClass();
    case kApplication: return ApplicationClass();
    case kScreen: return ScreenClass();
    case kPrinterSetup: return PrinterSetupClass();
    case kGraphics: return GraphicsClass();
    case kAppleEvent: return AppleEventClass();
    case kAppleEventObjectSpecifier: return AppleEventObjectSpecifierClass();
    case kAppleEventTarget: return AppleEventTargetClass();
    case kPicture: return PictureClass();
    case kFolderItem: return FolderItemType();
    // The object that the language calls Runtime has its description under a different name here,
    // RuntimeDebugClass.
    case kRuntime: return RuntimeDebugClass();
    case kKeyboard: return KeyboardClass();
    case kSystem: return SystemClass();
    case kEncodings: return EncodingsClass();
    case kEndOfLine: return EndOfLineClass();
    case kTextEncoding: return TextEncodingClass();
    case kTextConverter: return TextConverterClass();
    case kMemoryBlock: return MemoryBlockClass();
    case kDatabase: return DatabaseClass();
    case kRegistryItem: return RegistryItemClass();
    case kStandardInputStream: return StdInputStreamClass();
    case kStandardOutputStream: return StdOutputStreamClass();
    case kRuntimeException: return RuntimeExceptionClass();
    }
    // Reached only for a value that no case handles. The result is then the same as for kNoType,
    // so the caller cannot tell the two apart.
    return nullptr;
}

// Expands to two initialisers, the address and the spelling of the same symbol, so the entry name
// cannot drift from the function it stands for. F(runTrim) gives (void*)&runTrim, "runTrim". It
// fits only where function and entryName stand next to each other in FunctionRow. The name must
// have been declared, which IntrinsicFunctionNames.inc does with a placeholder signature; the cast
// then drops that signature.
#define F(Name) (void*)&Name, #Name

// clang-format off
const FunctionRow kFunctionRows[] = {
    /*   0 */ {"OpenURLMovie", kMovie, {{"Str", kString}}, F(openURLMovie), kMethodPlain, kDesktopOnly},
    /*   1 */ {"Speak", kNoType, {{"phrase", kVariant}, {"interrupt", kBoolean, 0, 1, 0}}, F(RuntimeSpeak), kMethodPlain, kDesktopOnly},
    /*   2 */ {"Window", kWindow, {{"index", kInteger}}, F(getWindow), kMethodPlain, kDesktopOnly},
    /*   3 */ {"WatchCursor", kMouseCursor, {}, F(getWatchCursor), kMethodPlain, kDesktopOnly},
    /*   4 */ {"IBeamCursor", kMouseCursor, {}, F(getIBeamCursor), kMethodPlain, kDesktopOnly},
    /*   5 */ {"ArrowCursor", kMouseCursor, {}, F(getArrowCursor), kMethodPlain, kDesktopOnly},
    /*   6 */ {"App", kApplication, {}, F(getAppObject), kMethodPlain, kAnyApplication},
    /*   7 */ {"Screen", kScreen, {{"value", kInteger}}, F(getScreen), kMethodPlain, kDesktopOnly},
    /*   8 */ {"_GetImplicitWindow", kWindow, {{"Str", kString}}, F(RuntimeGetImplicitWindow), kMethodPlain, kDesktopOnly},
    /*   9 */ {"OpenPrinter", kGraphics, {{"printerSetup", kPrinterSetup, 0, 1, 0}}, F(RuntimeOpenPrinter), kMethodPlain, kDesktopOnly},
    /*  10 */ {"OpenPrinterDialog", kGraphics, {{"printerSetup", kPrinterSetup, 0, 1, 0}, {"window", kWindow, 0, 1, 0}}, F(RuntimeOpenPrinterDialog), kMethodPlain, kDesktopOnly},
    /*  11 */ {"ScreenCount", kInteger, {}, F(getScreenCount), kMethodPlain, kDesktopOnly},
    /*  12 */ {"GetNamedObjectDescriptor", kAppleEventObjectSpecifier, {{"DesiredClass", kString}, {"Object", kAppleEventObjectSpecifier}, {"Name", kString}}, F(getNamedObjectDescriptor), kMethodPlain, kDesktopOnly},
    /*  13 */ {"GetUniqueIDObjectDescriptor", kAppleEventObjectSpecifier, {{"DesiredClass", kString}, {"Object", kAppleEventObjectSpecifier}, {"Name", kString}}, F(getUniqueIDObjectDescriptor), kMethodPlain, kDesktopOnly},
    /*  14 */ {"GetIndexedObjectDescriptor", kAppleEventObjectSpecifier, {{"DesiredClass", kString}, {"Object", kAppleEventObjectSpecifier}, {"Index", kInteger}}, F(getIndexedObjectDescriptor), kMethodPlain, kDesktopOnly},
    /*  15 */ {"GetPropertyObjectDescriptor", kAppleEventObjectSpecifier, {{"Object", kAppleEventObjectSpecifier}, {"Name", kString}}, F(getPropertyObjectDescriptor), kMethodPlain, kDesktopOnly},
    /*  16 */ {"GetOrdinalObjectDescriptor", kAppleEventObjectSpecifier, {{"DesiredClass", kString}, {"Object", kAppleEventObjectSpecifier}, {"OrdinalKey", kString}}, F(getOrdinalObjectDescriptor), kMethodPlain, kDesktopOnly},
    /*  17 */ {"GetStringComparisonObjectDescriptor", kAppleEventObjectSpecifier, {{"comparisonKey", kString}, {"comparisonForm", kString}, {"field", kString}, {"value", kString}}, F(getStringComparisonObjectDescriptor), kMethodPlain, kDesktopOnly},
    /*  18 */ {"GetTestObjectDescriptor", kAppleEventObjectSpecifier, {{"DesiredClass", kString}, {"Object", kAppleEventObjectSpecifier}, {"Comparison", kAppleEventObjectSpecifier}}, F(getTestObjectDescriptor), kMethodPlain, kDesktopOnly},
    /*  19 */ {"GetRangeObjectDescriptor", kAppleEventObjectSpecifier, {{"DesiredClass", kString}, {"Object", kAppleEventObjectSpecifier}, {"RangeStart", kAppleEventObjectSpecifier}, {"RangeEnd", kAppleEventObjectSpecifier}}, F(getRangeObjectDescriptor), kMethodPlain, kDesktopOnly},
    /*  20 */ {"NewAppleEvent", kAppleEvent, {{"eventClass", kString}, {"eventID", kString}, {"targetApplication", kString}}, F(newAppleEventObject), kMethodPlain, kDesktopOnly},
    /*  21 */ {"GetAppleEventTarget", kAppleEventTarget, {{"Prompt", kString}, {"ListLabel", kString}}, F(getAppleEventTarget), kMethodPlain, kDesktopOnly},
    /*  22 */ {"NewAppleEventTarget", kAppleEventTarget, {{"Name", kString}, {"Computer", kString}, {"Zone", kString}, {"PortType", kString}}, F(newAppleEventTarget), kMethodPlain, kDesktopOnly},
    /*  23 */ {"SelectColor", kBoolean, {{"value", kColor, 1, 0, 0}, {"prompt", kString}}, F(selectColor), kMethodPlain, kDesktopOnly},
    /*  24 */ {"ExportPicture", kBoolean, {{"picture", kPicture}}, F(exportPicture), kMethodPlain, kDesktopOnly},
    /*  25 */ {"NewPicture", kPicture, {{"width", kInteger}, {"height", kInteger}, {"depth", kInteger}}, F(newPicture), kMethodPlain, kAnyApplication},
    /*  26 */ {"MsgBox", kNoType, {{"message", kString}}, F(RuntimeMsgBox), kMethodPlain, kDesktopOnly},
    /*  27 */ {"MsgBox", kInteger, {{"message", kString}, {"buttons", kInteger, 0, 1, 0}, {"title", kString, 0, 1, 0}}, F(VB_RuntimeMsgBox), kMethodPlain, kDesktopOnly},
    /*  28 */ {"Quit", kNoType, {{"status", kInteger, 0, 1, 0}}, F(QZ_ApplicationQuit), kMethodPlain, kAnyApplication},
    /*  29 */ {"Break", kNoType, {}, F(RuntimeDebuggerBreak), kMethodPlain, kAnyApplication},
    /*  30 */ {"Rnd", kDouble, {}, F(rnd), kMethodPlain, kAnyApplication},
    /*  31 */ {"Ticks", kInteger, {}, F(RuntimeTicks), kMethodPlain, kAnyApplication},
    /*  32 */ {"Microseconds", kDouble, {}, F(RuntimeMicroseconds), kMethodPlain, kAnyApplication},
    /*  33 */ {"Beep", kNoType, {}, F(RuntimeBeep), kMethodPlain, kDesktopOnly},
    /*  34 */ {"AppleMenuFolder", kFolderItem, {}, F(getAppleMenuFolder), kMethodPlain, kAnyApplication},
    /*  35 */ {"ControlPanelsFolder", kFolderItem, {}, F(getControlPanelsFolder), kMethodPlain, kAnyApplication},
    /*  36 */ {"ExtensionsFolder", kFolderItem, {}, F(getExtensionsFolder), kMethodPlain, kAnyApplication},
    /*  37 */ {"DesktopFolder", kFolderItem, {}, F(getDesktopFolder), kMethodPlain, kAnyApplication},
    /*  38 */ {"PreferencesFolder", kFolderItem, {}, F(getPreferencesFolder), kMethodPlain, kAnyApplication},
    /*  39 */ {"Runtime", kRuntime, {}, F(RuntimeDebugInstance), kMethodPlain, kAnyApplication},
    /*  40 */ {"StartupItemsFolder", kFolderItem, {}, F(getStartupItemsFolder), kMethodPlain, kAnyApplication},
    /*  41 */ {"ShutdownItemsFolder", kFolderItem, {}, F(getShutdownItemsFolder), kMethodPlain, kAnyApplication},
    /*  42 */ {"ApplicationSupportFolder", kFolderItem, {}, F(getApplicationSupportFolder), kMethodPlain, kAnyApplication},
    /*  43 */ {"FontsFolder", kFolderItem, {}, F(getFontsFolder), kMethodPlain, kAnyApplication},
    /*  44 */ {"TrashFolder", kFolderItem, {}, F(getTrashFolder), kMethodPlain, kAnyApplication},
    /*  45 */ {"SystemFolder", kFolderItem, {}, F(getSystemFolder), kMethodPlain, kAnyApplication},
    /*  46 */ {"TemporaryFolder", kFolderItem, {}, F(getTemporaryItemsFolder), kMethodPlain, kAnyApplication},
    /*  47 */ {"DocumentsFolder", kFolderItem, {}, F(GetDocumentsFolder), kMethodPlain, kAnyApplication},
    /*  48 */ {"ShowURL", kNoType, {{"Str", kString}}, F(GlobalShowURL), kMethodPlain, kDesktopOnly},
    /*  49 */ {"UserCancelled", kBoolean, {}, F(getUserCancelled), kMethodPlain, kAnyApplication},
    /*  50 */ {"FontCount", kInteger, {}, F(getFontCount), kMethodPlain, kDesktopOnly},
    /*  51 */ {"FrameColor", kColor, {}, F(getFrameColor), kMethodPlain, kDesktopOnly},
    /*  52 */ {"FillColor", kColor, {}, F(getFillColor), kMethodPlain, kDesktopOnly},
    /*  53 */ {"TextColor", kColor, {}, F(getTextColor), kMethodPlain, kDesktopOnly},
    /*  54 */ {"LightTingeColor", kColor, {}, F(getLightTingeColor), kMethodPlain, kDesktopOnly},
    /*  55 */ {"DarkTingeColor", kColor, {}, F(getDarkTingeColor), kMethodPlain, kDesktopOnly},
    /*  56 */ {"LightBevelColor", kColor, {}, F(getLightBevelColor), kMethodPlain, kDesktopOnly},
    /*  57 */ {"DarkBevelColor", kColor, {}, F(getDarkBevelColor), kMethodPlain, kDesktopOnly},
    /*  58 */ {"WindowCount", kInteger, {}, F(getWindowCount), kMethodPlain, kDesktopOnly},
    /*  59 */ {"VolumeCount", kInteger, {}, F(getVolumeCount), kMethodPlain, kAnyApplication},
    /*  60 */ {"IsCMMClick", kBoolean, {}, F(IsCMMClick), kMethodPlain, kDesktopOnly},
    /*  61 */ {"HighlightColor", kColor, {}, F(getHilightColor), kMethodPlain, kDesktopOnly},
    /*  62 */ {"Keyboard", kKeyboard, {}, F(getKeyboardObject), kMethodPlain, kAnyApplication},
    /*  63 */ {"System", kSystem, {}, F(getSystemObject), kMethodPlain, kAnyApplication},
    /*  64 */ {"ClearFocus", kNoType, {}, F(clearFocus), kMethodPlain, kDesktopOnly},
    /*  65 */ {"EnableMenuItems", kNoType, {}, F(enableMenuItems), kMethodPlain, kDesktopOnly},
    /*  66 */ {"DebugDumpObjects", kNoType, {{"Str", kString}}, F(debugDumpObjects), kMethodPlain, kAnyApplication},
    /*  67 */ {"GetTemporaryFolderItem", kFolderItem, {}, F(getTemporaryFolderItem), kMethodPlain, kAnyApplication},
    /*  68 */ {"Encodings", kEncodings, {}, F(GetEncodingsObject), kMethodPlain, kAnyApplication},
    /*  69 */ {"_ScriptExecute", kNoType, {{"value", kInteger}}, F(RuntimeScriptExecute), kMethodPlain, kAnyApplication},
    /*  70 */ {"_AddStringScriptParam", kNoType, {{"cookie", kInteger}, {"value", kString}}, F(RuntimeAddStringScriptParam), kMethodPlain, kAnyApplication},
    /*  71 */ {"_AddIntegerScriptParam", kNoType, {{"value", kInteger}, {"value2", kInteger}}, F(RuntimeAddIntegerScriptParam), kMethodPlain, kAnyApplication},
    /*  72 */ {"_CompleteParamScriptExecute", kNoType, {{"value", kInteger}}, F(RuntimeCompleteParamScriptExecute), kMethodPlain, kAnyApplication},
    /*  73 */ {"ReplaceLineEndings", kString, {{"source", kString}, {"replaceWith", kString}}, F(RuntimeReplaceLineEndings), kMethodPlain, kAnyApplication},
    /*  74 */ {"EndOfLine", kEndOfLine, {}, F(RuntimeGetEndOfLineObject), kMethodPlain, kAnyApplication},
    /*  75 */ {"GetFolderItem", kFolderItem, {{"path", kString}, {"pathMode", kInteger, 0, 1, 0}}, F(RuntimeGetFolderItem), kMethodPlain, kAnyApplication},
    /*  76 */ {"GetTrueFolderItem", kFolderItem, {{"path", kString}, {"pathMode", kInteger, 0, 1, 0}}, F(RuntimeGetTrueFolderItem), kMethodPlain, kAnyApplication},
    /*  77 */ {"GetOpenFolderItem", kFolderItem, {{"filter", kString}}, F(RuntimeGetOpenFolderItem), kMethodPlain, kDesktopOnly},
    /*  78 */ {"GetSaveFolderItem", kFolderItem, {{"filter", kString}, {"defaultName", kString}}, F(RuntimeGetSaveFolderItem), kMethodPlain, kDesktopOnly},
    /*  79 */ {"SelectFolder", kFolderItem, {}, F(RuntimeSelectFolder), kMethodPlain, kDesktopOnly},
    /*  80 */ {"RGB", kColor, {{"red", kInteger}, {"green", kInteger}, {"blue", kInteger}}, F(RuntimeRGB), kMethodPlain, kAnyApplication},
    /*  81 */ {"HSV", kColor, {{"hue", kDouble}, {"saturation", kDouble}, {"value", kDouble}}, F(RuntimeHSV), kMethodPlain, kAnyApplication},
    /*  82 */ {"CMY", kColor, {{"cyan", kDouble}, {"magenta", kDouble}, {"yellow", kDouble}}, F(RuntimeCMY), kMethodPlain, kAnyApplication},
    /*  83 */ {"LeftB", kString, {{"str", kString}, {"count", kInteger}}, F(StringLeft), kMethodPlain, kAnyApplication},
    /*  84 */ {"Left", kString, {{"str", kString}, {"count", kInteger}}, F(StringDBCSLeft), kMethodPlain, kAnyApplication},
    /*  85 */ {"RightB", kString, {{"str", kString}, {"count", kInteger}}, F(StringRight), kMethodPlain, kAnyApplication},
    /*  86 */ {"Right", kString, {{"str", kString}, {"count", kInteger}}, F(StringDBCSRight), kMethodPlain, kAnyApplication},
    /*  87 */ {"LenB", kInteger, {{"str", kString}}, F(StringLen), kMethodPlain, kAnyApplication},
    /*  88 */ {"Len", kInteger, {{"str", kString}}, F(StringDBCSLen), kMethodPlain, kAnyApplication},
    /*  89 */ {"AscB", kInteger, {{"str", kString}}, F(StringAsc), kMethodPlain, kAnyApplication},
    /*  90 */ {"Asc", kInteger, {{"str", kString}}, F(StringDBCSAsc), kMethodPlain, kAnyApplication},
    /*  91 */ {"ChrB", kString, {{"value", kInteger}}, F(StringChr), kMethodPlain, kAnyApplication},
    /*  92 */ {"Chr", kString, {{"value", kInteger}}, F(StringDBCSChr), kMethodPlain, kAnyApplication},
    /*  93 */ {"Val", kDouble, {{"str", kString}}, F(StringVal), kMethodPlain, kAnyApplication},
    /*  94 */ {"ACos", kDouble, {{"value", kDouble}}, F(RuntimeACos), kMethodPlain, kAnyApplication},
    /*  95 */ {"ASin", kDouble, {{"value", kDouble}}, F(RuntimeASin), kMethodPlain, kAnyApplication},
    /*  96 */ {"ATan", kDouble, {{"value", kDouble}}, F(RuntimeATan), kMethodPlain, kAnyApplication},
    /*  97 */ {"ATan2", kDouble, {{"y", kDouble}, {"x", kDouble}}, F(RuntimeATan2), kMethodPlain, kAnyApplication},
    /*  98 */ {"Cos", kDouble, {{"value", kDouble}}, F(RuntimeCos), kMethodPlain, kAnyApplication},
    /*  99 */ {"Exp", kDouble, {{"value", kDouble}}, F(RuntimeExp), kMethodPlain, kAnyApplication},
    /* 100 */ {"Log", kDouble, {{"value", kDouble}}, F(RuntimeLog), kMethodPlain, kAnyApplication},
    /* 101 */ {"Sin", kDouble, {{"value", kDouble}}, F(RuntimeSin), kMethodPlain, kAnyApplication},
    /* 102 */ {"Pow", kDouble, {{"base", kDouble}, {"exponent", kDouble}}, F(RuntimePow), kMethodPlain, kAnyApplication},
    /* 103 */ {"Sqrt", kDouble, {{"value", kDouble}}, F(RuntimeSqrt), kMethodPlain, kAnyApplication},
    /* 104 */ {"Tan", kDouble, {{"value", kDouble}}, F(RuntimeTan), kMethodPlain, kAnyApplication},
    /* 105 */ {"Ceil", kDouble, {{"value", kDouble}}, F(RuntimeCeil), kMethodPlain, kAnyApplication},
    /* 106 */ {"Floor", kDouble, {{"value", kDouble}}, F(RuntimeFloor), kMethodPlain, kAnyApplication},
    /* 107 */ {"Round", kDouble, {{"value", kDouble}}, F(RuntimeRound), kMethodPlain, kAnyApplication},
    /* 108 */ {"Abs", kDouble, {{"value", kDouble}}, F(RuntimeAbs), kMethodPlain, kAnyApplication},
    /* 109 */ {"Sign", kInteger, {{"value", kDouble}}, F(RuntimeSign), kMethodPlain, kAnyApplication},
    /* 110 */ {"Max", kDouble, {{"value", kDouble}, {"value2", kDouble}}, F(RuntimeMax), kMethodPlain, kAnyApplication},
    /* 111 */ {"Min", kDouble, {{"value", kDouble}, {"value2", kDouble}}, F(RuntimeMin), kMethodPlain, kAnyApplication},
    /* 112 */ {"Hex", kString, {{"value", kInteger}}, F(RuntimeHex), kMethodPlain, kAnyApplication},
    /* 113 */ {"Oct", kString, {{"value", kInteger}}, F(RuntimeOct), kMethodPlain, kAnyApplication},
    /* 114 */ {"Bin", kString, {{"value", kInteger}}, F(RuntimeBin), kMethodPlain, kAnyApplication},
    /* 115 */ {"Replace", kString, {{"sourceString", kString}, {"substring", kString}, {"replacementString", kString}}, F(StringReplace), kMethodPlain, kAnyApplication},
    /* 116 */ {"ReplaceAll", kString, {{"sourceString", kString}, {"substring", kString}, {"replacementString", kString}}, F(StringReplaceAll), kMethodPlain, kAnyApplication},
    /* 117 */ {"ReplaceB", kString, {{"sourceString", kString}, {"substring", kString}, {"replacementString", kString}}, F(StringReplaceB), kMethodPlain, kAnyApplication},
    /* 118 */ {"ReplaceAllB", kString, {{"sourceString", kString}, {"substring", kString}, {"replacementString", kString}}, F(StringReplaceAllB), kMethodPlain, kAnyApplication},
    /* 119 */ {"Uppercase", kString, {{"Str", kString}}, F(StringUCase), kMethodPlain, kAnyApplication},
    /* 120 */ {"Lowercase", kString, {{"Str", kString}}, F(StringLCase), kMethodPlain, kAnyApplication},
    /* 121 */ {"Titlecase", kString, {{"Str", kString}}, F(StringTitleCase), kMethodPlain, kAnyApplication},
    /* 122 */ {"Encoding", kTextEncoding, {{"Str", kString}}, F(StringGetEncoding), kMethodPlain, kAnyApplication},
    /* 123 */ {"DefineEncoding", kString, {{"text", kString}, {"encoding", kTextEncoding}}, F(StringSetEncoding), kMethodPlain, kAnyApplication},
    /* 124 */ {"ConvertEncoding", kString, {{"text", kString}, {"newEncoding", kTextEncoding}}, F(StringConvertEncoding), kMethodPlain, kAnyApplication},
    /* 125 */ {"CountFields", kInteger, {{"aString", kString}, {"separator", kString}}, F(StringCountFields), kMethodPlain, kAnyApplication},
    /* 126 */ {"NthField", kString, {{"aString", kString}, {"separator", kString}, {"index", kInteger}}, F(StringNthField), kMethodPlain, kAnyApplication},
    /* 127 */ {"Split", kStringArray, {{"source", kString}, {"delimiter", kString, 0, 1, kSpaceDefault}}, F(StringSplit), kMethodPlain, kAnyApplication},
    /* 128 */ {"Join", kString, {{"fields", kStringArray}, {"delimiter", kString, 0, 1, kSpaceDefault}}, F(StringJoin), kMethodPlain, kAnyApplication},
    /* 129 */ {"StrComp", kInteger, {{"a", kString}, {"b", kString}, {"compareMode", kInteger}}, F(StringStrCompare), kMethodPlain, kAnyApplication},
    /* 130 */ {"Format", kString, {{"value", kDouble}, {"format", kString}}, F(StringFormat), kMethodPlain, kAnyApplication},
    /* 131 */ {"NewMemoryBlock", kMemoryBlock, {{"bytes", kInteger}}, F(newMemoryBlock), kMethodPlain, kAnyApplication},
    /* 132 */ {"Font", kString, {{"index", kInteger}}, F(getFontName), kMethodPlain, kDesktopOnly},
    /* 133 */ {"Volume", kFolderItem, {{"index", kInteger}}, F(getVolume), kMethodPlain, kAnyApplication},
    /* 134 */ {"BitwiseAnd", kInteger, {{"value", kInteger}, {"value2", kInteger}}, F(BitwiseAnd), kMethodPlain, kAnyApplication},
    /* 135 */ {"BitwiseOr", kInteger, {{"value", kInteger}, {"value2", kInteger}}, F(BitwiseOr), kMethodPlain, kAnyApplication},
    /* 136 */ {"BitwiseXor", kInteger, {{"value", kInteger}, {"value2", kInteger}}, F(BitwiseXor), kMethodPlain, kAnyApplication},
    /* 137 */ {"CStr", kString, {{"value", kVariant}}, F(runCStr), kMethodPlain, kAnyApplication},
    /* 138 */ {"CDbl", kDouble, {{"str", kString}}, F(runCDbl), kMethodPlain, kAnyApplication},
    /* 139 */ {"Trim", kString, {{"Str", kString}}, F(runTrim), kMethodPlain, kAnyApplication},
    /* 140 */ {"LTrim", kString, {{"Str", kString}}, F(runLTrim), kMethodPlain, kAnyApplication},
    /* 141 */ {"RTrim", kString, {{"Str", kString}}, F(runRTrim), kMethodPlain, kAnyApplication},
    /* 142 */ {"VarType", kInteger, {{"value", kVariant}}, F(VarType), kMethodPlain, kAnyApplication},
    /* 143 */ {"IsNumeric", kBoolean, {{"value", kVariant}}, F(RuntimeIsNumeric), kMethodPlain, kAnyApplication},
    /* 144 */ {"IsNull", kBoolean, {{"value", kVariant}}, F(IsNull), kMethodPlain, kAnyApplication},
    /* 145 */ {"ParseDate", kBoolean, {{"text", kString}, {"value", kDate, 1, 0, 0}}, F(parseDate), kMethodPlain, kAnyApplication},
    /* 146 */ {"GetTextEncoding", kTextEncoding, {{"base", kInteger}, {"variant", kInteger, 0, 1, 0}, {"format", kInteger, 0, 1, 0}}, F(getTextEncoding), kMethodPlain, kAnyApplication},
    /* 147 */ {"GetInternetTextEncoding", kTextEncoding, {{"Str", kString}}, F(getInternetTextEncoding), kMethodPlain, kAnyApplication},
    /* 148 */ {"GetFontTextEncoding", kTextEncoding, {{"Str", kString}}, F(getFontTextEncoding), kMethodPlain, kAnyApplication},
    /* 149 */ {"GetTextConverter", kTextConverter, {{"inputEncoding", kTextEncoding}, {"outputEncoding", kTextEncoding}}, F(getTextConverter), kMethodPlain, kAnyApplication},
    /* 150 */ {"GuessJapaneseEncoding", kTextEncoding, {{"Str", kString}}, F(guessJapaneseEncoding), kMethodPlain, kAnyApplication},
    /* 151 */ {"NewZEFADatabaseOldFormat", kDatabase, {{"file", kFolderItem}}, F(newZEFADatabase), kMethodPlain, kAnyApplication},
    /* 152 */ {"OpenZEFADatabaseOldFormat", kDatabase, {{"file", kFolderItem}}, F(openZEFADatabase), kMethodPlain, kAnyApplication},
    /* 153 */ {"GetApplicationRegistryItem", kRegistryItem, {}, F(RuntimeGetDefaultApplicationRegistryItem), kMethodPlain, kAnyApplication},
    /* 154 */ {"Print", kNoType, {{"Str", kString}}, F(RuntimeConsolePrint), kMethodPlain, kConsoleOnly},
    /* 155 */ {"Input", kString, {}, F(RuntimeConsoleInput), kMethodPlain, kConsoleOnly},
    /* 156 */ {"stdin", kStandardInputStream, {}, F(RuntimeGetStdIn), kMethodPlain, kConsoleOnly},
    /* 157 */ {"stdout", kStandardOutputStream, {}, F(RuntimeGetStdOut), kMethodPlain, kConsoleOnly},
    /* 158 */ {"stderr", kStandardOutputStream, {}, F(RuntimeGetStdErr), kMethodPlain, kConsoleOnly},
    /* 159 */ {"_ScriptFunction", kString, {{"value", kInteger}}, F(RuntimeScriptFunction), kMethodPlain, kAnyApplication},
    /* 160 */ {"_StartParamScript", kInteger, {{"value", kInteger}}, F(RuntimeStartParamScript), kMethodPlain, kAnyApplication},
    /* 161 */ {"_CompleteParamScriptFunction", kString, {{"value", kInteger}}, F(RuntimeCompleteParamScriptFunction), kMethodPlain, kAnyApplication},
    /* 162 */ {"Str", kString, {{"Value", kDouble}}, F(StringStr), kMethodPlain, kAnyApplication},
    /* 163 */ {"InStr", kInteger, {{"start", kInteger, 0, 1, 0}, {"source", kString}, {"find", kString}}, F(StringInStr), kMethodPlain, kAnyApplication},
    /* 164 */ {"InStrB", kInteger, {{"start", kInteger, 0, 1, 0}, {"source", kString}, {"find", kString}}, F(StringInStrB), kMethodPlain, kAnyApplication},
    /* 165 */ {"Mid", kString, {{"source", kString}, {"start", kInteger}}, F(StringDBCSMid2), kMethodPlain, kAnyApplication},
    /* 166 */ {"Mid", kString, {{"source", kString}, {"start", kInteger}, {"length", kInteger}}, F(StringDBCSMid3), kMethodPlain, kAnyApplication},
    /* 167 */ {"MidB", kString, {{"source", kString}, {"start", kInteger}}, F(StringMid2), kMethodPlain, kAnyApplication},
    /* 168 */ {"MidB", kString, {{"source", kString}, {"start", kInteger}, {"length", kInteger}}, F(StringMid3), kMethodPlain, kAnyApplication},
    /* 169 */ {"UBound", kInteger, {{"array", kAnyArray}}, F(RuntimeUBound), kMethodPlain, kAnyApplication},
    /* 170 */ {"UBound", kInteger, {{"array", kAnyArray}, {"dimension", kInteger}}, F(RuntimeUBound2Param), kMethodPlain, kAnyApplication},
    /* 171 */ {"_SetProperties", kNoType, {{"Target", kObject}, {"Values", kString}}, F(RuntimeMassPropertySetter), kMethodPlain, kDesktopOnly},
    /* 172 */ {"_UnhandledException", kNoType, {{"exc", kRuntimeException}}, F(RuntimeUnhandledException), kMethodPlain, kAnyApplication},
    /* 173 */ {"_InstallInstanceEventHandler", kNoType, {{"target", kObject}, {"event", kString}, {"handler", kPtr}}, F(RuntimeInstallInstanceEventHandler), kMethodPlain, kDesktopOnly},
    /* 174 */ {"Mid", kString, {{"source", kString}, {"start", kInteger}}, F(StringDBCSMid2), kMethodExtends, kAnyApplication},
    /* 175 */ {"Mid", kString, {{"source", kString}, {"start", kInteger}, {"length", kInteger}}, F(StringDBCSMid3), kMethodExtends, kAnyApplication},
    /* 176 */ {"MidB", kString, {{"source", kString}, {"start", kInteger}}, F(StringMid2), kMethodExtends, kAnyApplication},
    /* 177 */ {"MidB", kString, {{"source", kString}, {"start", kInteger}, {"length", kInteger}}, F(StringMid3), kMethodExtends, kAnyApplication},
    /* 178 */ {"Trim", kString, {{"Str", kString}}, F(runTrim), kMethodExtends, kAnyApplication},
    /* 179 */ {"LTrim", kString, {{"Str", kString}}, F(runLTrim), kMethodExtends, kAnyApplication},
    /* 180 */ {"RTrim", kString, {{"Str", kString}}, F(runRTrim), kMethodExtends, kAnyApplication},
    /* 181 */ {"CDbl", kDouble, {{"str", kString}}, F(runCDbl), kMethodExtends, kAnyApplication},
    /* 182 */ {"Replace", kString, {{"sourceString", kString}, {"substring", kString}, {"replacementString", kString}}, F(StringReplace), kMethodExtends, kAnyApplication},
    /* 183 */ {"ReplaceAll", kString, {{"sourceString", kString}, {"substring", kString}, {"replacementString", kString}}, F(StringReplaceAll), kMethodExtends, kAnyApplication},
    /* 184 */ {"ReplaceB", kString, {{"sourceString", kString}, {"substring", kString}, {"replacementString", kString}}, F(StringReplaceB), kMethodExtends, kAnyApplication},
    /* 185 */ {"ReplaceAllB", kString, {{"sourceString", kString}, {"substring", kString}, {"replacementString", kString}}, F(StringReplaceAllB), kMethodExtends, kAnyApplication},
    /* 186 */ {"Uppercase", kString, {{"Str", kString}}, F(StringUCase), kMethodExtends, kAnyApplication},
    /* 187 */ {"Lowercase", kString, {{"Str", kString}}, F(StringLCase), kMethodExtends, kAnyApplication},
    /* 188 */ {"Titlecase", kString, {{"Str", kString}}, F(StringTitleCase), kMethodExtends, kAnyApplication},
    /* 189 */ {"Encoding", kTextEncoding, {{"Str", kString}}, F(StringGetEncoding), kMethodExtends, kAnyApplication},
    /* 190 */ {"DefineEncoding", kString, {{"text", kString}, {"encoding", kTextEncoding}}, F(StringSetEncoding), kMethodExtends, kAnyApplication},
    /* 191 */ {"ConvertEncoding", kString, {{"text", kString}, {"newEncoding", kTextEncoding}}, F(StringConvertEncoding), kMethodExtends, kAnyApplication},
    /* 192 */ {"CountFields", kInteger, {{"aString", kString}, {"separator", kString}}, F(StringCountFields), kMethodExtends, kAnyApplication},
    /* 193 */ {"NthField", kString, {{"aString", kString}, {"separator", kString}, {"index", kInteger}}, F(StringNthField), kMethodExtends, kAnyApplication},
    /* 194 */ {"LeftB", kString, {{"str", kString}, {"count", kInteger}}, F(StringLeft), kMethodExtends, kAnyApplication},
    /* 195 */ {"Left", kString, {{"str", kString}, {"count", kInteger}}, F(StringDBCSLeft), kMethodExtends, kAnyApplication},
    /* 196 */ {"RightB", kString, {{"str", kString}, {"count", kInteger}}, F(StringRight), kMethodExtends, kAnyApplication},
    /* 197 */ {"Right", kString, {{"str", kString}, {"count", kInteger}}, F(StringDBCSRight), kMethodExtends, kAnyApplication},
    /* 198 */ {"LenB", kInteger, {{"str", kString}}, F(StringLen), kMethodExtends, kAnyApplication},
    /* 199 */ {"Len", kInteger, {{"str", kString}}, F(StringDBCSLen), kMethodExtends, kAnyApplication},
    /* 200 */ {"AscB", kInteger, {{"str", kString}}, F(StringAsc), kMethodExtends, kAnyApplication},
    /* 201 */ {"Asc", kInteger, {{"str", kString}}, F(StringDBCSAsc), kMethodExtends, kAnyApplication},
    /* 202 */ {"Val", kDouble, {{"str", kString}}, F(StringVal), kMethodExtends, kAnyApplication},
    /* 203 */ {"Split", kStringArray, {{"source", kString}, {"delimiter", kString, 0, 1, kSpaceDefault}}, F(StringSplit), kMethodExtends, kAnyApplication},
    /* 204 */ {"InStr", kInteger, {{"source", kString}, {"start", kInteger, 0, 1, 0}, {"find", kString}}, F(StringExtendsInStr), kMethodExtends, kAnyApplication},
    /* 205 */ {"InStrB", kInteger, {{"source", kString}, {"start", kInteger, 0, 1, 0}, {"find", kString}}, F(StringExtendsInStrB), kMethodExtends, kAnyApplication},
};
// clang-format on
static_assert(sizeof kFunctionRows / sizeof kFunctionRows[0] == kIntrinsicFunctionCount,
              "one row per global-function record");

// The filled records, parallel to kFunctionRows: element i is made from row i, so the registration
// index is valid in both. The static_assert above ties the number of rows to this size, 206 for
// rows 0 to 205.
PropertyMethod sFunctions[kIntrinsicFunctionCount];
// Parameter storage for the records, four slots for each. Records point into this array instead of
// owning their parameters, so it has to live as long as they do. Slots beyond a record's
// parameterCount are not written by FillRecord and must not be read.
ObjectParameterTemplate sParameters[kIntrinsicFunctionCount][4];

// Builds one record from one row. Parameters are converted first, into the caller's slots, and
// then the record is reset and pointed at them. For Split at 127 this gives a count of 2: source
// has no default, and delimiter has hasDefault 1 with spaceDefault in place of -1. For Beep the
// count is 0 and the parameter pointer is null. The record keeps the slots' address, so the caller
// must pass storage that outlives it.
void FillRecord(PropertyMethod& record, ObjectParameterTemplate* parameters, const FunctionRow& row,
                int32_t spaceDefault)
{
    // Counts the parameters and at the same time indexes the slot being filled.
    int32_t count = 0;
    // The limit is tested before the name is read. For GetRangeObjectDescriptor, with four
    // parameters, count reaches 4 and the loop ends without looking at a fifth element that does
    // not exist.
    while (count < 4 && row.parameters[count].name) {
        const ParameterRow& p = row.parameters[count];
        // Row slot and template slot share the index, so the declared order of the parameters is
        // kept.
        ObjectParameterTemplate& t = parameters[count];
        // Only the pointer is copied; it refers to a string literal in the row, which lasts for
        // the whole process.
        t.name = p.name;
        // May run a class builder, so other code can execute in the middle of filling the table.
        t.parameterType = TypeOf(p.type);
        t.byRef = p.byRef;
        t.hasDefault = p.hasDefault;
        // Replaces the marker with the real string storage, which is known only at run time and so
        // cannot be written in the constant rows. Other values pass through: MsgBox's buttons
        // stays 0. The test does not look at hasDefault, so a parameter without default simply
        // gets its 0.
        t.defaultValue = p.defaultValue == kSpaceDefault ? spaceDefault : p.defaultValue;
        ++count;
    }
    // Comes before the assignments below, so that nothing it sets can overwrite them. Fields not
    // assigned here keep what Init gives them.
    record.Init();
    record.name = row.name;
    // Null for a function without result, as with Quit.
    record.returnType = TypeOf(row.result);
    // A function without parameters gets null rather than the address of four unused slots, so the
    // pointer and the count agree.
    record.parameters = count ? parameters : nullptr;
    record.parameterCount = count;
    // Only the first implementation entry is set, as a row carries one function. Address and entry
    // name go into the same entry because they describe the same symbol.
    record.implementations[0].function = row.function;
    record.implementations[0].entryName = row.entryName;
    // Keeps apart records that are otherwise alike, such as Trim at 139 (plain) and at 178
    // (extends).
    record.declarationKind = row.kind;
    record.flags = row.flags;
    // Rows have no column for platforms, so each record gets 0 here; the rows limit availability
    // by application kind through flags.
    record.unavailablePlatforms = 0;
}

}  // namespace

// Gives the table of kIntrinsicFunctionCount records, filling it on the first call. The array is
// static and shared: callers get the same pointer each time, must not free it, and any change they
// make through it is seen by the others. The first call can be costly and have effects elsewhere,
// because resolving the types calls the class functions; later calls only return the pointer.
PropertyMethod* IntrinsicFunctionTable()
{
    // Starts out false, as static storage is zeroed before any code runs.
    static bool filled;
    if (!filled) {
        // Set before the loop and not after it. TypeOf can run class builders, and if one of them
        // asks for this table, it gets the array as far as it is filled instead of starting the
        // fill again from row 0.
        filled = true;
        // The one-space default delimiter, made once and kept for the life
        // of the process.
        const int32_t space = (int32_t)(intptr_t)string(" ").ExtractStringStorage();
        // The same index picks the record, its four parameter slots and its row, which is what
        // keeps the registration index meaningful. The one space value is passed for each row, so
        // the delimiters of Split at 127, Join at 128 and Split at 203 all refer to the same
        // string storage.
        for (long i = 0; i < kIntrinsicFunctionCount; ++i) FillRecord(sFunctions[i], sParameters[i], kFunctionRows[i], space);
    }
    // Records keep their addresses once filled, so pointers to single records may be held.
    return sFunctions;
}

// Reads the constant row and not the filled record, so entry names can be had without filling the
// table or running a class builder. The index is the registration index and must be from 0 to
// kIntrinsicFunctionCount - 1; it is not checked.
const char* IntrinsicFunctionEntryName(long index)
{
    // The same pointer that FillRecord stores in the record. Different indexes can give equal
    // names: 139 and 178 both give "runTrim".
    return kFunctionRows[index].entryName;
}

// Companion of IntrinsicFunctionEntryName, with the same range for the index and likewise without
// filling the table. Index 26 gives RuntimeMsgBox and index 27 VB_RuntimeMsgBox, though both rows
// are called MsgBox in the language.
void* IntrinsicFunctionImplementation(long index)
{
    // The address carries no signature. Whoever calls through it must first convert it to the
    // function's real type, which the row describes only by its result and parameters.
    return kFunctionRows[index].function;
}
