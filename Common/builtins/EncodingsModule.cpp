// The _Encodings module behind the global Encodings: one read-only
// TextEncoding property per known encoding, and GetFromCode.
#include "Common/builtins/TextEncodingClass.h"

#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/TextEncodings.h"

namespace {

// How a property makes its encoding.
enum EncodingSource : int32_t {
    kShared,  // the one shared object of the code
    kNew,     // a new object of the base and format on every read
    kSystem,  // a new object of the system font's encoding
};

// One row of the table. Which numbers the getter uses depends on source: a shared row uses base
// alone, a new one uses base and format, and the system row uses neither, so its zeros are never
// read.
struct KnownEncoding {
    const char* name;
    EncodingSource source;
    uint32_t base;  // the code of a shared object
    int32_t format;
};

// In the order of the module's properties; a property's parameter word is
// its position here.
const KnownEncoding kKnownEncodings[] = {
    {"UTF8", kShared, kEncodingUTF8, 0},
    {"UTF16", kShared, kEncodingUTF16, 0},
    {"UCS4", kNew, 0x0100, 3},
    {"MacRoman", kNew, 0, 0},
    {"MacJapanese", kNew, 1, 0},
    {"MacChineseTrad", kNew, 2, 0},
    {"MacKorean", kNew, 3, 0},
    {"MacArabic", kNew, 4, 0},
    {"MacHebrew", kNew, 5, 0},
    {"MacGreek", kNew, 6, 0},
    {"MacCyrillic", kNew, 7, 0},
    {"MacDevanagari", kNew, 9, 0},
    {"MacGurmukhi", kNew, 10, 0},
    {"MacGujarati", kNew, 11, 0},
    {"MacOriya", kNew, 12, 0},
    {"MacBengali", kNew, 13, 0},
    {"MacTamil", kNew, 14, 0},
    {"MacTelugu", kNew, 15, 0},
    {"MacKannada", kNew, 16, 0},
    {"MacMalayalam", kNew, 17, 0},
    {"MacSinhalese", kNew, 18, 0},
    {"MacBurmese", kNew, 19, 0},
    {"MacKhmer", kNew, 20, 0},
    {"MacThai", kNew, 21, 0},
    {"MacLaotian", kNew, 22, 0},
    {"MacGeorgian", kNew, 23, 0},
    {"MacArmenian", kNew, 24, 0},
    {"MacChineseSimp", kNew, 25, 0},
    {"MacTibetan", kNew, 26, 0},
    {"MacMongolian", kNew, 27, 0},
    {"MacEthiopic", kNew, 28, 0},
    {"MacCentralEurRoman", kNew, 29, 0},
    {"MacVietnamese", kNew, 30, 0},
    {"MacExtArabic", kNew, 31, 0},
    {"MacSymbol", kNew, 33, 0},
    {"MacDingbats", kNew, 34, 0},
    {"MacTurkish", kNew, 35, 0},
    {"MacCroatian", kNew, 36, 0},
    {"MacIcelandic", kNew, 37, 0},
    {"MacRomanian", kNew, 38, 0},
    {"MacCeltic", kNew, 39, 0},
    {"MacGaelic", kNew, 40, 0},
    {"ISOLatin1", kNew, 0x0201, 0},
    {"ISOLatin2", kNew, 0x0202, 0},
    {"ISOLatin3", kNew, 0x0203, 0},
    {"ISOLatin4", kNew, 0x0204, 0},
    {"ISOLatinCyrillic", kNew, 0x0205, 0},
    {"ISOLatinArabic", kNew, 0x0206, 0},
    {"ISOLatinGreek", kNew, 0x0207, 0},
    {"ISOLatinHebrew", kNew, 0x0208, 0},
    {"ISOLatin5", kNew, 0x0209, 0},
    {"ISOLatin6", kNew, 0x020A, 0},
    {"ISOLatin7", kNew, 0x020D, 0},
    {"ISOLatin8", kNew, 0x020E, 0},
    {"ISOLatin9", kNew, 0x020F, 0},
    {"DOSLatinUS", kNew, 0x0400, 0},
    {"DOSGreek", kNew, 0x0405, 0},
    {"DOSBalticRim", kNew, 0x0406, 0},
    {"DOSLatin1", kNew, 0x0410, 0},
    {"DOSGreek1", kNew, 0x0411, 0},
    {"DOSLatin2", kNew, 0x0412, 0},
    {"DOSCyrillic", kNew, 0x0413, 0},
    {"DOSTurkish", kNew, 0x0414, 0},
    {"DOSPortuguese", kNew, 0x0415, 0},
    {"DOSIcelandic", kNew, 0x0416, 0},
    {"DOSHebrew", kNew, 0x0417, 0},
    {"DOSCanadianFrench", kNew, 0x0418, 0},
    {"DOSArabic", kNew, 0x0419, 0},
    {"DOSNordic", kNew, 0x041A, 0},
    {"DOSRussian", kNew, 0x041B, 0},
    {"DOSGreek2", kNew, 0x041C, 0},
    {"DOSThai", kNew, 0x041D, 0},
    {"DOSJapanese", kNew, 0x0420, 0},
    {"DOSChineseSimplif", kNew, 0x0421, 0},
    {"DOSKorean", kNew, 0x0422, 0},
    {"DOSChineseTrad", kNew, 0x0423, 0},
    {"WindowsLatin1", kNew, 0x0500, 0},
    {"WindowsANSI", kNew, 0x0500, 0},
    {"WindowsLatin2", kNew, 0x0501, 0},
    {"WindowsCyrillic", kNew, 0x0502, 0},
    {"WindowsGreek", kNew, 0x0503, 0},
    {"WindowsLatin5", kNew, 0x0504, 0},
    {"WindowsHebrew", kNew, 0x0505, 0},
    {"WindowsArabic", kNew, 0x0506, 0},
    {"WindowsBalticRim", kNew, 0x0507, 0},
    {"WindowsVietnamese", kNew, 0x0508, 0},
    {"WindowsKoreanJohab", kNew, 0x0510, 0},
    {"ASCII", kShared, kEncodingASCII, 0},
    {"ShiftJIS", kNew, 0x0A01, 0},
    {"KOI8_R", kNew, 0x0A02, 0},
    {"MacRomanLatin1", kNew, 0x0A04, 0},
    {"SystemDefault", kSystem, 0, 0},
};
// Signed, to compare with the signed parameter word. It bounds the getter and sizes the property
// array, so both follow the table when rows change.
const int32_t kKnownEncodingCount = (int32_t)(sizeof kKnownEncodings / sizeof kKnownEncodings[0]);
// Adding or dropping a row stops the build until this number is changed as well. Swapping two rows
// passes, and moves their parameter words with them.
static_assert(sizeof kKnownEncodings / sizeof kKnownEncodings[0] == 92, "the module has 92 encodings");

}  // namespace

