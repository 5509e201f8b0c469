// classmembers, the listing of what an image written in C calls to reach a
// framework class's members: what it lists is where the runtime has it
// (event indexes, parameter words, entry points an image can bind), its
// declarations are the runtime's own as an image sees them, and they are C
// that compiles with nothing but the image headers.
#include "Common/controls/EditFieldControl.h"
#include "Common/controls/ListboxClasses.h"
#include "Common/controls/PushButtonControl.h"
#include "Common/database/DatabaseMembers.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/framework/WindowClass.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RectControl.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/Timer.h"
#include "Common/plugins/PluginClassBuilding.h"
#include "Common/plugins/PluginEntryTable.h"
#include "Common/plugins/PluginLoading.h"
#include "tools/imagebuilder/qzclasses.h"
#include "support/FreshProcess.h"
#include "support/GuidePage.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The classes an application with a window, a button, a text field, a list
// and a database uses.
const std::vector<std::string> kCommonClasses = {"Application", "Window",   "PushButton",    "CheckBox",
                                                 "EditField",   "Listbox",  "Timer",         "Database",
                                                 "RecordSet",   "DatabaseField"};

std::string Listing(const std::vector<std::string>& arguments)
{
    ScratchFolder folder;
    const ProgramResult run = RunProgram(IB_CLASSMEMBERS, "classmembers", arguments, folder.path());
    EXPECT_TRUE(run.exited && run.status == 0) << run.status << "\n" << run.err;
    return run.out;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One member as listed: the class named on the command line, its line
// ("  Text As String, word 0", "  AddRow(Text As String)", "  [13]
// TextChange()") and the declarations under it.
struct ListedMember {
    std::string className;
    std::string line;
    bool event;
    std::vector<std::string> declarations;
};

std::vector<ListedMember> Members(const std::string& listing)
{
    std::vector<ListedMember> members;
    std::string className;
    for (const std::string& line : Lines(listing)) {
        if (line.empty() || line.compare(0, 5, "From ") == 0) continue;
        if (line[0] != ' ') {
            className = line.substr(0, line.find(':'));
        } else if (line.compare(0, 4, "    ") == 0) {
            if (!members.empty() && line.back() == ';') members.back().declarations.push_back(line.substr(4));
        } else if (line.find(": ") == std::string::npos || line.compare(0, 3, "  [") == 0) {
            // Not a section's heading ("  Methods: the object first, ...").
            members.push_back({className, line, line.compare(0, 3, "  [") == 0, {}});
        }
    }
    return members;
}

// A declaration's types alone: "void* f(RuntimeObject* object, int word);"
// gives "void*(RuntimeObject*,int)" and the name "f".
std::string Shape(const std::string& declaration, std::string* name)
{
    const size_t open = declaration.find('('), close = declaration.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return "?";
    const std::string head = declaration.substr(0, open);
    const size_t space = head.rfind(' ');
    *name = head.substr(space + 1);
    std::string shape = head.substr(0, space) + "(";
    std::istringstream parameters(declaration.substr(open + 1, close - open - 1));
    bool first = true;
    for (std::string parameter; std::getline(parameters, parameter, ',');) {
        while (!parameter.empty() && parameter[0] == ' ') parameter.erase(0, 1);
        shape += (first ? "" : ",") + parameter.substr(0, parameter.rfind(' '));
        first = false;
    }
    return shape + ")";
}

// The type an image gives a value of the runtime's type T: what travels in
// the same stack word or register. A result narrower than a word is none:
// the runtime gives a Boolean as a whole word.
template <class T>
std::string ImageType(bool result)
{
    if constexpr (std::is_same_v<T, void>) return "void";
    else if constexpr (std::is_same_v<T, float>) return "float";
    else if constexpr (std::is_same_v<T, double>) return "double";
    else if constexpr (std::is_integral_v<T>) return sizeof(T) == 4 || !result ? "int" : "(not a word)";
    else if constexpr (std::is_same_v<T, stringStorage*> || std::is_same_v<T, void*>) return "void*";
    else if constexpr (std::is_same_v<T, RuntimeClass*>) return "RuntimeClass*";
    // Every other record is an object: the object header comes first.
    else if constexpr (std::is_pointer_v<T> && std::is_class_v<std::remove_pointer_t<T>>) return "RuntimeObject*";
    else return "(a type images do not have)";
}

template <class R, class... A>
std::string ShapeOf(R (*)(A...))
{
    std::string shape = ImageType<R>(true) + "(";
    const std::string parameters[] = {ImageType<A>(false)...};
    for (size_t i = 0; i < sizeof...(A); ++i) shape += (i ? "," : "") + parameters[i];
    return shape + ")";
}

// Members of every shape: accessors of each value type (String, Integer,
// Boolean, Color, Double, objects), a selector, methods with and without a
// result, methods an assignment calls, object parameters.
#define QZ_SHAPE(function) {#function, ShapeOf(&function)}
const std::map<std::string, std::string> kKnownShapes = {
    QZ_SHAPE(editTextGetter),        QZ_SHAPE(editTextSetter),        QZ_SHAPE(editMultiLineGetter),
    QZ_SHAPE(editMultiLineSetter),   QZ_SHAPE(editCharPosAtXY),       QZ_SHAPE(editScrollPositionGetter),
    QZ_SHAPE(editScrollPositionSetter), QZ_SHAPE(RuntimeListAddRow),  QZ_SHAPE(RuntimeListInsertRow),
    QZ_SHAPE(listCountGetter),       QZ_SHAPE(listGetCell),           QZ_SHAPE(listSetCell),
    QZ_SHAPE(listGetSelected),       QZ_SHAPE(listSetSelected),       QZ_SHAPE(listGetRowPicture),
    QZ_SHAPE(listSetRowPicture),     QZ_SHAPE(ctlPosGetter),          QZ_SHAPE(ctlPosSetter),
    QZ_SHAPE(windowPosSetter),       QZ_SHAPE(windowTitleSetter),     QZ_SHAPE(pushButtonTitleSetter),
    QZ_SHAPE(controlEnabledSetter),  QZ_SHAPE(ControlVisibleSetter),  QZ_SHAPE(RuntimeControlRefresh),
    QZ_SHAPE(stringGetter),          QZ_SHAPE(stringSetter),          QZ_SHAPE(intSetter),
    QZ_SHAPE(boolGetter),            QZ_SHAPE(objSetter),             QZ_SHAPE(timerPeriodSetter),
    QZ_SHAPE(databaseSQLExecute),    QZ_SHAPE(databaseSQLSelect),     QZ_SHAPE(databaseErrorGetter),
    QZ_SHAPE(cursorEOFGetter),       QZ_SHAPE(cursorGetFieldByIndex), QZ_SHAPE(cursorFieldStringValueGetter),
    QZ_SHAPE(cursorFieldDoubleValueGetter),
};

TEST(ClassMembers, DeclarationsAreTheRuntimesOwnAsAnImageSeesThem)
{
    std::map<std::string, std::string> listed;
    for (const ListedMember& member : Members(Listing(kCommonClasses))) {
        if (member.event) continue;
        for (const std::string& declaration : member.declarations) {
            std::string name;
            const std::string shape = Shape(declaration, &name);
            if (listed.count(name)) {
                EXPECT_EQ(listed[name], shape) << name << " is listed with two shapes";
            }
            listed[name] = shape;
        }
    }
    for (const auto& known : kKnownShapes) {
        ASSERT_TRUE(listed.count(known.first)) << known.first << " is not listed";
        EXPECT_EQ(known.second, listed[known.first]) << known.first;
    }
}

// The declarations of the common classes, pasted into a C file after the
// image headers, compile without a warning: none is declared twice with
// two shapes, and every type is one the headers define.
TEST(ClassMembers, DeclarationsCompileWithTheImageHeadersAlone)
{
    std::vector<std::string> arguments = {"--declarations"};
    arguments.insert(arguments.end(), kCommonClasses.begin(), kCommonClasses.end());
    const std::string declarations = Listing(arguments);
    ASSERT_NE(std::string::npos, declarations.find("void RuntimeListAddRow(RuntimeObject* object, void* Text);\n"));
    std::map<std::string, int> times;
    for (const std::string& declaration : Lines(declarations)) {
        std::string name;
        Shape(declaration, &name);
        EXPECT_EQ(1, ++times[name]) << declaration << ": each once";
    }
    ScratchFolder folder;
    {
        std::ofstream source(folder / "members.c");
        source << "#include \"qzimage.h\"\n#include \"qzobjects.h\"\n" << declarations;
    }
    const ProgramResult compiled =
        RunCommand(IB_IMAGE_CC, {"gcc", "-m32", "-std=c99", "-Wall", "-Wextra", "-Werror", "-fsyntax-only",
                                 "-I", IB_IMAGE_HEADERS, "members.c"},
                   folder.path());
    EXPECT_TRUE(compiled.exited && compiled.status == 0) << compiled.out << compiled.err;
}

// What the listing says of each class, checked against the run-time classes
// start-up builds: every event at the index listed, every property's
// accessors handed the word listed, every entry point one an image binds.
TEST(ClassMembersDeathTest, WhatItListsIsWhereTheRuntimeHasIt)
{
    const std::string listing = Listing(kCommonClasses);
    RunInFreshProcess([&listing] {
        CreateApplicationClass();
        CreateControlClasses();
        int events = 0, properties = 0, entries = 0;
        for (const ListedMember& member : Members(listing)) {
            SCOPED_TRACE(member.className + ":" + member.line);
            RuntimeClass* cls = RuntimeLookupClass(string(member.className.c_str()).GetStringStorage());
            ASSERT_NE(nullptr, cls);
            if (member.event) {
                const int index = atoi(member.line.c_str() + 3);
                const size_t start = member.line.find("] ") + 2;
                const std::string name = member.line.substr(start, member.line.find('(') - start);
                ASSERT_LT(index, cls->eventCount);
                EXPECT_EQ(name, std::string(stringStorage::CString(cls->eventTable[index].name)));
                ++events;
                continue;
            }
            const size_t word = member.line.find(", word ");
            if (word != std::string::npos) {
                const std::string name = member.line.substr(2, member.line.find(" As ") - 2);
                bool found = false;
                for (int i = 0; i < cls->propertyCount && !found; ++i) {
                    const std::string link = stringStorage::CString(cls->propertyTable[i].linkName);
                    if (link.compare(0, name.size() + 1, name + "%") != 0) continue;
                    found = true;
                    EXPECT_EQ(atoi(member.line.c_str() + word + 7), cls->propertyTable[i].parameter);
                }
                EXPECT_TRUE(found) << "no property " << name;
                ++properties;
            }
            for (const std::string& declaration : member.declarations) {
                std::string name;
                Shape(declaration, &name);
                EXPECT_NE(nullptr, resolveRelocEntry(string(name.c_str()))) << name << " is no entry point";
                ++entries;
            }
        }
        // Each class's members were there to check.
        EXPECT_GT(events, 50);
        EXPECT_GT(properties, 100);
        EXPECT_GT(entries, 300);
    });
}

// The plug-ins the listing loads: the database plug-in, and a test plug-in
// with two classes, one with a property of each kind of accessor (the
// runtime's field accessors, its own functions), a method and an event.
const char kTovikPlugin[] = IB_TOVIKDB_PLUGIN;
const char kWidgetPlugin[] = IB_PLUGIN_LIBRARY_DIR "/libqzwidget.so";

ProgramResult ListingRun(const std::vector<std::string>& arguments)
{
    ScratchFolder folder;
    return RunProgram(IB_CLASSMEMBERS, "classmembers", arguments, folder.path());
}

TEST(ClassMembers, ListsTheClassesAPlugInRegisters)
{
    EXPECT_EQ("ZEFADatabase\n", Listing({"--plugin", kTovikPlugin}));
    // What a plug-in prints while it registers stays out of the listing.
    EXPECT_EQ("Widget\nGadget\n", Listing({"--plugin", kWidgetPlugin}));

    // Without the plug-in, the class is no framework class: the message
    // says how a plug-in's classes are listed.
    const ProgramResult without = ListingRun({"ZEFADatabase"});
    EXPECT_TRUE(without.exited && without.status == 1);
    EXPECT_NE(std::string::npos, without.err.find("--plugin LIBRARY")) << without.err;
    // A file that is no library: refused with the loader's words.
    const ProgramResult notALibrary = ListingRun({"--plugin", IB_APPLICATIONS_GUIDE, "ZEFADatabase"});
    EXPECT_TRUE(notALibrary.exited && notALibrary.status == 2);
    EXPECT_NE(std::string::npos, notALibrary.err.find("cannot load the plug-in")) << notALibrary.err;
    EXPECT_EQ("", notALibrary.out);
}

// The names a listing gives to RuntimeLookupPluginEntrypoint, each with
// the pointer type it gives, and the entry points it declares (the shapes
// of event handlers left out).
struct PluginFunctions {
    std::map<std::string, std::string> lookedUp;  // name -> pointer type
    std::vector<std::string> entryPoints;
};

PluginFunctions FunctionsListed(const std::string& listing)
{
    PluginFunctions functions;
    const std::string lookup = "    RuntimeLookupPluginEntrypoint(\"", gives = "\") gives ";
    bool events = false;
    for (const std::string& line : Lines(listing)) {
        if (line.compare(0, 4, "    ") != 0 && line.find(": ") != std::string::npos)
            events = line.compare(0, 9, "  Events:") == 0;
        if (events) continue;
        if (line.compare(0, lookup.size(), lookup) == 0) {
            const size_t end = line.find(gives);
            if (end != std::string::npos)
                functions.lookedUp[line.substr(lookup.size(), end - lookup.size())] =
                    line.substr(end + gives.size());
        } else if (line.compare(0, 4, "    ") == 0 && line.back() == ';') {
            std::string name;
            Shape(line.substr(4), &name);
            functions.entryPoints.push_back(name);
        }
    }
    return functions;
}

// What the listing says of a plug-in's class is where the runtime has it
// once the plug-in is loaded: the words of its field properties are the
// offsets of their fields in an instance, every function named for
// RuntimeLookupPluginEntrypoint is found there, every accessor declared is
// an entry point, and its event is at the index listed.
TEST(ClassMembersDeathTest, APlugInsMembersAreWhereTheRuntimeHasThem)
{
    const std::string database = Listing({"--plugin", kTovikPlugin, "ZEFADatabase"});
    const std::string widget = Listing({"--plugin", kWidgetPlugin, "Widget"});
    const auto has = [](const std::string& listing, const std::string& line) {
        const std::vector<std::string> lines = Lines(listing);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_EQ(0u, database.find("ZEFADatabase: a plug-in's class, a subclass of Database;")) << database;
    EXPECT_TRUE(has(database, "  DatabaseFile As FolderItem, word " +
                                  std::to_string(QZ_ZEFADATABASE_DATABASE_FILE_FIELD)))
        << database;
    EXPECT_TRUE(has(database, "    void objSetter(RuntimeObject* object, int word, RuntimeObject* value);"))
        << database;
    EXPECT_TRUE(has(database, "From Database:")) << database;
    EXPECT_TRUE(has(widget, "  Count As Integer, word " + std::to_string(QZ_OBJECT_FIELDS))) << widget;
    EXPECT_TRUE(has(widget, "  [0] Changed(value As Integer)")) << widget;

    PluginFunctions functions = FunctionsListed(database);
    const PluginFunctions widgetFunctions = FunctionsListed(widget);
    functions.lookedUp.insert(widgetFunctions.lookedUp.begin(), widgetFunctions.lookedUp.end());
    functions.entryPoints.insert(functions.entryPoints.end(), widgetFunctions.entryPoints.begin(),
                                 widgetFunctions.entryPoints.end());
    const std::map<std::string, std::string> kShapes = {
        {"ZEFADatabase.Connect() As Boolean", "int (*)(RuntimeObject* object)"},
        {"ZEFADatabase.LastRowID(tableName as String) As Integer", "int (*)(RuntimeObject* object, void* tableName)"},
        {"ZEFADatabase.ReplaceSchemaData(newSchema As String)", "void (*)(RuntimeObject* object, void* newSchema)"},
        {"Widget.Label.Get", "void* (*)(RuntimeObject* object, int word)"},
        {"Widget.Label.Set", "void (*)(RuntimeObject* object, int word, void* value)"},
        {"Widget.Twice(x As Integer) As Integer", "int (*)(RuntimeObject* object, int x)"},
    };
    for (const auto& shape : kShapes) {
        ASSERT_TRUE(functions.lookedUp.count(shape.first)) << shape.first << " is not listed";
        EXPECT_EQ(shape.second, functions.lookedUp[shape.first]) << shape.first;
    }
    EXPECT_EQ(8u, functions.lookedUp.size()) << "five methods of the database, two accessors and a method";

    RunInFreshProcess([&functions] {
        CreateApplicationClass();
        CreateControlClasses();
        for (const char* library : {kTovikPlugin, kWidgetPlugin}) {
            string error;
            ASSERT_TRUE(LoadPluginFile(string(library), error)) << error.CString();
        }
        BuildPendingPluginClasses(nullptr);
        for (const auto& function : functions.lookedUp)
            EXPECT_NE(nullptr, RuntimeLookupPluginEntrypoint(string(function.first.c_str()).GetStringStorage()))
                << function.first;
        for (const std::string& name : functions.entryPoints)
            EXPECT_NE(nullptr, resolveRelocEntry(string(name.c_str()))) << name << " is no entry point";
        RuntimeClass* cls = RuntimeLookupClass(string("Widget").GetStringStorage());
        ASSERT_NE(nullptr, cls);
        ASSERT_LT(0, cls->eventCount);
        EXPECT_STREQ("Changed", stringStorage::CString(cls->eventTable[0].name));
    });
}

// The applications of the guide compile with the image flags, without a
// warning; every function they declare is declared as the listing gives
// it, and is an entry point of the runtime (but printf and fflush, bound
// to the C library): what the page shows is what the runtime has.
TEST(ClassMembersDeathTest, TheGuidesApplicationsDeclareWhatTheRuntimeHas)
{
    const std::string listed =
        Listing({"--declarations", "Application", "Window", "PushButton", "EditField", "Listbox", "MenuBar",
                 "Database", "DatabaseRecord", "RecordSet", "DatabaseField"});
    std::map<std::string, std::string> shapes;
    for (const std::string& declaration : Lines(listed)) {
        std::string name;
        const std::string shape = Shape(declaration, &name);
        shapes[name] = shape;
    }
    std::vector<std::string> entryPoints;
    ScratchFolder folder;
    for (const char* program : {"hello.c", "notes.c"}) {
        SCOPED_TRACE(program);
        const std::string source =
            PageCodeBlock(IB_APPLICATIONS_GUIDE, std::string("`") + program + "`, in a folder of your own");
        ASSERT_NE(std::string::npos, source.find("void ImageMain(void)"));
        {
            std::ofstream out(folder / program);
            out << source;
        }
        const ProgramResult compiled = RunCommand(
            IB_IMAGE_CC,
            {"gcc", "-m32", "-fno-pic", "-fno-omit-frame-pointer", "-O1", "-ffreestanding",
             "-fno-asynchronous-unwind-tables", "-fno-stack-protector", "-Wall", "-Wextra", "-Werror", "-I",
             IB_IMAGE_HEADERS, "-c", program, "-o", "program.o"},
            folder.path());
        EXPECT_TRUE(compiled.exited && compiled.status == 0) << compiled.out << compiled.err;
        // Declarations stand alone on their lines at the left margin.
        for (const std::string& line : Lines(source)) {
            if (line.empty() || !isalpha((unsigned char)line[0]) || line.back() != ';' ||
                line.find('(') == std::string::npos || line.find('=') != std::string::npos ||
                line.compare(0, 9, "QZ_STRING") == 0)
                continue;
            std::string name;
            const std::string shape = Shape(line.substr(0, line.size() - 1), &name);
            if (name == "printf" || name == "fflush") continue;
            if (shapes.count(name)) {
                EXPECT_EQ(shapes[name], shape) << line;
            }
            entryPoints.push_back(name);
        }
    }
    EXPECT_GT(entryPoints.size(), 40u);
    RunInFreshProcess([&entryPoints] {
        CreateApplicationClass();
        CreateControlClasses();
        CreateIntrinsicFunctions();
        for (const std::string& name : entryPoints)
            EXPECT_NE(nullptr, resolveRelocEntry(string(name.c_str()))) << name << " is no entry point";
    });
}

}  // namespace
