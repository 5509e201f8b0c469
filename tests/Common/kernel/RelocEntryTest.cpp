// The entry-point tables: the static rows are the contract with compiled
// images and plug-ins (names, order, functions); the dynamic rows and the
// name index behave as registration and lookups expect.
#include "Common/kernel/Pending.h"
#include "Common/kernel/ProgramLoader.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/MathFunctions.h"
#include "Universal/QZString.h"
#include "Universal/StringEntryPoints.h"
#include "support/AlertRecorder.h"
#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Bounds of the section in which every placeholder registers itself.
extern "C" const PendingEntryPoint __start_qz_pending[] __attribute__((weak));
// The linker defines such __start_ and __stop_ symbols for a section whose name is a valid C
// identifier. Being weak, they resolve to null when no placeholder is linked in, and the program
// still links.
extern "C" const PendingEntryPoint __stop_qz_pending[] __attribute__((weak));

namespace {

// The static rows in their contract order, written out independently of the
// table's own list.
const char kStaticRowNames[] =
    "RuntimeReraiseException RuntimeInit GetEncodingFromTEObject FolderItemGetImp "
    "ZEFAGetCommandLineForUnix RemoteDebuggerStartup DebugRuntimeInit RuntimeExit "
    "RuntimeRegisterAppObject RuntimeRegisterConsoleAppObject RuntimeLookupClass RuntimeNewClass "
    "RuntimeLockUnlockObjects RuntimeNewVtable RuntimeAllocatePluginEntrypointsTable "
    "RuntimeLookupPluginEntrypoint RuntimeDebuggerEntry RuntimeDebuggerShutdown "
    "RuntimeGetDatabaseFromResource RuntimeUnhandledException RuntimeLookupInterfaceVtable "
    "RuntimeExchangeSelfAndMe RuntimeExchangeSelfAndMeClass RuntimeExchangeSelfAndMeObj "
    "RuntimeCreateArrayCastWrapper RuntimeGetBitmapFromResourceManager "
    "RuntimeGetCursorFromResourceManager RuntimeGetSoundFromResourceManager "
    "RuntimeGetTextFileFromResourceManager RuntimeGetImplicitWindow FolderItemOpenResourceMovie "
    "mediaGetBoundPart RuntimeGetMovieFromResource popupGetBoundPart editSetString "
    "pbAddActionNotificationReceiver pbRemoveActionNotificationReceiver pushButtonPush "
    "AppDockItemGetter DockItemIconGraphicsGetter DockItemResetIcon DockItemIconUpdate "
    "WindowVisibleGetter WindowVisibleSetter windowTitleSetter windowMenusVisibleSetter "
    "windowMenusVisibleGetter windowFullScreenSetter windowFullScreenGetter windowPosGetter "
    "windowPosSetter RuntimeShowWithinWindow RuntimeShowModalWithinWindow "
    "WindowForceUpdateFrontBuffer WindowAddControl WindowAddMenuHandler WindowDefaultConstructor "
    "WindowAllocateObject formDrawInto WindowMenuBarGetter WindowMenuBarSetter "
    "windowBackdropSetter windowBackColorSetter formRefresh formRefreshRect "
    "windowBalloonHelpSetter windowHasBackColorSetter WindowMenuBarGetter WindowMenuBarSetter "
    "WindowDockItemGetter windowControlCountGetter windowControl windowMouseXGetter "
    "windowMouseYGetter windowHWNDGetter windowWindowPtrGetter getterWinHWND groupCaptionGetter "
    "groupCaptionSetter radioGetBoundPart rbaAddActionNotificationReceiver "
    "rbaRemoveActionNotificationReceiver checkBoxGetBoolean checkBoxSetBoolean "
    "checkBoxAddDataNotificationReceiver checkBoxRemoveDataNotificationReceiver "
    "checkBoxGetBoundPart listGetBoundPart cbaAddActionNotificationReceiver "
    "lbaAddActionNotificationReceiver cbaRemoveActionNotificationReceiver "
    "lbaRemoveActionNotificationReceiver linePosSetter getScreenCount getScreen RuntimeEnableMenu "
    "selectColor ControlVisibleSetter controlAutoDeactivateGetter controlAutoDeactivateSetter "
    "controlActiveGetter controlHelpTagSetter controlBalloonHelpSetter "
    "controlDisabledBalloonHelpSetter ControlClose ControlInitialParentSetter ControlParentGetter "
    "ControlParentSetter controlMacControlHandleGetter controlMouseXGetter controlMouseYGetter "
    "ControlTabPanelIndexSetter ControlAddMenuHandler controlWindowGetter controlEnabledSetter "
    "ctlPosGetter ctlPosSetter controlEnabledGetter windowPlacementGetter windowPlacementSetter "
    "windowCloseBoxGetter windowCloseBoxSetter windowGrowIconGetter windowGrowIconSetter "
    "windowZoomIconGetter windowZoomIconSetter windowFrameGetter windowFrameSetter "
    "windowTitleGetter windowBackdropGetter windowBackColorGetter controlVisibleGetter "
    "controlLockLeftGetter controlLockTopGetter controlLockRightGetter controlLockBottomGetter "
    "controlLockLeftSetter controlLockTopSetter controlLockRightSetter controlLockBottomSetter "
    "screenLeftGetter screenTopGetter screenWidthGetter screenHeightGetter screenDepthGetter "
    "groupTextFontGetter groupTextFontSetter groupTextSizeGetter groupTextSizeSetter "
    "groupBoldGetter groupBoldSetter groupItalicGetter groupItalicSetter groupUnderlineGetter "
    "groupUnderlineSetter windowHasBackColorGetter controlEnabledSetter ctlPosGetter ctlPosSetter "
    "ZIRUZAConnectionDialogCreate ZIRUZAConnectionDialogAddField ZIRUZAConnectionDialogShow "
    "ZIRUZAConnectionDialogDelete RectShapeContains Group2DCount Group2DAppend Group2DInsert "
    "Group2DGetItem Group2DSetItem Group2DRemoveByObject Group2DRemoveByIndex "
    "Object2DDoubleSetter ArcStartAngleSetter PixmapShapeImageCtor PixmapShapeConstructor "
    "RuntimeGraphicsDrawObjectXY RuntimeGraphicsDrawObject doublePercentGetter "
    "doublePercentSetter CurveOrderSetter CurveGetControlX CurveGetControlY CurveSetControlX "
    "CurveSetControlY FigureShapeAddLine FigureShapeAddQuad FigureShapeAddCubic "
    "RuntimeGraphicsDrawPicture RuntimePictureReference exportPicture pictureMaskGetter "
    "EnableCoreGraphicsTextOnOSX IPCSocketClose IPCSocketPoll IPCSocketConnect IPCSocketListen "
    "IPCSocketRead IPCSocketReadAll IPCSocketWrite IPCSocketLookahead IPCSocketIsConnected "
    "RuntimeRegisterFileType RuntimeLockObject RuntimeUnlockObject RuntimeRun RuntimeLockString "
    "RuntimeUnlockString RuntimeLockUnlockStrings RuntimeNilObject RuntimeControlReference "
    "RuntimeNewObject RuntimeProjectObject RuntimeObjectIsa RuntimeFindHookCode "
    "RuntimeMenuReference RuntimeAddString RuntimeStackCheck RuntimeCheckCast CreateArray "
    "RuntimeLockArray RuntimeUnlockArray RuntimeLockUnlockArrays RuntimeBackgroundTask "
    "readColorRed readColorGreen readColorBlue RuntimeStringCompare RuntimeDebugInstance "
    "RuntimeDebugObjectCount RuntimeDebugObjectID RuntimeDebugObjectClass RuntimeDebugObjectRefs "
    "RuntimeDebugMemoryUsed StringLeft StringRight StringMid2 StringMid3 StringLen StringLCase "
    "StringUCase StringInStr StringInStrB StringStr StringVal StringAsc StringChr SingleToInt "
    "FPToInt IntToFP ApplicationQuit RuntimeShowWindow RuntimeShortToInteger paneStringGetter "
    "paneStringSetter paneBoolGetter paneBoolSetter paneIntGetter paneIntSetter paneObjGetter "
    "paneObjSetter paneShortGetter paneShortSetter RuntimeControlRefresh "
    "RectControlDefaultConstructor RuntimeRGB stringGetter stringSetter objGetter objSetter "
    "shortGetter shortSetter doubleGetter doubleSetter intGetter intSetter boolGetter boolSetter "
    "singleGetter singleSetter RuntimeControlRefreshRect RuntimeGetOpenFolderItem "
    "RuntimeGetSaveFolderItem TextInputStreamClose ApplicationNewDocument ApplicationOpenDocument "
    "ApplicationAddMenuHandler RuntimeShowModal RuntimeHideWindow RuntimeCloseWindow "
    "RuntimeControlArrayItemReference RuntimeControlFetch timerModeSetter timerPeriodSetter "
    "RuntimeTimerReset RuntimeTicks RuntimeMicroseconds StringReplace StringReplaceAll "
    "StringTitleCase StringCountFields StringNthField StringSplit StringJoin RuntimeBeep "
    "RuntimeSetFocus GlobalShowURL StringStrCompare StringFormat getUserCancelled getAppObject "
    "appMouseCursorSetter appResourceForkGetter AppBalloonHelpVisibleGetter "
    "AppBalloonHelpVisibleSetter AppMenuBarGetter AppMenuBarSetter AppIntegerVersionStuffGetter "
    "AppStringVersionStuffGetter getWindowCount getWindow fileRFSizeGetter memoryGetPtr "
    "memorySetPtr BitwiseAnd BitwiseOr BitwiseXor getFrameColor getFillColor getTextColor "
    "getLightTingeColor getDarkTingeColor getLightBevelColor getDarkBevelColor runCStr runCDbl "
    "runTrim runLTrim runRTrim getKeyboardObject modifierKeyGetter asyncModifierKeyGetter "
    "keyboardAsyncKeyDown memoryGetUShort StringDBCSLen StringDBCSLeft StringDBCSRight "
    "StringDBCSMid2 StringDBCSMid3 StringDBCSInStr StringDBCSAsc StringDBCSChr getSystemObject "
    "enableMenuItems formSetFocus clearFocus FolderItemSaveAsJPEG intToVariant doubleToVariant "
    "stringToVariant objectToVariant colorToVariant booleanToVariant DateToVariant variantToInt "
    "variantToBoolean variantToDouble variantToString variantToObject variantToColor "
    "VariantToDate VarType RuntimeIsNumeric IsNull VariantHash VariantEqual BinaryStreamReadFloat "
    "BinaryStreamReadDouble BinaryStreamWriteFloat BinaryStreamWriteDouble readColorHue "
    "readColorSaturation readColorValue readColorCyan readColorMagenta readColorYellow RuntimeHSV "
    "RuntimeCMY RuntimeUBound2Param FolderItemMoveFileTo Win32InstallPlugins getMouseX getMouseY "
    "getMouseDown textConverterConvert getTextConverter EncodingsGetter textEncodingBaseGetter "
    "textEncodingVariantGetter textEncodingFormatGetter getTextEncoding getInternetTextEncoding "
    "getFontTextEncoding textEncodingInternetName GetEncodingsObject StringSetEncoding "
    "StringGetEncoding socketRemoteAddressGetter getDatabaseProperty debugDumpObjects "
    "guessJapaneseEncoding lineTrace systemGestalt systemPixel systemGetKeyScript "
    "systemSetKeyScript memoryGetSingle memorySetSingle WindowToWindowPtr StringToPString "
    "StringToCString StringToOSType textConverterClear parseDate fileVRefNumGetter "
    "fileDirIDGetter getTemporaryFolderItem SystemGetCommandLine DisableAutoWaitCursor "
    "EnableAutoWaitCursor ZEFADatabaseSetError RegisterPluginVersion memoryBlockSetSize "
    "ConvertPtrToMemoryBlock intInvalidateSetter boolInvalidateSetter stringInvalidateSetter "
    "objInvalidateSetter RegisterPluginExports GetEventInstancePPC ZEFAinRuntime "
    "RuntimeGraphicsDrawLine PluginRegisterMethod PluginRegisterControl "
    "PluginRegisterClassExtension PluginRegisterDBEngine PluginRegisterDBCursor "
    "PluginRegisterClass StringGetCString StringGetPString PluginInterpretConstantValue "
    "PluginDefaultControlFont PluginDefaultControlCaption PluginDefaultControlFontSize "
    "ZEFABuildString ZEFALockObject ZEFAUnlockObject ZEFALockString ZEFAUnlockString "
    "GetInterfaceRoutine ZEFABuildPictureFromGWorld ZEFABuildPictureFromPictureDescription "
    "lockPictureDescription unlockPictureDescription unlockPictureDescription "
    "ZEFAPictureClearCache ZIRUzaCursorFromDBCursor ZIRUzaDatabaseFromDBDatabase GetEventInstance "
    "PluginGetControlBounds GetControlVisible ZEFAGetControlEnabled SetControlVisible "
    "ZEFAGetControlGraphics FolderItemFromPath ZEFApathFromFolderItem ZEFAInvalidateControl "
    "ZEFAInvalidateControlRect getControlWindow PluginNewInstance PluginMarkSocketUsage "
    "socketDirectConnect socketClose pluginSocketReadAll pluginSocketRead SocketWrite "
    "socketLastErrorCode pluginSocketLookahead socketLocalAddressGetter socketPoll "
    "socketGetEvents RegisterDataSourceInterface RegisterDataSource DesignAddDataSource "
    "RuntimeMsgBox controlEnabledSetter ctlPosGetter ctlPosSetter pluginPictureGraphicsGetter "
    "newPicture newMemoryBlock memoryBlockGetPtr memoryBlockGetSize PtrToMemoryBlock "
    "ZEFASetAccelerator ZEFAGetQZVersion RuntimeRaiseException RuntimeUBound "
    "RuntimeDirectReadIntArray RuntimeDirectReadStringArray RuntimeDirectReadObjectArray "
    "GetTabPanelVisible ZEFAGetControlFocus ZEFASetControlFocus ZEFAYieldToQZ pluginObjectType "
    "CreateInstance PluginRegisterInterface ZEFAGetControlParent ZEFAGetDBHost "
    "ZEFAGetDBDatabaseName ZEFAGetDBPassword ZEFAGetDBUserName ZEFAGetDBFromZIRUzaDatabase "
    "ZEFAConstructDBDatabase ZEFAGetStringEncoding ZEFASetStringEncoding "
    "ZIRUZAConnectionDialogCreate ZIRUZAConnectionDialogAddField ZIRUZAConnectionDialogShow "
    "ZIRUZAConnectionDialogDelete ZEFAGetControlName ZEFAIsHIViewWindow "
    "ZEFABuildPictureFromBuffer ZEFAGetFontEncoding ZEFAConvertString ZEFAGetPictureMask "
    "ZEFAInDebugMode RuntimeGraphicsDrawString ZEFAGetGraphicsFontStyle ZEFASetGraphicsStyle "
    "ZEFAStripAmpersands RuntimeGraphicsStringWidth RuntimeGraphicsStringHeight "
    "RuntimeGraphicsTextHeight RuntimeGraphicsTextAscent pluginSocketListen ZEFAGetProjectFolder "
    "ZEFAGetControlHandle ZEFAGraphicsDC ZEFADrawPicturePrimitive PluginRegisterModule "
    "ZEFALoadGlobalMethod ZEFALoadObjectMethod ZEFAGetPropValueInt ZEFAGetPropValueString "
    "ZEFAGetPropValueDouble ZEFAGetPropValueObject ZEFAGetPropValueBool ZEFASetDBIsConnected "
    "stringToVariant intToVariant doubleToVariant booleanToVariant colorToVariant "
    "ZEFASetPropValueInt ZEFASetPropValueString ZEFASetPropValueDouble ZEFASetPropValueObject "
    "ZEFASetPropValueBoolean ZEFAGraphicsGdkDrawable ZEFAGetCursorFromZIRUzaCursor "
    "ZEFALockPictureDescription ZEFAGetWindowHandle ZEFAGetClassMethod ZEFACountClassMethods "
    "ZEFAGetClassProperty ZEFACountClassProperties ZEFAGetStackLimit ZEFASetStackLimit "
    "ZEFAInitStackChecker PluginNewOfSameClass GetControlBounds ";

// Splits at whitespace. The blank that ends each literal of the list above is what separates the
// last name of one line from the first of the next; without it the two would join into one word
// and the count would come out short.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// Walks the linker section from its start to its stop symbol and maps each placeholder's name to
// its function. Two placeholders of one name fail the calling test, and the first of them stays in
// the map.
std::map<std::string, const void*> Placeholders()
{
    std::map<std::string, const void*> placeholders;
    // The test of p covers the case in which the section does not exist and both bounds are null;
    // the map is then empty, which the callers accept.
    for (const PendingEntryPoint* p = __start_qz_pending; p && p < __stop_qz_pending; ++p) {
        EXPECT_TRUE(placeholders.emplace(p->name, p->function).second) << "twice: " << p->name;
    }
    return placeholders;
}

// Every `QZ_PENDING(Name)` line of the pending.cpp files of the source tree.
std::vector<std::string> PendingLinesInSources()
{
    std::vector<std::string> names;
    const std::string root = QZ_SOURCE_DIR;
    // The search covers Universal itself and the entries one level below Common, not deeper
    // folders.
    std::vector<std::string> folders = {root + "/Universal"};
    if (DIR* common = opendir((root + "/Common").c_str())) {
        while (dirent* entry = readdir(common)) {
            // Leaving out names with a leading dot drops the "." and ".." entries. Plain files may
            // enter the list without harm, as no pending.cpp can be opened below them.
            if (entry->d_name[0] != '.') folders.push_back(root + "/Common/" + entry->d_name);
        }
        closedir(common);
    }
    for (const std::string& folder : folders) {
        // A folder without a pending.cpp needs no special case: the stream fails to open and the
        // loop reads no line.
        std::ifstream file(folder + "/pending.cpp");
        for (std::string line; std::getline(file, line);) {
            // The prefix is 11 characters long, and the name is what remains without it and the
            // closing parenthesis: "QZ_PENDING(Foo)" has 15 characters, so 15 - 12 = 3 are taken
            // from position 11. The macro must begin the line and the parenthesis must end it, or
            // the line is not counted. The prefix test comes first, so back() is never called on
            // an empty line.
            if (line.compare(0, 11, "QZ_PENDING(") == 0 && line.back() == ')')
                names.push_back(line.substr(11, line.size() - 12));
        }
    }
    return names;
}

TEST(RelocEntryTest, StaticTableHoldsTheContractRowsInOrder)
{
    const std::vector<std::string> expected = Words(kStaticRowNames);
    // This has to be fatal, because the loop below indexes the expected names by row number.
    ASSERT_EQ(expected.size(), 582u);
    ASSERT_EQ(kStaticRelocEntryCount, 582);
    // Rows registered since start-up follow the static ones.
    ASSERT_GE(GetRelocEntryTableSize(), 582);
    if (GetRelocEntryTableSize() > 582) {
        const RelocEntry* firstDynamic = GetRelocEntry(582);
        // Added rows must live outside the static array, whose last valid index is 581.
        EXPECT_FALSE(firstDynamic >= sStaticRelocTable && firstDynamic < sStaticRelocTable + 582);
    }
    std::map<std::string, std::vector<long>> rowsByName;
    for (long i = 0; i < kStaticRelocEntryCount; ++i) {
        const RelocEntry* row = GetRelocEntry(i);
        ASSERT_EQ(row, &sStaticRelocTable[i]);
        ASSERT_NE(row->name, nullptr);
        // One side is a std::string, so this compares the text and not the pointers.
        EXPECT_EQ(row->name, expected[i]) << "row " << i;
        EXPECT_NE(row->code, nullptr) << row->name;
        EXPECT_EQ(row->reserved[0], 0u);
        EXPECT_EQ(row->reserved[1], 0u);
        // Names are grouped by exact spelling, and their rows are collected in ascending order, so
        // name.second[0] below is the first row of a name.
        rowsByName[row->name].push_back(i);
    }
    // 15 names occur more than once, each time with the same function.
    int repeated = 0;
    for (const auto& name : rowsByName) {
        if (name.second.size() < 2) continue;
        ++repeated;
        for (long index : name.second)
            EXPECT_EQ(GetRelocEntry(index)->code, GetRelocEntry(name.second[0])->code) << name.first;
    }
    EXPECT_EQ(repeated, 15);
}

// Every row is bound either to the real function or to the placeholder of
// its own name; the placeholders are exactly the pending.cpp lines.
TEST(RelocEntryTest, RowsAreBoundToRealFunctionsOrTheirOwnPlaceholders)
{
    const std::map<std::string, const void*> placeholders = Placeholders();
    // Collecting the functions on their own makes it possible to ask whether a row points to any
    // placeholder at all, whatever its name.
    std::set<const void*> placeholderFunctions;
    for (const auto& p : placeholders) placeholderFunctions.insert(p.second);

    std::set<std::string> staticNames;
    long pendingRows = 0, realRows = 0;
    for (long i = 0; i < kStaticRelocEntryCount; ++i) {
        const RelocEntry& row = sStaticRelocTable[i];
        staticNames.insert(row.name);
        const auto placeholder = placeholders.find(row.name);
        // A row whose name has a placeholder must point to that very one, since the placeholder
        // reports its own name when called. A row without one must not point to the placeholder of
        // another name, which would report the wrong function.
        if (placeholder != placeholders.end()) {
            EXPECT_EQ(row.code, placeholder->second) << row.name;
            ++pendingRows;
        } else {
            EXPECT_EQ(placeholderFunctions.count(row.code), 0u) << row.name << " bound to a placeholder";
            ++realRows;
        }
    }
    // The reverse direction: a placeholder whose name is in no static row could never be reached
    // through the table.
    for (const auto& p : placeholders) EXPECT_EQ(staticNames.count(p.first), 1u) << p.first;
    EXPECT_EQ(pendingRows + realRows, 582);

    std::vector<std::string> lines = PendingLinesInSources();
    // Equal counts together with the lookup below make the two sets equal. A line that did not
    // register fails the lookup, and a placeholder from anywhere else upsets the count.
    EXPECT_EQ(lines.size(), placeholders.size());
    for (const std::string& name : lines) EXPECT_EQ(placeholders.count(name), 1u) << name;

    // The functions that exist are bound for real.
    const std::map<std::string, const void*> real = {
        {"RuntimeLockString", (const void*)&RuntimeLockString},
        {"RuntimeUnlockString", (const void*)&RuntimeUnlockString},
        {"RuntimeLockUnlockStrings", (const void*)&RuntimeLockUnlockStrings},
        {"RuntimeAddString", (const void*)&RuntimeAddString},
        {"RuntimeStringCompare", (const void*)&RuntimeStringCompare},
        {"BitwiseAnd", (const void*)&BitwiseAnd},
        {"BitwiseOr", (const void*)&BitwiseOr},
        {"BitwiseXor", (const void*)&BitwiseXor},
    };
    for (const auto& function : real) {
        // The row is looked up by name as an import would be, so this checks the address an image
        // would really receive.
        const long index = FindImportEntryPoint(function.first.c_str());
        ASSERT_GE(index, 0) << function.first;
        EXPECT_EQ(GetRelocEntry(index)->code, function.second) << function.first;
    }
}

// A real function written with C++ linkage would link beside its
// placeholder, and the table would keep the placeholder.
TEST(RelocEntryTest, NoPendingNameIsAlsoDefinedAsAFunctionOfItsOwn)
{
    std::vector<char> path(4096);
    // On Linux this link names the running program. readlink does not add a terminating null,
    // which is why its length is passed on when the string is built.
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    ASSERT_GT(length, 0);
    // nm lists the symbols this program defines, and -C turns C++ names back into readable ones
    // with their parameter lists. The quotes keep a path with blanks in one piece, and the shell's
    // error text is dropped when nm cannot be run.
    const std::string command = "nm -C --defined-only '" + std::string(path.data(), length) + "' 2>/dev/null";
    FILE* symbols = popen(command.c_str(), "r");
    ASSERT_NE(symbols, nullptr);
    const std::map<std::string, const void*> placeholders = Placeholders();
    std::vector<char> line(4096);
    int lineCount = 0;
    while (fgets(line.data(), (int)line.size(), symbols)) {
        ++lineCount;
        std::string text(line.data());
        if (!text.empty() && text.back() == '\n') text.pop_back();
        // A line reads address, type letter, name. In "0000000000401000 T Foo(int)" the blanks are
        // at 16 and 18, so the name starts at 19. It may contain blanks itself, so everything
        // after the second one is kept.
        const size_t nameStart = text.find(' ', text.find(' ') + 1);
        if (nameStart == std::string::npos) continue;
        const std::string name = text.substr(nameStart + 1);
        const size_t parenthesis = name.find('(');
        // A symbol with C linkage carries no parameter list, so the placeholders themselves and
        // properly declared functions are passed over here. What remains are C++ functions:
        // "Foo(int)" is looked up as "Foo", while a function in a namespace keeps its qualifier
        // and does not match.
        if (parenthesis == std::string::npos) continue;
        EXPECT_EQ(placeholders.count(name.substr(0, parenthesis)), 0u) << name;
    }
    pclose(symbols);
    // No output at all means that nothing was compared. The test is then reported as skipped,
    // since passing would claim a check that did not happen.
    if (lineCount == 0) GTEST_SKIP() << "nm is not available";
}

TEST(RelocEntryTest, PlaceholdersReportTheirNameAndReturnZero)
{
    // What every placeholder does, also when none is left.
    {
        AlertRecorder alerts;
        EXPECT_EQ(ReportPendingEntryPoint("SomeEntryPoint"), 0u);
        EXPECT_TRUE(alerts.firedOnce("../Common/pending", 0, "0", "Function 'SomeEntryPoint' is not available"));
    }
    const std::map<std::string, const void*> placeholders = Placeholders();
    for (const auto& p : placeholders) {
        // A new recorder for each placeholder keeps firedOnce from counting the alerts of those
        // called before it.
        AlertRecorder alerts;
        // The call goes through a type without parameters and with a 64-bit result, so the whole
        // integer return value is checked to be 0.
        const unsigned long long result = ((unsigned long long (*)())p.second)();
        EXPECT_EQ(result, 0u);
        const std::string message = "Function '" + p.first + "' is not available";
        EXPECT_TRUE(alerts.firedOnce("../Common/pending", 0, "0", message.c_str())) << p.first;
    }
}

// These two serve as targets for test rows; the tests compare their addresses and do not call
// them. The different results also keep a linker that merges identical functions from giving both
// the same address, which would make a conflicting registration look like a repeated one.
int First() { return 1; }
int Second() { return 2; }

TEST(RelocEntryTest, RegisteringTheSameFunctionAgainAddsNothing)
{
    const long before = GetRelocEntryTableSize();
    const RelocEntry* staticRow = resolveRelocEntry(string("RuntimeAddString"));
    ASSERT_NE(staticRow, nullptr);
    // The same name with the same function is no conflict: the row already there is returned, here
    // one inside the static table.
    EXPECT_EQ(AddRelocEntry("RuntimeAddString", staticRow->code), staticRow);
    // Other letter case is the same name.
    EXPECT_EQ(AddRelocEntry("runtimeaddstring", staticRow->code), staticRow);
    EXPECT_EQ(GetRelocEntryTableSize(), before);

    // A name of its own each time the case runs: rows are never removed.
    static int runs;
    // The copy is not freed, so the name stays valid for as long as the row may refer to it, which
    // can be beyond the end of this test.
    const char* name = strdup(("TestRegisteredTwice" + std::to_string(++runs)).c_str());
    const RelocEntry* added = AddRelocEntry(name, (void*)&First);
    ASSERT_NE(added, nullptr);
    // Rows are numbered from 0, so the size before the call is the index of the row just added.
    EXPECT_EQ(GetRelocEntry(before), added);
    EXPECT_EQ(AddRelocEntry(name, (void*)&First), added);
    EXPECT_EQ(GetRelocEntryTableSize(), before + 1);
}

TEST(RelocEntryTest, TheFirstRegistrationOfANameWins)
{
    // The result is not checked, because on a repeated run the row is already there with the same
    // function. The size is read afterwards, so both cases lead to the same expectations below.
    AddRelocEntry("TestFirstWins", (void*)&First);
    const long size = GetRelocEntryTableSize();
    {
        AlertRecorder alerts;
        // The name matches the first in all but letter case, which makes it a second function for
        // one name: an alert is raised and the row is left as it was.
        AddRelocEntry("TESTFIRSTWINS", (void*)&Second);
        EXPECT_TRUE(alerts.firedOnce("../Common/relocentry", 1288, "functionPtr == oldEntry->code"));
        EXPECT_FALSE(alerts.alerts()[0].hasMessage);
    }
    {
        AlertRecorder alerts;
        AddRelocEntry("RuntimeLockString", (void*)&Second);
        // Static rows are protected in the same way, although no registration call put them there.
        EXPECT_EQ(alerts.count(), 1u);
    }
    EXPECT_EQ(GetRelocEntryTableSize(), size);
    EXPECT_EQ(resolveRelocEntry(string("TestFirstWins"))->code, (void*)&First);
    EXPECT_EQ(resolveRelocEntry(string("RuntimeLockString"))->code, (void*)&RuntimeLockString);
}

TEST(RelocEntryTest, NullFunctionsAndNamelessRows)
{
    const long size = GetRelocEntryTableSize();
    // A null function is refused before anything is stored: the result is null, the table does not
    // grow and the name stays unknown.
    EXPECT_EQ(AddRelocEntry("TestNoFunction", nullptr), nullptr);
    EXPECT_EQ(GetRelocEntryTableSize(), size);
    EXPECT_EQ(resolveRelocEntry(string("TestNoFunction")), nullptr);

    // A row without a name is accepted and can be reached by its index alone.
    const RelocEntry* nameless = AddRelocEntry(nullptr, (void*)&First);
    ASSERT_NE(nameless, nullptr);
    EXPECT_EQ(nameless->name, nullptr);
    EXPECT_EQ(GetRelocEntryTableSize(), size + 1);
    EXPECT_EQ(GetRelocEntry(size), nameless);
    // An empty name must not find the nameless row, neither through the index nor through the
    // loader's search, which has to cope with a null name on its way through the table.
    EXPECT_EQ(resolveRelocEntry(string("")), nullptr);
    EXPECT_EQ(FindImportEntryPoint(""), -1);
}

TEST(RelocEntryTest, LookupsIgnoreCaseAndSeeRowsAddedAtAnyTime)
{
    AddRelocEntry("TestAddedEarly", (void*)&First);
    const RelocEntry* lockObject = resolveRelocEntry(string("rUNTIMElOCKoBJECT"));
    ASSERT_NE(lockObject, nullptr);
    // The lookup ignores case, but the row still shows the spelling of the table and not that of
    // the question.
    EXPECT_STREQ(lockObject->name, "RuntimeLockObject");
    AddRelocEntry("TestAddedLate", (void*)&Second);
    // A lookup has already happened between the two registrations, so finding both rows shows that
    // the index is kept up to date and is not a snapshot taken at first use.
    EXPECT_EQ(resolveRelocEntry(string("testaddedearly"))->code, (void*)&First);
    EXPECT_EQ(resolveRelocEntry(string("TESTADDEDLATE"))->code, (void*)&Second);
    EXPECT_EQ(resolveRelocEntry(string("NoSuchEntryPoint")), nullptr);
}

// The loader binds a name to its first row in table order.
TEST(RelocEntryTest, ImportsBindTheLowestRowOfAName)
{
    const std::vector<std::string> names = Words(kStaticRowNames);
    long first = -1;
    // The expected row comes from the written-out list and not from the table, so the search is
    // not checked against itself. The name occurs three times there, and the first place is the
    // one that counts.
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == "ctlPosGetter") {
            first = (long)i;
            break;
        }
    }
    ASSERT_GE(first, 0);
    EXPECT_EQ(FindImportEntryPoint("ctlPosGetter"), first);
    EXPECT_EQ(FindImportEntryPoint("CTLPOSGETTER"), first);
    EXPECT_EQ(FindImportEntryPoint("RuntimeReraiseException"), 0);

    // Equal names for the loader's comparison, different keys for the
    // index: both rows are added, and the lower one binds.
    const RelocEntry* lower = AddRelocEntry("TestTwin\x80", (void*)&First);
    const RelocEntry* higher = AddRelocEntry("TestTwin\x8a", (void*)&Second);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(higher, nullptr);
    // The question is spelled like the higher row, yet the lower one answers: the two names are
    // equal to the loader, and the row it meets first in table order wins.
    const long index = FindImportEntryPoint("testtwin\x8a");
    ASSERT_GE(index, 0);
    EXPECT_EQ(GetRelocEntry(index), lower);
    EXPECT_EQ(FindImportEntryPoint("NoSuchEntryPoint"), -1);
}

