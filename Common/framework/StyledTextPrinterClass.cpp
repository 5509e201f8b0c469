// The StyledTextPrinter class. Edit fields make no printer on this
// platform (their getPrintingObject answers nil), so its members have
// nothing to draw: EOF answers True, so that a print loop ends at once.
#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/StyledTextObjects.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/RelocEntry.h"

// A function and its entry name, as the templates list them.
#define QZ_ACCESSOR(function) (void*)function, #function

extern "C" {

void styledPrinterDrawBlock(RuntimeObject*, int32_t, int32_t, int32_t)
{
    QZ_ENTRY_FRAME();
}

void styledPrinterWidthSetter(RuntimeObject*, int32_t, int32_t)
{
    QZ_ENTRY_FRAME();
}

int32_t styledPrinterEOF(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return 1;
}

void StyledTextDestructor(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
}

}  // extern "C"

ObjectDefinition* StyledTextPrinterClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[2] = {
        {0, "EOF", &booleanType, QZ_ACCESSOR(styledPrinterEOF), nullptr, nullptr, 0, 0},
        {0, "Width", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(styledPrinterWidthSetter),
         offsetof(StyledTextPrinterObject, width), 0},
    };
    static ObjectParameterTemplate block[3] = {};
    block[0].name = "x";
    block[0].parameterType = &integerType;
    block[1].name = "y";
    block[1].parameterType = &integerType;
    block[2].name = "height";
    block[2].parameterType = &integerType;
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "DrawBlock", block, 3, nullptr, QZ_ACCESSOR(styledPrinterDrawBlock));
    definition.staticRecords = 1;
    definition.objectSize = sizeof(StyledTextPrinterObject);
    definition.destructor = StyledTextDestructor;
    definition.SetPropertyListHead(FillInstances(properties, 2));
    definition.methods = FillMethods(methods, 1);
    definition.className = string("StyledTextPrinter");
    return &definition;
}
