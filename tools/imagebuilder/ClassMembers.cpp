// classmembers: how an image written in C reaches the members of framework
// classes. It registers the framework's classes as start-up does and prints,
// for each class named on the command line and its superclasses, every
// property (its accessors' entry names and parameter word), method (its
// entry names) and event (its index in the class's event table), each with
// a C declaration written from the class's own tables: the object first,
// an accessor's parameter word second, the value or the parameters after
// them, and the image headers' types (qzobjects.h) for the language's.
// Without a class name it lists the classes; with --declarations it prints
// only the declarations of the classes' entry points, each once. With
// --plugin LIBRARY it loads the plug-in library as an application that
// carries it does, and lists the classes it registers too: their members
// that the plug-in implements itself are not entry points but functions
// RuntimeLookupPluginEntrypoint finds by name, listed with that name and
// the type of a pointer to them.
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeObject.h"
#include "Common/plugins/LoadedClass.h"
#include "Common/plugins/PluginClassBuilding.h"
#include "Common/plugins/PluginEntryTable.h"
#include "Common/plugins/PluginLoading.h"
#include "Universal/ByteStrings.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::string Text(const string& text)
{
    return std::string(text.CString(), (size_t)text.Length());
}

// The image's C type of a value of a language type, named by the type's
// source name: Booleans travel as whole words (0 or 1), Strings as string
// records, objects and arrays as references.
std::string CTypeOfName(std::string name)
{
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.size() > 2 && name.compare(name.size() - 2, 2, "()") == 0) return "void*";
    const struct {
        const char* name;
        const char* type;
    } builtins[] = {
        {"String", "void*"}, {"Integer", "int"},   {"Boolean", "int"},   {"Color", "int"},
        {"Single", "float"}, {"Double", "double"}, {"Short", "short"},   {"OSType", "int"},
        {"Ptr", "void*"},    {"CString", "void*"}, {"PString", "void*"}, {"WindowPtr", "void*"},
    };
    for (const auto& builtin : builtins) {
        if (ustrcmpi(name.c_str(), (long)name.size(), builtin.name, (long)strlen(builtin.name)) == 0)
            return builtin.type;
    }
    return "RuntimeObject*";
}

std::string CTypeOf(const PropertyType* type)
{
    if (!type) return "void*";
    if (type->kind == kArrayTypeKind) return "void*";
    if (type->kind == kClassTypeKind || type->kind == kNamedTypeKind) return "RuntimeObject*";
    return CTypeOfName(Text(type->GetName()));
}

// "void* name(RuntimeObject* object, int word)" from a result type and the
// parameters after the object.
struct CParameter {
    std::string type;
    std::string name;
};

std::string Declaration(const std::string& result, const std::string& name, const std::vector<CParameter>& after)
{
    std::string out = result + " " + name + "(RuntimeObject* object";
    for (const CParameter& p : after) out += ", " + p.type + " " + p.name;
    return out + ")";
}

// The name of the entry point whose function this is (a generic field
// accessor a plug-in's property uses), or null.
const char* EntryNameOf(void* function)
{
    for (long i = 0; function && i < GetRelocEntryTableSize(); ++i) {
        const RelocEntry* row = GetRelocEntry(i);
        if (row && row->code == function && row->name) return row->name;
    }
    return nullptr;
}

// An event's parameters from its declaration text ("X As Integer, ByRef
// result As Integer"): a ByRef parameter is the address of its value.
std::vector<CParameter> EventParameters(const std::string& text)
{
    std::vector<CParameter> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> words;
        for (size_t at = 0; at < part.size();) {
            while (at < part.size() && part[at] == ' ') ++at;
            size_t stop = at;
            while (stop < part.size() && part[stop] != ' ') ++stop;
            if (stop > at) words.push_back(part.substr(at, stop - at));
            at = stop;
        }
        if (words.empty()) continue;
        bool byRef = false;
        if (ustrcmpi(words[0].c_str(), (long)words[0].size(), "ByRef", 5) == 0) {
            byRef = true;
            words.erase(words.begin());
        }
        if (words.empty()) continue;
        std::string name = words[0];
        std::string typeName = words.size() >= 3 ? words[2] : "";
        if (name.size() > 2 && name.compare(name.size() - 2, 2, "()") == 0) {
            name.resize(name.size() - 2);
            typeName += "()";
        }
        std::string type = CTypeOfName(typeName);
        if (byRef) type += "*";
        out.push_back({type, name});
    }
    return out;
}

struct Listing {
    bool declarationsOnly = false;
    std::set<std::string> declared;
    std::string out;

    void Line(const std::string& text) { out += text + "\n"; }
    // A function of a plug-in, found by its name: the name to look up and
    // the type of a pointer to it (a comment among the declarations).
    void PluginFunction(const string& lookupName, const std::string& result, const std::vector<CParameter>& after)
    {
        const std::string found = "RuntimeLookupPluginEntrypoint(\"" + Text(lookupName) +
                                  "\") gives " + Declaration(result, "(*)", after);
        if (!declarationsOnly)
            Line("    " + found);
        else if (declared.insert(Text(lookupName)).second)
            Line("/* " + found + " */");
    }
    // A declaration of an entry point, or a note where there is none.
    void EntryPoint(const char* entryName, const std::string& result, const std::vector<CParameter>& after)
    {
        if (!entryName || !*entryName) {
            if (!declarationsOnly) Line("    (no entry point: compiled code cannot call it by name)");
            return;
        }
        const std::string declaration = Declaration(result, entryName, after) + ";";
        if (declarationsOnly) {
            if (declared.insert(entryName).second) Line(declaration);
        } else {
            Line("    " + declaration);
        }
    }
};