// Deferred bindings: a log of the bindings that ran, each adding one row
// named after it.
std::vector<std::string> gBound;

// The context handed to a deferred binding: the name it will register and the function to go with
// it. The address has to stay valid until the binding runs, which is why the tests keep these
// objects static.
struct Deferred {
    const char* name;
    void* function;
};

// Notes that it ran and then registers its one row. AddRelocEntry is thus called from inside a
// running binding, which the table has to allow.
void BindDeferred(void* context)
{
    const Deferred* d = static_cast<const Deferred*>(context);
    gBound.push_back(d->name);
    AddRelocEntry(d->name, d->function);
}

// Answers whether this binding would register the name, ignoring case and binding nothing. It is
// handed over together with BindDeferred when a binding can tell its names in advance.
bool DeferredBinds(const char* name, void* context)
{
    return strcasecmp(static_cast<const Deferred*>(context)->name, name) == 0;
}

// Hands over the log and leaves it empty, so each check sees only the bindings that ran since the
// check before it.
std::vector<std::string> Bound()
{
    std::vector<std::string> bound;
    bound.swap(gBound);
    return bound;
}

// Bindings run in the order deferred, when the table is read past its
// static rows, and before a row added after them.
TEST(DeferredRelocEntriesDeathTest, RunWhenTheTableIsReadInTheOrderDeferred)
{
    // A process of its own begins without rows from other tests. Only then can exact sizes and
    // indices be expected here.
    RunInFreshProcess([] {
        static const Deferred a = {"TestDeferredA", (void*)&First};
        static const Deferred b = {"TestDeferredB", (void*)&Second};
        const long size = kStaticRelocEntryCount + 0;
        DeferRelocEntries(BindDeferred, (void*)&a);
        DeferRelocEntries(BindDeferred, (void*)&b);
        EXPECT_TRUE(Bound().empty()) << "deferring binds nothing";
        // Row 0 is static, so reading it must not set off any pending binding.
        EXPECT_EQ(GetRelocEntry(0), &sStaticRelocTable[0]);
        EXPECT_TRUE(Bound().empty()) << "static rows need nothing bound";
        // The size is known only once everything pending has been bound, so asking for it runs
        // both: 582 + 2 = 584. The new rows are then at 582 and 583.
        ASSERT_EQ(GetRelocEntryTableSize(), size + 2);
        EXPECT_EQ(Bound(), (std::vector<std::string>{"TestDeferredA", "TestDeferredB"}));
        EXPECT_STREQ(GetRelocEntry(size)->name, "TestDeferredA");
        EXPECT_STREQ(GetRelocEntry(size + 1)->name, "TestDeferredB");

        static const Deferred c = {"TestDeferredC", (void*)&First};
        DeferRelocEntries(BindDeferred, (void*)&c);
        // The pending binding runs before the new row goes in, so TestDeferredC takes row 584 and
        // this one row 585. Otherwise the row numbers would depend on when somebody first read the
        // table.
        const RelocEntry* after = AddRelocEntry("TestAddedAfterC", (void*)&Second);
        EXPECT_EQ(Bound(), (std::vector<std::string>{"TestDeferredC"}));
        EXPECT_STREQ(GetRelocEntry(size + 2)->name, "TestDeferredC");
        EXPECT_EQ(GetRelocEntry(size + 3), after);
    });
}

