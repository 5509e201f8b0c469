// The Clipboard class: every member goes to the system clipboard (the GTK
// port's entry points); an object holds no content of its own.
#include "Common/Linux/GTKClipboard.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"

namespace {

struct ClipboardObject {
    RuntimeObject header;
    int32_t open;  // set to 1 when made; nothing reads it
};
// The 24-byte object header and the 4-byte word make 28. The class description takes its object
// size from this same struct.
static_assert(sizeof(ClipboardObject) == 28, "a Clipboard is its header and one word");

void ConstructClipboard(RuntimeObject* object)
{
    reinterpret_cast<ClipboardObject*>(object)->open = 1;
}

#define QZ_ACCESSOR(function) (void*)function, #function

// Builds the description on the first call and returns that one afterwards. The tables are static
// because the description filled from them outlives the call.
ObjectDefinition* ClipboardClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[2] = {
        {0, "Text", &stringType, QZ_ACCESSOR(clipboardTextGetter), QZ_ACCESSOR(clipboardTextSetter), 0, 0},
        {0, "Picture", nullptr, QZ_ACCESSOR(clipboardPictureGetter), QZ_ACCESSOR(clipboardPictureSetter), 0, 0},
    };
    // The table leaves Picture's type null, so it has to be filled in before FillInstances takes
    // the table below.
    properties[1].type = PictureClass();
    static ObjectParameterTemplate textParameter[1] = {
        {"text", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    // Shared by MacDataAvailable and MacData, which both take just the type; AddMacData has its
    // own pair, with the data first.
    static ObjectParameterTemplate typeParameter[1] = {
        {"macType", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate dataParameters[2] = {
        {"data", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"macType", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    // Seven entries are set below, and FillMethods is given the same count; a new method changes
    // both.
    static PropertyMethod methods[7];
    SetUpMethod(methods[0], "SetText", textParameter, 1, nullptr, QZ_ACCESSOR(clipboardSetText));
    SetUpMethod(methods[1], "Close", nullptr, 0, nullptr, QZ_ACCESSOR(clipboardClose));
    SetUpMethod(methods[2], "TextAvailable", nullptr, 0, &booleanType, QZ_ACCESSOR(clipboardTextAvailable));
    SetUpMethod(methods[3], "PictureAvailable", nullptr, 0, &booleanType, QZ_ACCESSOR(clipboardPictureAvailable));
    SetUpMethod(methods[4], "MacDataAvailable", typeParameter, 1, &booleanType,
                QZ_ACCESSOR(clipboardMacDataAvailable));
    SetUpMethod(methods[5], "MacData", typeParameter, 1, &stringType, QZ_ACCESSOR(clipboardMacData));
    SetUpMethod(methods[6], "AddMacData", dataParameters, 2, nullptr, QZ_ACCESSOR(clipboardAddMacData));

    definition.objectSize = sizeof(ClipboardObject);
    definition.constructor = ConstructClipboard;
    // The same function serves as the Close method and the destroy hook, so it runs once more for
    // an object the program has already closed, and must allow for that.
    definition.destructor = clipboardClose;
    definition.creatable = 1;
    definition.SetPropertyListHead(FillInstances(properties, 2));
    definition.methods = FillMethods(methods, 7);
    definition.staticRecords = 1;
    // Set after everything else, since a name that is present makes later calls return the
    // description as finished.
    definition.className = string("Clipboard");
    return &definition;
}

}  // namespace

// Passes the builder itself, so whoever needs the description gets it through the call above.
void CreateClipboardClass()
{
    addIntrinsicClass("Clipboard", ClipboardClass);
}
