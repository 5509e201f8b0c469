// The declaration parser (see PluginDeclaration.h), on the declaration
// scanner.
#include "Common/plugins/PluginDeclaration.h"

#include "Common/kernel/BuiltinTypes.h"
#include "Common/plugins/DeclarationTokenizer.h"
#include "Common/plugins/LoadedClass.h"
#include "Universal/ByteStrings.h"
#include "Universal/FailedAssertion.h"

namespace {

// The built-in type a type token names, the class an identifier names, or
// null.
PropertyType* TypeOfToken(int token)
{
    switch (token) {
    case kTokenInteger:
        return &integerType;
    case kTokenBoolean:
        return &booleanType;
    case kTokenColor:
        return &colourType;
    case kTokenString:
        return &stringType;
    case kTokenDouble:
        return &doubleType;
    case kTokenSingle:
        return &singleType;
    case kTokenIdentifier:
        // The token number only says that an identifier was read; its spelling is in the scanner,
        // so this lookup has to run before the next yylex().
        return LookupPluginVisibleClass(string(yytext()));
    default:
        return nullptr;
    }
}

char* CopyOfText(const char* text)
{
    // The length leaves out the closing NUL, so one more byte is allocated and copied. Being new[]
    // memory, the copy must be released with delete[].
    const long length = ustrlen(text);
    char* copy = new char[length + 1];
    umemcpy(copy, text, length + 1);
    return copy;
}

// Owns the names and array types while a declaration is being parsed. Any early return then frees
// them through the destructor, until TakeArray passes them on.
struct ParameterTable {
    ObjectParameterTemplate records[kMaxPluginParameters];
    int32_t count;

    // The zeroing matters beyond the flags: a parameter that fails after its name is counted still
    // has a null type, which Release tests for.
    ParameterTable() : count(0) { umemzero(records, sizeof records); }
    ~ParameterTable() { Release(); }
    void Release()
    {
        for (int32_t i = 0; i < count; ++i) {
            delete[] records[i].name;
            // Only array types were made with new for this parameter. Built-in and class types are
            // shared, as is an array's element type, so none of those may be deleted here.
            if (records[i].parameterType && records[i].parameterType->kind == kArrayTypeKind)
                delete static_cast<ArrayPropertyType*>(records[i].parameterType);
        }
        count = 0;
    }
    // Hands the records over as a new array (null when there are none).
    ObjectParameterTemplate* TakeArray()
    {
        ObjectParameterTemplate* array = nullptr;
        if (count > 0) {
            array = new ObjectParameterTemplate[count];
            // The bytewise copy carries the name and type pointers over. Setting the count to 0
            // afterwards keeps the destructor from freeing what the new array now owns.
            umemcpy(array, records, (long)sizeof(ObjectParameterTemplate) * count);
        }
        count = 0;
        return array;
    }
};

// Reads parameters from the token after "(" up to ")". On success the text
// of the parameters ends at `textEnd`.
bool ParseParameters(ParameterTable& table, int token, long& textEnd, int32_t& extendsAt, int32_t& assignsAt)
{
    while (token != ')') {
        // Tested before a slot is touched: the 32nd parameter still fits, a 33rd makes the parse
        // fail.
        if (table.count == kMaxPluginParameters) return false;
        ObjectParameterTemplate& param = table.records[table.count];
        const int32_t index = table.count;
        // At most one of these words may stand before a name; a second one fails the identifier
        // test below. ByVal is accepted but leaves no mark in the record.
        if (token == kTokenByVal || token == kTokenByRef || token == kTokenExtends || token == kTokenAssigns) {
            if (token == kTokenByRef) param.byRef = 1;
            if (token == kTokenExtends) extendsAt = index;
            if (token == kTokenAssigns) assignsAt = index;
            token = yylex();
        }
        if (token != kTokenIdentifier) return false;
        param.name = CopyOfText(yytext());
        ++table.count;  // owns the name from here

        token = yylex();
        const bool isArray = token == '(';
        // The parentheses after a name must be empty, as in "values() As Integer". The type that
        // follows then becomes the element type of a new array type.
        if (isArray) {
            if (yylex() != ')') return false;
            token = yylex();
        }
        if (token != kTokenAs) return false;
        PropertyType* type = TypeOfToken(yylex());
        if (!type) return false;
        param.parameterType = isArray ? new ArrayPropertyType{{kArrayTypeKind}, type, 1} : type;
        last_token_span(nullptr, &textEnd);

        token = yylex();
        if (token == '=') {
            // Only the presence of a default is kept, not its value.
            param.hasDefault = 1;
            yylex();
            last_token_span(nullptr, &textEnd);
            token = yylex();
        }
        if (token == ',') {
            token = yylex();
        } else if (token != ')') {
            return false;
        }
    }
    return true;
}

// Overwrites the pointers without freeing them, because callers pass a fresh PluginDeclaration
// whose pointers are not yet set. Parameters still held by a reused one must be released first.
void Clear(PluginDeclaration* out)
{
    out->name = string();
    out->parameterText = string();
    out->returnTypeName = string();
    out->returnType = nullptr;
    out->parameterCount = 0;
    out->parameters = nullptr;
    out->extends = false;
    out->assigns = false;
}

// Fills a method record from a parsed declaration; the name lives in
// `name`.
void FillMethodRecord(PropertyMethod& record, PluginDeclaration& parsed, string& name)
{
    record.Init();
    name = parsed.name;
    record.name = name.CString();
    record.returnType = parsed.returnType;
    // PluginDeclaration has no destructor, so copying this pointer is the whole hand-over: from
    // here the record holds the array.
    record.parameters = parsed.parameters;
    record.parameterCount = parsed.parameterCount;
    record.declarationKind = (parsed.extends ? kMethodExtends : 0) | (parsed.assigns ? kMethodAssigns : 0);
}

}  // namespace