// A lookup by name binds what it needs: a binding that says it binds the
// name, or else those that do not say, in order, until the name is bound.
TEST(DeferredRelocEntriesDeathTest, ALookupBindsOnlyWhatItNeeds)
{
    RunInFreshProcess([] {
        static const Deferred untold1 = {"TestUntoldOne", (void*)&First};
        static const Deferred told = {"TestTold", (void*)&Second};
        static const Deferred untold2 = {"TestUntoldTwo", (void*)&Second};
        static const Deferred untold3 = {"TestUntoldThree", (void*)&First};
        DeferRelocEntries(BindDeferred, (void*)&untold1);
        // This one alone comes with a function that tells which name it binds; the other three can
        // only be tried.
        DeferRelocEntries(BindDeferred, (void*)&told, DeferredBinds);
        DeferRelocEntries(BindDeferred, (void*)&untold2);
        DeferRelocEntries(BindDeferred, (void*)&untold3);

        // The binding that claims the name runs by itself, although TestUntoldOne was deferred
        // before it and is still waiting.
        ASSERT_NE(resolveRelocEntry(string("testtold")), nullptr);
        EXPECT_EQ(resolveRelocEntry(string("TestTold"))->code, (void*)&Second);
        EXPECT_EQ(Bound(), (std::vector<std::string>{"TestTold"}));

        // Static names and names no framework registration binds (a plug-in
        // member's "Class.Member.Get") bind nothing.
        EXPECT_EQ(FindImportEntryPoint("RuntimeInit"), 1);
        EXPECT_EQ(resolveRelocEntry(string("Owner.Member.Get")), nullptr);
        AddRelocEntry("Owner.Member.Get", (void*)&First);
        // A static name, an unknown dotted name and a registration under that dotted name have
        // passed, and the three untold bindings are still pending.
        EXPECT_TRUE(Bound().empty());

        // Nobody claims this name, so the untold bindings run in order: the first does not bring
        // it, the second does, and the search stops there with TestUntoldThree still waiting.
        const long index = FindImportEntryPoint("TESTUNTOLDTWO");
        EXPECT_EQ(Bound(), (std::vector<std::string>{"TestUntoldOne", "TestUntoldTwo"}));
        ASSERT_GE(index, kStaticRelocEntryCount);
        EXPECT_EQ(GetRelocEntry(index)->code, (void*)&Second);

        // With a name that nothing provides, the search uses up the last pending binding before it
        // answers null.
        EXPECT_EQ(resolveRelocEntry(string("TestNeverBound")), nullptr);
        EXPECT_EQ(Bound(), (std::vector<std::string>{"TestUntoldThree"}));
    });
}