// Serves all the module's properties: the parameter picks the row and the instance is ignored.
// Parameter 0 asks for the shared UTF-8 object, while parameter 2, the UCS4 row, ends in
// getTextEncoding(0x0100, 0, 3).
extern "C" RuntimeObject* EncodingsGetter(RuntimeObject*, int32_t parameter)
{
    // Valid positions run from 0 to 91; -1 or 92 gives null instead of a read outside the table.
    if (parameter < 0 || parameter >= kKnownEncodingCount) return nullptr;
    const KnownEncoding& known = kKnownEncodings[parameter];
    switch (known.source) {
    case kShared: return GetEncodingObjectFromCode(known.base);
    case kSystem: {
        // The braces of this case end the local's scope before the default label, since C++
        // refuses a jump past its initialization. The string lives until the call has returned, so
        // it outlasts the use of its storage there.
        string system("System");
        return getFontTextEncoding(system.GetStringStorage());
    }
    // Reached by the kNew rows. Two rows may name the same base: WindowsLatin1 and WindowsANSI
    // both pass 0x0500 with format 0.
    default: return getTextEncoding((int32_t)known.base, 0, known.format);
    }
}

// Takes an encoding code, not a position in the table, and compares it with no row, so a code
// without a property is passed on too. The shared rows go through the same call.
extern "C" RuntimeObject* encodingsGetFromCode(RuntimeObject*, int32_t code)
{
    return GetEncodingObjectFromCode((uint32_t)code);
}

extern "C" RuntimeObject* GetEncodingsObject()
{
    return CreateInstance(EncodingsClass());
}

// Fills the definition on the first call and returns the same object from then on. A class name
// that is no longer empty marks it as filled, so the name has to be assigned after everything
// else.
ObjectDefinition* EncodingsClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    const int32_t kConsole = 4;
    ObjectDefinition* textEncoding = TextEncodingClass();
    static ObjectInstanceTemplate properties[kKnownEncodingCount];
    // The loop index becomes the parameter word, which is how one getter tells the properties
    // apart: properties[2] is named UCS4 and hands 2 to EncodingsGetter.
    for (int32_t i = 0; i < kKnownEncodingCount; ++i)
        properties[i] = {kConsole, kKnownEncodings[i].name, textEncoding, (void*)EncodingsGetter, "EncodingsGetter",
                         nullptr, nullptr, i, 0};
    static ObjectParameterTemplate codeParameter[1] = {};
    codeParameter[0].name = "encodingCode";
    codeParameter[0].parameterType = &integerType;
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "GetFromCode", codeParameter, 1, textEncoding, (void*)encodingsGetFromCode,
                "encodingsGetFromCode", kConsole);

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    // An instance is a bare object header, as the getter and the method work from their arguments
    // and the table alone.
    definition.objectSize = sizeof(RuntimeObject);
    definition.SetPropertyListHead(FillInstances(properties, kKnownEncodingCount));
    definition.methods = FillMethods(methods, 1);
    definition.className = string("_Encodings");
    return &definition;
}
