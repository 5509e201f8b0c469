// classmembers: how an image written in C reaches the members of framework
// classes. It registers the framework's classes as start-up does and prints,
// for each class named on the command line and its superclasses, every
// property (its accessors' entry names and parameter word), method (its
// entry names) and event (its index in the class's event table), each with
// a C declaration written from the class's own tables: the object first,
// an accessor's parameter word second, the value or the parameters after
// them, and the image headers' types (qzobjects.h) for the language's.
// Without a class name it lists the classes; with --declarations it prints
// only the declarations of the classes' entry points, each once.
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeObject.h"
#include "Universal/ByteStrings.h"

#include <stdio.h>
#include <string.h>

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

void ListProperties(const ObjectDefinition* definition, Listing& listing)
{
    const InstanceVariable* first = definition->GetPropertyListHead();
    if (!first) return;
    if (!listing.declarationsOnly)
        listing.Line("  Properties: getter(object, word) gives the value; setter(object, word, value) sets it");
    for (const InstanceVariable* p = first; p; p = p->Next()) {
        const std::string type = CTypeOf(p->type);
        if (!listing.declarationsOnly)
            listing.Line("  " + Text(p->name) + " As " + Text(p->type ? p->type->GetName() : string()) +
                         ", word " + std::to_string(p->parameter) + (p->setter ? "" : ", read-only"));
        if (p->getter) listing.EntryPoint(p->getterName, type, {{"int", "word"}});
        if (p->setter) listing.EntryPoint(p->setterName, "void", {{"int", "word"}, {type, "value"}});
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
        if (!listing.declarationsOnly)
            listing.Line("  " + Text(m->name) + "(" + Text(m->ParameterText()) + ")" +
                         (returns.empty() ? "" : " As " + returns));
        listing.EntryPoint(record.implementations[0].entryName,
                           record.returnType ? CTypeOf(record.returnType) : "void", parameters);
        // The function an assignment to the method calls: its parameters,
        // then the value assigned.
        if (record.implementations[1].function) {
            if (!listing.declarationsOnly)
                listing.Line("  " + Text(m->name) + "(" + Text(m->ParameterText()) + ") = value");
            std::vector<CParameter> assigned = parameters;
            assigned.push_back({record.returnType ? CTypeOf(record.returnType) : "int", "value"});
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

bool ListClass(const char* name, Listing& listing)
{
    ObjectDefinition* definition = getIntrinsicClass(string(name));
    RuntimeClass* cls = definition ? LookupObjectDefinition(definition) : nullptr;
    if (!definition || !cls) {
        fprintf(stderr, "classmembers: no framework class is named \"%s\"\n", name);
        return false;
    }
    if (!listing.declarationsOnly) {
        listing.Line(Text(definition->className) + ": " +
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

}  // namespace

int main(int argc, char** argv)
{
    Listing listing;
    std::vector<const char*> names;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--declarations") == 0) {
            listing.declarationsOnly = true;
        } else if (argv[i][0] == '-') {
            const bool asked = strcmp(argv[i], "--help") == 0;
            fputs("usage: classmembers [--declarations] [CLASS ...]\n"
                  "Prints the properties, methods and events of each framework class named, and of its\n"
                  "superclasses, with the entry points an image calls and their C declarations;\n"
                  "with --declarations, only the declarations, each once. Without a class, the\n"
                  "names of the framework's classes.\n",
                  asked ? stdout : stderr);
            return asked ? 0 : 2;
        } else {
            names.push_back(argv[i]);
        }
    }
    CreateApplicationClass();
    CreateControlClasses();
    if (names.empty()) {
        IterateIntrinsicClasses(PrintClassName, nullptr);
        return 0;
    }
    bool found = true;
    for (const char* name : names) found = ListClass(name, listing) && found;
    fputs(listing.out.c_str(), stdout);
    return found ? 0 : 1;
}