// A deferred registration is the first registration of its name: a row
// added later under that name with another function is refused.
TEST(DeferredRelocEntriesDeathTest, TheDeferredRegistrationOfANameWins)
{
    RunInFreshProcess([] {
        static const Deferred deferred = {"TestDeferredFirst", (void*)&First};
        DeferRelocEntries(BindDeferred, (void*)&deferred);
        AlertRecorder alerts;
        // The binding that was deferred first runs now and takes the name for First, so the call
        // with Second conflicts and returns null. The early registration keeps its right to the
        // name although its row did not exist until this moment.
        EXPECT_EQ(AddRelocEntry("TestDeferredFirst", (void*)&Second), nullptr);
        EXPECT_TRUE(alerts.firedOnce("../Common/relocentry", 1288, "functionPtr == oldEntry->code"));
        EXPECT_EQ(Bound(), (std::vector<std::string>{"TestDeferredFirst"}));
        EXPECT_EQ(resolveRelocEntry(string("TestDeferredFirst"))->code, (void*)&First);

        // While a hold lives, rows go in at once and bindings wait.
        static const Deferred waiting = {"TestWaiting", (void*)&First};
        DeferRelocEntries(BindDeferred, (void*)&waiting);
        // One row, TestDeferredFirst, has been added so far, so the next index is 582 + 1 = 583.
        const long size = kStaticRelocEntryCount + 1;
        {
            // Without the hold, the next registration would first run the waiting binding, as the
            // test of the deferred order shows. The block ends its life before the table is read
            // again.
            RelocEntryBindingHold hold;
            AddRelocEntry("TestHeld", (void*)&Second);
            AddClassRelocEntry("TestHeldToo", (void*)&First);
            EXPECT_TRUE(Bound().empty());
        }
        // The two held rows went in at 583 and 584. Asking for the size after the hold has ended
        // runs the waiting binding, which adds row 585, so the size is 586.
        EXPECT_EQ(GetRelocEntryTableSize(), size + 3);
        EXPECT_STREQ(GetRelocEntry(size)->name, "TestHeld");
        EXPECT_STREQ(GetRelocEntry(size + 1)->name, "TestHeldToo");
        EXPECT_STREQ(GetRelocEntry(size + 2)->name, "TestWaiting");

        // One deferred row, found by name; the loader compares as ustrcmpi
        // does, which takes byte 0xF5 for I, deferred or not.
        DeferRelocEntry("TestOneRow", (void*)&Second);
        EXPECT_EQ(resolveRelocEntry(string("TESTONEROW"))->code, (void*)&Second);
        DeferRelocEntry("TestImport", (void*)&First);
        // The escape ends after F5 because m is not a hexadecimal digit. The name matches only
        // under the loader's comparison, so the deferred row has to be found by that rule too, not
        // by its key in the index.
        const long import = FindImportEntryPoint("Test\xF5mport");
        ASSERT_GE(import, kStaticRelocEntryCount);
        EXPECT_STREQ(GetRelocEntry(import)->name, "TestImport");
    });
}