// Results gather in locals, and `out` is filled only after the last check, so a failure at any
// step leaves it cleared while the table frees its parameters.
bool ParsePluginDeclaration(const char* text, PluginDeclaration* out)
{
    Clear(out);
    if (!text) return false;
    start_parse(text);
    int token = yylex();
    // Either keyword is optional and merely skipped; the As clause alone decides whether there is
    // a return type.
    if (token == kTokenSub || token == kTokenFunction) token = yylex();
    if (token != kTokenIdentifier) return false;
    const string name(yytext());

    ParameterTable table;
    int32_t extendsAt = -1;
    int32_t assignsAt = -1;
    string parameterText;
    token = yylex();
    if (token == '(') {
        long start = 0;
        last_token_span(nullptr, &start);
        // In "LastRowID(tableName as String) As Integer" the "(" ends at offset 10 and the type
        // String at 29, giving 19 characters of parameter text. For "()" the end stays at the
        // start and the text is empty.
        long end = start;
        if (!ParseParameters(table, yylex(), end, extendsAt, assignsAt)) return false;
        parameterText = StringFromBytes(text + start, end - start, kEncodingASCII);
        token = yylex();
    }

    PropertyType* returnType = nullptr;
    string returnTypeName;
    if (token == kTokenAs) {
        returnType = TypeOfToken(yylex());
        if (!returnType) return false;
        returnTypeName = string(yytext());
    }

    out->name = name;
    out->parameterText = parameterText;
    out->returnTypeName = returnTypeName;
    out->returnType = returnType;
    out->extends = extendsAt == 0;
    // With three parameters only an Assigns on index 2 counts. The test against 0 is needed for an
    // empty list, where -1 would otherwise equal count - 1.
    out->assigns = assignsAt >= 0 && assignsAt == table.count - 1;
    out->parameterCount = table.count;
    // Must follow the two reads of the count above, since TakeArray resets it to 0.
    out->parameters = table.TakeArray();
    return true;
}

void FreePluginParameters(ObjectParameterTemplate* parameters, int32_t count)
{
    for (int32_t i = 0; parameters && i < count; ++i) {
        delete[] parameters[i].name;
        if (parameters[i].parameterType && parameters[i].parameterType->kind == kArrayTypeKind)
            delete static_cast<ArrayPropertyType*>(parameters[i].parameterType);
    }
    delete[] parameters;
}

bool BuildPluginMethodPrototype(ObjectMethod* method, const ZEFAmethodDefinition* record)
{
    if (!method || !record) return false;
    PluginDeclaration parsed;
    // Parsing comes before any write to the method, so a declaration that does not parse leaves
    // the method as it was.
    if (!ParsePluginDeclaration(record->declaration, &parsed)) return false;
    FillMethodRecord(method->record, parsed, method->name);
    if (record->function) method->record.implementations[0].function = record->function;
    if (record->setter) method->record.implementations[1].function = record->setter;
    return true;
}

bool ParsePluginPrototype(const char* prototype, PropertyMethod* outMethod, string* outName)
{
    // Only a missing output is reported; a null or unparsable prototype just gives false.
    if (!outMethod || !outName) {
        DisplayRuntimeError(4, "../Common/plugin", 694, "outMethod and outName", nullptr);
        return false;
    }
    PluginDeclaration parsed;
    if (!ParsePluginDeclaration(prototype, &parsed)) return false;
    FillMethodRecord(*outMethod, parsed, *outName);
    return true;
}