// An accessor of a property: an entry point, or, for a plug-in's property,
// the plug-in's own function (found by name) or the generic field accessor
// the runtime gave it.
void ListAccessor(const InstanceVariable* p, bool setter, Listing& listing)
{
    const std::string type = CTypeOf(p->type);
    const std::vector<CParameter> after =
        setter ? std::vector<CParameter>{{"int", "word"}, {type, "value"}} : std::vector<CParameter>{{"int", "word"}};
    const std::string result = setter ? "void" : type;
    void* function = setter ? p->setter : p->getter;
    const PluginPropertyOrigin* origin =
        p->storageKind == kPluginStorageKind ? static_cast<const PluginPropertyOrigin*>(p->pluginRecord) : nullptr;
    if (!origin || !origin->record) {
        listing.EntryPoint(setter ? p->setterName : p->getterName, result, after);
    } else if ((setter ? origin->record->setter : origin->record->getter) == kZEFAnoImplementation) {
        listing.EntryPoint(EntryNameOf(function), result, after);
    } else {
        listing.PluginFunction(PluginAccessorEntryName(origin->className, origin->record->name, setter), result,
                               after);
    }
}

void ListProperties(const ObjectDefinition* definition, Listing& listing)
{
    const InstanceVariable* first = definition->GetPropertyListHead();
    if (!first) return;
    if (!listing.declarationsOnly)
        listing.Line("  Properties: getter(object, word) gives the value; setter(object, word, value) sets it");
    for (const InstanceVariable* p = first; p; p = p->Next()) {
        if (!listing.declarationsOnly)
            listing.Line("  " + Text(p->name) + " As " + Text(p->type ? p->type->GetName() : string()) +
                         ", word " + std::to_string(p->parameter) + (p->setter ? "" : ", read-only"));
        if (p->getter) ListAccessor(p, false, listing);
        if (p->setter) ListAccessor(p, true, listing);
    }
}

void ListMethods(const ObjectDefinition* definition, Listing& listing)
{
    if (!definition->methods) return;
    if (!listing.declarationsOnly) listing.Line("  Methods: the object first, then the parameters");
    for (const ObjectMethod* m = definition->methods; m; m = m->Next()) {
        const PropertyMethod& record = m->record;
        std::vector<CParameter> parameters;
        for (int32_t i = 0; record.parameters && i < record.parameterCount; ++i) {
            const ObjectParameterTemplate& parameter = record.parameters[i];
            std::string type = CTypeOf(parameter.parameterType);
            if (parameter.byRef) type += "*";
            parameters.push_back({type, parameter.name ? parameter.name : "value"});
        }
        const std::string returns = Text(m->ReturnText());
        // A plug-in's method is its own function, found by the name of its
        // declaration.
        const bool plugin = !m->declarationText.IsEmpty();
        const char* declaration = m->declarationText.CString();
        if (!listing.declarationsOnly)
            listing.Line("  " + Text(m->name) + "(" + Text(m->ParameterText()) + ")" +
                         (returns.empty() ? "" : " As " + returns));
        const std::string result = record.returnType ? CTypeOf(record.returnType) : "void";
        if (plugin)
            listing.PluginFunction(PluginMethodEntryName(definition->className, declaration, false), result,
                                   parameters);
        else
            listing.EntryPoint(record.implementations[0].entryName, result, parameters);
        // The function an assignment to the method calls: its parameters,
        // then the value assigned.
        void* assign = record.implementations[1].function;
        if (assign && assign != kZEFAnoImplementation) {
            if (!listing.declarationsOnly)
                listing.Line("  " + Text(m->name) + "(" + Text(m->ParameterText()) + ") = value");
            std::vector<CParameter> assigned = parameters;
            assigned.push_back({record.returnType ? CTypeOf(record.returnType) : "int", "value"});
            if (plugin)
                listing.PluginFunction(PluginMethodEntryName(definition->className, declaration, true), "void",
                                       assigned);
            else
                listing.EntryPoint(record.implementations[1].entryName, "void", assigned);
        }
    }
}

void ListEvents(const ObjectDefinition* definition, Listing& listing)
{
    if (!definition->hooks || listing.declarationsOnly) return;
    listing.Line("  Events: the handler at eventTable[index] takes the object first, then the parameters");
    for (const ObjectHook* hook = definition->hooks; hook; hook = hook->Next()) {
        const std::string parameters = Text(hook->parameterText);
        const std::string returns = Text(hook->returnTypeName);
        listing.Line("  [" + std::to_string(hook->eventIndex) + "] " + Text(hook->name) + "(" + parameters + ")" +
                     (returns.empty() ? "" : " As " + returns));
        listing.Line("    " + Declaration(returns.empty() ? "void" : CTypeOfName(returns), Text(hook->name),
                                          EventParameters(parameters)) +
                     ";");
    }
}