// The loader compares names as ustrcmpi does, which takes byte 0xF5 for
// the letter I; the name index hashes only ASCII letters without regard to
// case, so it does not.
TEST(RelocEntryTest, TheIndexAndTheLoaderCompareStaticNamesAsTheyAlwaysDid)
{
    // The result is 1, the row of RuntimeInit. The next line asks the index for the same bytes and
    // finds nothing, while a plain change of ASCII case works in both.
    EXPECT_EQ(FindImportEntryPoint("Runtime\xF5nit"), 1);
    EXPECT_EQ(resolveRelocEntry(string("Runtime\xF5nit")), nullptr);
    EXPECT_EQ(resolveRelocEntry(string("runtimeINIT")), &sStaticRelocTable[1]);
    // A repeated static name: the loader takes its first row, the index its
    // last, both bound to the one function.
    const long first = FindImportEntryPoint("ctlPosGetter");
    const RelocEntry* last = resolveRelocEntry(string("CTLPOSGETTER"));
    ASSERT_NE(last, nullptr);
    // Both pointers lie in the one static array, so comparing them compares row numbers: the index
    // answers with a later row than the loader. A change to either search that makes them agree
    // would fail here.
    EXPECT_GT(last, &sStaticRelocTable[first]);
    // The different choice of row has no effect on callers as long as the repeated rows share one
    // function.
    EXPECT_EQ(last->code, sStaticRelocTable[first].code);
}

}  // namespace
