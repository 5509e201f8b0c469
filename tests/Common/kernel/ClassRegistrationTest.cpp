// Start-up's registration of every framework class in its fixed order, and
// the name-only descriptions that stand for classes not built yet.
#include "Common/files/FileClasses.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/IntrinsicFunctions.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/Pending.h"
#include "Common/kernel/ProgramLoader.h"
#include "Common/kernel/RelocEntry.h"
#include "support/AlertRecorder.h"

#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Declared here so that its address can be compared with the code pointer of the row that carries
// its name.
extern "C" void RuntimeConsolePrint(stringStorage*);
// The linker defines the __start_ and __stop_ symbols around a section with a C identifier for its
// name. Weak references let the program link when no file adds to the section; the symbols are
// then null, which is why the loops below test the pointer before comparing it with the end.
extern "C" const PendingClassBuilder __start_qz_pending_classes[] __attribute__((weak));
extern "C" const PendingClassBuilder __stop_qz_pending_classes[] __attribute__((weak));
extern "C" const PendingEntryPoint __start_qz_pending_services[] __attribute__((weak));
extern "C" const PendingEntryPoint __stop_qz_pending_services[] __attribute__((weak));

namespace {

// Splits at white space, so in the lists below each literal that is followed by another has to end
// with a space. Without it, the last name of one line and the first of the next would become one
// word.
std::vector<std::string> Words(const char* text)
{
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// A callback for IterateIntrinsicClasses; names is the vector to fill. It returns true for each
// class so that the walk goes on to the end.
bool CollectName(ObjectDefinition* definition, void* names)
{
    static_cast<std::vector<std::string>*>(names)->push_back(definition->className.CString());
    return true;
}

std::vector<std::string> RegisteredNames()
{
    std::vector<std::string> names;
    IterateIntrinsicClasses(CollectName, &names);
    return names;
}

// The names registered after `before`, in registration order.
std::vector<std::string> NewNames(const std::vector<std::string>& before)
{
    // The set only answers whether a name is old; the order comes from the second walk. With A
    // before and A, B, C now, the result is B, C. A new name registered twice would appear twice
    // and fail the comparison.
    const std::set<std::string> old(before.begin(), before.end());
    std::vector<std::string> added;
    for (const std::string& name : RegisteredNames()) {
        if (!old.count(name)) added.push_back(name);
    }
    return added;
}

// The class names, step by step, with each registration function's group.
const char kApplicationSteps[] =
    "NetworkInterface _QuicktimeInstallStatus _SystemClass Readable Writeable ConsoleApplication "
    "StandardInputStream StandardOutputStream ServiceApplication RegistryItem Thread Semaphore CriticalSection "
    "CollectionElement Collection Date "
    "Database DatabaseCursor DatabaseCursorField RecordSet DatabaseField DatabaseRecord ScrollableCursor "
    "ZEFADatabaseOldFormat "
    "StringProvider BooleanProvider StringInterface ListInterface DataAvailableProvider dataNotifier "
    "dataNotificationReceiver listSelectionNotifier listSelectionNotificationReceiver listDataProvider "
    "listDataNotifier listDataNotificationReceiver tupleInterface actionSource actionNotificationReceiver "
    "bindingInterface enablingBinder actionBinder stringBinder listBinder bindingPartInterface "
    "MemoryBlock Variant Dictionary VirtualVolume TextInputStream TextOutputStream BinaryStream ResourceFork "
    "Random EndOfLine _Keyboard FolderItem TextEncoding TextConverter _Encodings Runtime ObjectCursor "
    "StyledText StyleRun Paragraph Range "
    "RuntimeException NilObjectException NoOpenTransportException RegistryAccessErrorException "
    "ServiceNotAvailableException IllegalCastException InvalidParentException stackOverflowException "
    "typeMismatchException OutOfBoundsException OutOfMemoryException KeyNotFoundException EndException "
    "UnsupportedFormatException KeyChainException OLEException "
    "Object2D RectShape RoundRectShape OvalShape ArcShape PixmapShape StringShape CurveShape Group2D FigureShape "
    "QuitMenuItem PrefsMenuItem AppleMenuItem Clipboard FolderItemDialog OpenDialog SaveAsDialog "
    "SelectFolderDialog MDIWindow _MenuBarInstaller MenuBar MenuItem MessageDialogButton _ActionButton "
    "_CancelButton _AlternateActionButton MessageDialog KeyChain KeyChainItem OLEObject OLEParameter "
    "AppleEvent AppleEventRecord AppleEventDescList AppleEventObjectSpecifier AppleEventTemplate "
    "AppleEventTarget DockItem DragItem Screen Application";

// What CreateControlClasses adds after the classes above. The order is part of the expectation,
// and the late-use test further down also runs through both lists from the end.
const char kControlSteps[] =
    "SocketCore TCPSocket UDPSocket Datagram ServerSocket Socket IPCSocket Object Timer Serial SerialPort "
    "DatabaseQuery RGBSurface Picture Graphics Control RectControl listSelectionProvider ListColumn Listbox "
    "OldListbox Sys$ListboxAction listColumnValueProvider Canvas StaticText ContextualMenu ScrollBar Slider "
    "Window GroupBox Line Oval RoundRectangle Rectangle EditField PagePanel OLEContainer sys$popupRowTag "
    "ProgressBar _PaneChild PrinterSetup MoviePlayer MoviePlayerAction PushButton CheckBox RadioButton "
    "PopupMenu ComboBox NotePlayer Movie Sound StyledTextPrinter TabPanel MouseCursor DataControlAction "
    "DataControl";

// Instrumentation may put a short jump over data, or a branch-target
// marker, in front of a function's own code.
bool OpensStandardFrame(const unsigned char* code)
{
    // 0xEB is the x86 short jump: two bytes, then the distance in the second one. EB 04 therefore
    // moves code on by 6. This comes before the marker test because the marker may stand behind
    // the jump.
    if (code[0] == 0xEB) code += 2 + code[1];
    // The four bytes of endbr32.
    if (code[0] == 0xF3 && code[1] == 0x0F && code[2] == 0x1E && code[3] == 0xFB) code += 4;
    // 0x55 pushes ebp, and 89 E5 and 8B EC are the two encodings of mov ebp, esp, so either form
    // of the usual prologue is accepted.
    return code[0] == 0x55 && ((code[1] == 0x89 && code[2] == 0xE5) || (code[1] == 0x8B && code[2] == 0xEC));
}

// Start-up registers once per process: a process of its own.
TEST(ClassRegistrationDeathTest, StartUpRegistersEveryClassInItsFixedOrder)
{
    RunInFreshProcess([] {
        // Taken before any registration, so that the frame check below covers only the rows added
        // by start-up.
        const long rowsBefore = GetRelocEntryTableSize();
        std::vector<std::string> before = RegisteredNames();
        // Objects may not be created until CreateApplicationClass has run, which switches the flag
        // on.
        EXPECT_EQ(gOKtoCreateObjects, 0);
        CreateApplicationClass();
        EXPECT_EQ(gOKtoCreateObjects, 1);
        EXPECT_EQ(NewNames(before), Words(kApplicationSteps));

        // A new snapshot, so that the next comparison sees only what the control step adds.
        before = RegisteredNames();
        CreateControlClasses();
        EXPECT_EQ(NewNames(before), Words(kControlSteps));

        const long rowsAfterClasses = GetRelocEntryTableSize();
        CreateIntrinsicFunctions();
        const long rowsAfterFunctions = GetRelocEntryTableSize();

        // Every row the classes and the global functions bound opens a standard
        // frame, like the static rows: an exception raised below one walks
        // through it.
        EXPECT_GT(rowsAfterClasses, rowsBefore);
        EXPECT_GT(rowsAfterFunctions, rowsAfterClasses);
        // Covers both groups in one pass: the rows of the classes up to rowsAfterClasses, then
        // those of the global functions.
        for (long i = rowsBefore; i < rowsAfterFunctions; ++i) {
            const RelocEntry* row = GetRelocEntry(i);
            EXPECT_TRUE(OpensStandardFrame((const unsigned char*)row->code)) << row->name;
        }
        EXPECT_EQ(getIntrinsicClass(string("Bitwise")), nullptr) << "a module is not a class";
    });
}

// The names of every pending.cpp line that begins with one of `macros`.
std::vector<std::string> PendingLinesInSources(std::initializer_list<const char*> macros)
{
    std::vector<std::string> names;
    const std::string root = QZ_SOURCE_DIR;
    // If the folder can't be opened the result stays empty, and the callers' size comparison then
    // fails wherever the program has pending entries.
    if (DIR* common = opendir((root + "/Common").c_str())) {
        while (dirent* entry = readdir(common)) {
            if (entry->d_name[0] == '.') continue;
            // A folder without a pending.cpp gives a stream that failed to open, and the loop
            // below ends at once.
            std::ifstream file(root + "/Common/" + entry->d_name + "/pending.cpp");
            for (std::string line; std::getline(file, line);) {
                for (const char* macro : macros) {
                    const std::string prefix = macro;
                    // The macro has to start in the first column. The opening bracket belongs to
                    // the prefix, which keeps QZ_PENDING_CLASS( from matching a
                    // QZ_PENDING_CLASSES( line.
                    if (line.compare(0, prefix.size(), prefix) != 0) continue;
                    // The name is the first macro argument: a line QZ_PENDING_CLASS(Foo, "Foo")
                    // gives Foo. It ends at the closing bracket when there is no second argument.
                    const size_t end = line.find_first_of(",)", prefix.size());
                    names.push_back(line.substr(prefix.size(), end - prefix.size()));
                }
            }
        }
        closedir(common);
    }
    return names;
}

// Checks the builders gathered in the linked program, then compares them with the macro lines in
// the sources, so that neither side can have an entry the other lacks.
TEST(ClassRegistrationTest, PendingBuildersDescribeTheirClassByNameOnly)
{
    std::set<std::string> functions;
    for (const PendingClassBuilder* b = __start_qz_pending_classes; b && b < __stop_qz_pending_classes; ++b) {
        // insert reports false for a name already in the set, which is how a function listed twice
        // shows up.
        EXPECT_TRUE(functions.insert(b->function).second) << "twice: " << b->function;
        for (unsigned long i = 0; i < b->classCount; ++i) {
            ObjectDefinition* d = PendingClassDefinition(b->classNames[i]);
            // Asking again must return the same pointer, since other descriptions may refer to the
            // class by it.
            EXPECT_EQ(d, PendingClassDefinition(b->classNames[i])) << "one description per name";
            EXPECT_EQ(d->className, string(b->classNames[i]));
            EXPECT_EQ(d->super, nullptr);
            EXPECT_EQ(d->GetPropertyListHead(), nullptr);
            EXPECT_EQ(d->methods, nullptr);
            EXPECT_EQ(d->hooks, nullptr);
            EXPECT_EQ(d->interfaces, nullptr);
            EXPECT_EQ(d->constructor, nullptr);
            EXPECT_EQ(d->destructor, nullptr);
        }
    }
    const std::vector<std::string> lines =
        PendingLinesInSources({"QZ_PENDING_CLASS(", "QZ_PENDING_CLASSES(", "QZ_PENDING_MODULE("});
    EXPECT_EQ(lines.size(), functions.size());
    for (const std::string& name : lines) EXPECT_EQ(functions.count(name), 1u) << name;
}

TEST(ClassRegistrationTest, PendingServicesReportTheirNameAndReturnZero)
{
    std::set<std::string> names;
    for (const PendingEntryPoint* p = __start_qz_pending_services; p && p < __stop_qz_pending_services; ++p) {
        names.insert(p->name);
        AlertRecorder alerts;
        // Called without arguments and with a 64-bit result, so the check covers all eight bytes
        // and not just the low half.
        EXPECT_EQ(((unsigned long long (*)())p->function)(), 0u);
        const std::string message = std::string("Function '") + p->name + "' is not available";
        EXPECT_TRUE(alerts.firedOnce("../Common/pending", 0, "0", message.c_str())) << p->name;
    }
    const std::vector<std::string> lines = PendingLinesInSources({"QZ_PENDING_SERVICE("});
    EXPECT_EQ(lines.size(), names.size());
    for (const std::string& name : lines) EXPECT_EQ(names.count(name), 1u) << name;
}

// The descriptions made so far (built, or named before they were built).
std::map<std::string, ObjectDefinition*> Descriptions()
{
    // Keyed by name with the description's address as value. Comparing two of these maps therefore
    // shows both new descriptions and ones that were replaced by another object.
    std::map<std::string, ObjectDefinition*> made;
    for (ObjectDefinition* d = GetObjectDefinitionListHead(); d; d = d->nextDefinition)
        made[d->className.CString()] = d;
    return made;
}

// The same three steps in the same order as the first test checks. It looks nothing up afterwards,
// so the caller decides which class is used first.
void RegisterTheFramework()
{
    CreateApplicationClass();
    CreateControlClasses();
    CreateIntrinsicFunctions();
}

// Start-up registers every class and every global function, and builds
// none: an application builds what it uses.
TEST(ClassRegistrationDeathTest, StartUpBuildsNoClassUntilOneIsUsed)
{
    RunInFreshProcess([] {
        // Some descriptions may exist before registration, so the checks compare with this
        // snapshot instead of expecting an empty list.
        const auto before = Descriptions();
        RegisterTheFramework();
        EXPECT_EQ(Descriptions(), before);

        // A global function's row comes without any class.
        const RelocEntry* print = resolveRelocEntry(string("RuntimeConsolePrint"));
        ASSERT_NE(print, nullptr);
        EXPECT_EQ(print->code, (void*)&RuntimeConsolePrint);
        // Entry names are found without regard to case: both spellings give the same index.
        EXPECT_EQ(FindImportEntryPoint("RuntimeConsoleInput"), FindImportEntryPoint("runtimeconsoleinput"));
        EXPECT_EQ(Descriptions(), before);

        // A console application builds its class; FolderItem, the type of
        // its ExecutableFile, is only named, and the classes FolderItem's
        // members name are not made at all.
        ASSERT_NE(RuntimeLookupClass(string("ConsoleApplication").GetStringStorage()), nullptr);
        auto made = Descriptions();
        // Leaves only the descriptions that the ConsoleApplication lookup brought about. The size
        // check below then proves that there are just two.
        for (const auto& d : before) made.erase(d.first);
        ASSERT_EQ(made.count("ConsoleApplication"), 1u);
        ASSERT_EQ(made.count("FolderItem"), 1u);
        // A builder still set marks a description that has its name but not its members. Building
        // clears it, as the check after the conversion shows.
        EXPECT_NE(made["FolderItem"]->builder, nullptr) << "named, not built";
        EXPECT_EQ(made["FolderItem"]->methods, nullptr);
        EXPECT_EQ(made.size(), 2u);

        // Converted, it is built: the class has all its members.
        RuntimeClass* folderItem = LookupObjectDefinition(made["FolderItem"]);
        ASSERT_NE(folderItem, nullptr);
        EXPECT_EQ(made["FolderItem"]->builder, nullptr);
        // The description is filled in where it stands, not replaced, so a pointer taken while the
        // class was only named stays good.
        EXPECT_EQ(made["FolderItem"], FolderItemClass());
        // Lower bounds instead of exact counts: enough to show that the members arrived, without
        // failing when one is added.
        EXPECT_GT(folderItem->propertyCount, 20);
        EXPECT_GT(folderItem->staticMethodCount, 30);
        EXPECT_EQ(RuntimeLookupClass(string("FolderItem").GetStringStorage()), folderItem);
    });
}

// Where every class and every row ends up, whatever order classes were
// first used in: each class's description and run-time class, and the
// function of every entry name (functions as distances from one, which
// stay put in every process of this program).
std::string Fingerprint()
{
    std::string out;
    char line[512];
    // Measuring each function from this one cancels out the address the program was loaded at. A
    // null function is written as 0.
    const char* origin = (const char*)&RuntimeLookupClass;
    auto at = [origin](const void* function) { return function ? (long)((const char*)function - origin) : 0L; };
    struct Collected {
        std::vector<ObjectDefinition*> classes;
    } collected;
    IterateIntrinsicClasses(
        [](ObjectDefinition* d, void* into) {
            static_cast<Collected*>(into)->classes.push_back(d);
            return true;
        },
        &collected);
    // The classes are gathered first because the loop body converts them. They come in
    // registration order, so the text does not depend on which class was used first.
    for (ObjectDefinition* d : collected.classes) {
        snprintf(line, sizeof line, "class %s super %s size %ld interface %d hooks %ld %ld\n", d->className.CString(),
                 d->super ? d->super->className.CString() : "-", (long)d->objectSize, (int)d->isInterface,
                 at((void*)d->constructor), at((void*)d->destructor));
        out += line;
        // Properties, methods, events, implementations and interfaces are written in list order,
        // so a member that is bound twice, left out or moved changes the text.
        for (InstanceVariable* p = d->GetPropertyListHead(); p; p = p->Next()) {
            snprintf(line, sizeof line, " property %s %ld %ld %ld\n", p->BuildLinkName().CString(), (long)p->parameter,
                     at(p->getter), at(p->setter));
            out += line;
        }
        for (ObjectMethod* m = d->methods; m; m = m->Next()) {
            // The strings are temporaries that live until the end of the full expression, so their
            // CString pointers are good for the whole snprintf call. Both implementations are
            // written, since either one may be bound.
            snprintf(line, sizeof line, " method %s (%s) %s %ld %ld\n", m->BuildLinkName(d).CString(),
                     m->ParameterText().CString(), m->ReturnText().CString(),
                     at(m->record.implementations[0].function), at(m->record.implementations[1].function));
            out += line;
        }
        for (ObjectHook* h = d->hooks; h; h = h->Next()) out += " event " + std::string(h->name.CString()) + "\n";
        // hooks lists the events a class declares, hookInstances the functions it supplies for
        // events, so each gets its own kind of line.
        for (ObjectHookInstance* h = d->hookInstances; h; h = h->next) {
            snprintf(line, sizeof line, " implements %s %ld\n", h->name.CString(), at(h->function));
            out += line;
        }
        for (ObjectDefinitionInterface* i = d->interfaces; i; i = i->next)
            out += " interface " + std::string(i->interface->className.CString()) + "\n";
        // Interfaces and descriptions without an object size are not converted to a run-time
        // class; the late-use test skips them by the same rule.
        if (d->isInterface || d->objectSize == 0) continue;
        const RuntimeClass* cls = LookupObjectDefinition(d);
        snprintf(line, sizeof line, " class record %d events %d statics %d properties %d interfaces\n",
                 cls->eventCount, cls->staticMethodCount, cls->propertyCount, cls->interfaceCount);
        out += line;
    }
    // Rows are added as classes are bound, so their positions depend on the order of use. The map
    // sorts them by name, which makes the two processes comparable. The static rows are left out,
    // and so are rows without a name.
    std::map<std::string, long> rows;
    for (long i = kStaticRelocEntryCount; i < GetRelocEntryTableSize(); ++i) {
        const RelocEntry* row = GetRelocEntry(i);
        if (row->name) rows[row->name] = at(row->code);
    }
    for (const auto& row : rows) {
        snprintf(line, sizeof line, "row %s %ld\n", row.first.c_str(), row.second);
        out += line;
    }
    return out;
}

std::string FingerprintFile()
{
    // Both processes are children of this test's process.
    return testing::TempDir() + "qz_framework_fingerprint_" + std::to_string((long)getppid());
}

// A class first used late, after others, through its name or a member's
// entry name, ends up with everything it would have had if every class had
// been built and bound at start-up in registration order.
TEST(ClassRegistrationDeathTest, AClassFirstUsedLateHasEverythingItWouldHaveHadAtStartUp)
{
    // Everything in registration order: the table read first.
    RunInFreshProcess([] {
        RegisterTheFramework();
        // Makes sure that the class and function rows are really there, so that the comparison
        // can't pass on two nearly empty texts.
        ASSERT_GT(GetRelocEntryTableSize(), kStaticRelocEntryCount + 1000);
        FILE* file = fopen(FingerprintFile().c_str(), "w");
        ASSERT_NE(file, nullptr);
        const std::string fingerprint = Fingerprint();
        fputs(fingerprint.c_str(), file);
        fclose(file);
    });
    // Classes first used in the opposite order, by name and by entry names
    // of their members, before anything reads the table.
    RunInFreshProcess([] {
        RegisterTheFramework();
        std::vector<std::string> names = Words(kApplicationSteps);
        for (const std::string& name : Words(kControlSteps)) names.push_back(name);
        // From the back: DataControl is used first and NetworkInterface last. A class is thus
        // often reached before the ones registered ahead of it.
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            // The entry name is asked for before the loop looks up Thread by its class name, so
            // the lookup of a row has to be enough to get that builder run.
            if (*name == "Thread") {
                // A class whose builder adds rows of its own.
                EXPECT_NE(resolveRelocEntry(string("DebuggerThreadCount")), nullptr);
            }
            ObjectDefinition* d = getIntrinsicClass(string(name->c_str()));
            ASSERT_NE(d, nullptr) << *name;
            if (!d->isInterface && d->objectSize) EXPECT_NE(LookupObjectDefinition(d), nullptr) << *name;
        }
        // An index at or above the static count shows that the row was added at run time.
        EXPECT_GE(FindImportEntryPoint("fileNameGetter"), kStaticRelocEntryCount);
        EXPECT_NE(resolveRelocEntry(string("DataControlEncodingSetter")), nullptr);
        std::string expected;
        FILE* file = fopen(FingerprintFile().c_str(), "r");
        ASSERT_NE(file, nullptr);
        char buffer[4096];
        // Appends exactly the n bytes read, as the buffer has no terminating zero, and stops when
        // fread returns 0.
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) expected.append(buffer, n);
        fclose(file);
        const std::string fingerprint = Fingerprint();
        EXPECT_EQ(fingerprint.size(), expected.size());
        // EXPECT_EQ on the texts would print both in full when they differ. The sizes and the
        // single line reported below are enough to find the place.
        EXPECT_TRUE(fingerprint == expected);
        if (fingerprint != expected) {
            // The first line that differs.
            size_t at = 0;
            while (at < fingerprint.size() && at < expected.size() && fingerprint[at] == expected[at]) ++at;
            // Goes back from the first difference to the character after the preceding newline, or
            // to 0 on the first line. The position is worked out in expected but serves both
            // texts, since they agree up to that point.
            const size_t start = expected.rfind('\n', at) == std::string::npos ? 0 : expected.rfind('\n', at) + 1;
            ADD_FAILURE() << "expected: " << expected.substr(start, 200) << "\nfound: " << fingerprint.substr(start, 200);
        }
    });
    remove(FingerprintFile().c_str());
}

}  // namespace