// A class a loaded plug-in registered (a class or a control), or null.
ObjectDefinition* PluginClassNamed(const string& name)
{
    ObjectDefinition* definition = FindLoadedClassDefinition(name);
    return definition ? definition : FindLoadedControlDefinition(name);
}

bool ListClass(const char* name, Listing& listing, bool pluginsLoaded)
{
    ObjectDefinition* definition = getIntrinsicClass(string(name));
    const bool plugin = !definition && (definition = PluginClassNamed(string(name))) != nullptr;
    RuntimeClass* cls = definition ? LookupObjectDefinition(definition) : nullptr;
    if (!definition || !cls) {
        if (pluginsLoaded)
            fprintf(stderr, "classmembers: neither the framework nor the plug-ins have a class named \"%s\"\n",
                    name);
        else
            fprintf(stderr,
                    "classmembers: no framework class is named \"%s\" (a plug-in's classes are listed with "
                    "--plugin LIBRARY)\n",
                    name);
        return false;
    }
    if (!listing.declarationsOnly) {
        listing.Line(Text(definition->className) + ": " + (plugin ? "a plug-in's class, " : "") +
                     (definition->super ? "a subclass of " + Text(definition->super->className) : "a root class") +
                     "; an instance is " + std::to_string(cls->instanceSize) + " bytes; " +
                     std::to_string(cls->eventCount) + " events");
    }
    for (ObjectDefinition* d = definition; d; d = d->super ? BuiltDescription(d->super) : nullptr) {
        if (!listing.declarationsOnly && d != definition) listing.Line("From " + Text(d->className) + ":");
        ListProperties(d, listing);
        ListMethods(d, listing);
        ListEvents(d, listing);
    }
    if (!listing.declarationsOnly) listing.Line("");
    return true;
}

bool PrintClassName(ObjectDefinition* definition, void*)
{
    if (definition) printf("%s\n", definition->className.CString());
    return true;
}

// The classes and controls the plug-ins registered, in the order they did.
void PrintPluginClassNames()
{
    std::vector<std::string> names;
    for (LoadedClass* loaded = gLoadedClasses; loaded; loaded = loaded->next)
        names.insert(names.begin(), Text(loaded->definition.className));
    for (LoadedControl* control = gLoadedControls; control; control = control->next)
        names.insert(names.begin(), Text(control->definition.className));
    for (const std::string& name : names) printf("%s\n", name.c_str());
}

// Loads the plug-in libraries and builds their classes. What a plug-in
// prints while it registers goes to the standard error, so that the
// standard output holds the listing alone.
bool LoadPluginLibraries(const std::vector<const char*>& libraries)
{
    fflush(stdout);
    const int out = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    bool loaded = true;
    for (const char* library : libraries) {
        string error;
        if (LoadPluginFile(string(library), error)) continue;
        fprintf(stderr, "classmembers: cannot load the plug-in %s: %s\n", library, error.CString());
        loaded = false;
        break;
    }
    if (loaded) BuildPendingPluginClasses(nullptr);
    fflush(stdout);
    dup2(out, STDOUT_FILENO);
    close(out);
    return loaded;
}

}  // namespace

int main(int argc, char** argv)
{
    Listing listing;
    std::vector<const char*> names;
    std::vector<const char*> plugins;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--declarations") == 0) {
            listing.declarationsOnly = true;
        } else if (strcmp(argv[i], "--plugin") == 0 && i + 1 < argc) {
            plugins.push_back(argv[++i]);
        } else if (argv[i][0] == '-') {
            const bool asked = strcmp(argv[i], "--help") == 0;
            fputs("usage: classmembers [--declarations] [--plugin LIBRARY]... [CLASS ...]\n"
                  "Prints the properties, methods and events of each framework class named, and of its\n"
                  "superclasses, with the entry points an image calls and their C declarations;\n"
                  "with --declarations, only the declarations, each once. Without a class, the\n"
                  "names of the framework's classes.\n"
                  "--plugin loads a plug-in library as an application that carries it does: a class it\n"
                  "registers is listed like a framework class, its own functions with the name\n"
                  "RuntimeLookupPluginEntrypoint finds them by. Without a class, the names of the\n"
                  "classes the plug-ins register.\n",
                  asked ? stdout : stderr);
            return asked ? 0 : 2;
        } else {
            names.push_back(argv[i]);
        }
    }
    CreateApplicationClass();
    CreateControlClasses();
    if (!plugins.empty() && !LoadPluginLibraries(plugins)) return 2;
    if (names.empty()) {
        if (plugins.empty())
            IterateIntrinsicClasses(PrintClassName, nullptr);
        else
            PrintPluginClassNames();
        return 0;
    }
    bool found = true;
    for (const char* name : names) found = ListClass(name, listing, !plugins.empty()) && found;
    fputs(listing.out.c_str(), stdout);
    return found ? 0 : 1;
}
