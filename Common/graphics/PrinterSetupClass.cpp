// The PrinterSetup class and the printing global functions: a PrinterSetup
// owns the machinery of its print jobs and reports the page metrics of the
// last job opened with it; OpenPrinter and OpenPrinterDialog hand the work
// to that machinery, which returns the Graphics the application draws its
// pages on. Releasing that Graphics prints the job.
#include "Common/graphics/PrinterSetupObject.h"

#include "Common/Linux/GTKPrintHelper.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/PrintPane.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kPrintingFile[] = "../Common/PrinterSetup";

// The PrinterSetup whose job is being opened, with one reference; null
// otherwise (an open job's page surface holds its own).
RuntimeObject* sActivePrintObject;

PrinterSetupObject* SetupOf(RuntimeObject* object)
{
    return reinterpret_cast<PrinterSetupObject*>(object);
}

void ConstructPrinterSetup(RuntimeObject* object)
{
    PrinterSetupObject* setup = SetupOf(object);
    setup->mHelper = new GTKPrintHelper;
    setup->mVerticalResolution = 72;
    setup->mHorizontalResolution = 72;
    setup->mMaxVerticalResolution = 72;
    setup->mMaxHorizontalResolution = 72;
}

void DestroyPrinterSetup(RuntimeObject* object)
{
    PrinterSetupObject* setup = SetupOf(object);
    delete setup->mHelper;
    setup->mHelper = nullptr;
}

// The helper of a PrinterSetup, or none after the alert.
GTKPrintHelper* CheckedHelper(RuntimeObject* object, int line)
{
    if (!object) {
        DisplayRuntimeError(4, kPrintingFile, line, "obj", nullptr);
        return nullptr;
    }
    GTKPrintHelper* helper = SetupOf(object)->mHelper;
    if (!helper) DisplayRuntimeError(4, kPrintingFile, line, "obj->mHelper", nullptr);
    return helper;
}

// Makes the given PrinterSetup (or a new one) the active print object and
// returns its helper, or none after the alert.
GTKPrintHelper* ActivateJob(RuntimeObject* printerSetup, const char* missingHelperMessage)
{
    RuntimeObject* active = printerSetup;
    if (active)
        RuntimeLockObject(active);
    else
        active = CreateInstance(PrinterSetupClass());
    ShutdownPrinter();
    sActivePrintObject = active;
    if (!sActivePrintObject) {
        DisplayRuntimeError(4, kPrintingFile, __LINE__, "activePrintObject", nullptr);
        return nullptr;
    }
    GTKPrintHelper* helper = SetupOf(sActivePrintObject)->mHelper;
    if (!helper)
        DisplayRuntimeError(4, kPrintingFile, __LINE__, "activePrintObject->mHelper", missingHelperMessage);
    return helper;
}

}  // namespace

void ShutdownPrinter()
{
    RuntimeObject* active = sActivePrintObject;
    sActivePrintObject = nullptr;
    if (active) RuntimeUnlockObject(active);
}

namespace {

// The job's page surface takes over the active print object's reference,
// so that a job opened later cannot take it away; with no job nothing
// holds it.
RuntimeObject* Opened(RuntimeObject* graphics)
{
    GTKPrintHelper* helper = sActivePrintObject ? SetupOf(sActivePrintObject)->mHelper : nullptr;
    if (!graphics || !helper || !helper->mPrintPane) {
        ShutdownPrinter();
        return graphics;
    }
    helper->mPrintPane->mPrintObject = sActivePrintObject;
    sActivePrintObject = nullptr;
    return graphics;
}

}  // namespace

extern "C" {

RuntimeObject* RuntimeOpenPrinter(RuntimeObject* printerSetup)
{
    QZ_ENTRY_FRAME();
    GTKPrintHelper* helper = ActivateJob(printerSetup, nullptr);
    return Opened(helper ? helper->OpenPrinter(SetupOf(printerSetup)) : nullptr);
}

RuntimeObject* RuntimeOpenPrinterDialog(RuntimeObject* printerSetup, RuntimeObject* window)
{
    QZ_ENTRY_FRAME();
    GTKPrintHelper* helper = ActivateJob(printerSetup, "There's no GTKPrintHelper!");
    return Opened(helper ? helper->OpenPrinterDialog(SetupOf(printerSetup), window) : nullptr);
}

int32_t printerSetupInfoGetter(RuntimeObject* object, int32_t selector)
{
    QZ_ENTRY_FRAME();
    GTKPrintHelper* helper = CheckedHelper(object, __LINE__);
    return helper ? (int32_t)helper->GetPrintInformation((ePrinterSetupInfoParam)selector) : 0;
}

void printerSetupMaxResSetter(RuntimeObject* object, int32_t selector, int32_t value)
{
    QZ_ENTRY_FRAME();
    GTKPrintHelper* helper = CheckedHelper(object, __LINE__);
    if (!helper) return;
    if (selector == kPrintMaxVerticalResolution) helper->mMaxVerticalResolution = value;
    if (selector == kPrintMaxHorizontalResolution) helper->mMaxHorizontalResolution = value;
}

stringStorage* printerSetupStringGetter(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return string("").ExtractStringStorage();
}

void printerSetupStringSetter(RuntimeObject*, int32_t, stringStorage*)
{
    QZ_ENTRY_FRAME();
}

// No dialog on this platform: the object's resolutions are refreshed from
// the job machinery.
unsigned char printerSetupPageSetup(RuntimeObject* object, RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    GTKPrintHelper* helper = CheckedHelper(object, __LINE__);
    if (!helper) return 0;
    PrinterSetupObject* setup = SetupOf(object);
    setup->mVerticalResolution = (int32_t)helper->GetPrintInformation(kPrintVerticalResolution);
    setup->mHorizontalResolution = (int32_t)helper->GetPrintInformation(kPrintHorizontalResolution);
    setup->mMaxVerticalResolution = (int32_t)helper->GetPrintInformation(kPrintMaxVerticalResolution);
    setup->mMaxHorizontalResolution = (int32_t)helper->GetPrintInformation(kPrintMaxHorizontalResolution);
    return 0;
}

}  // extern "C"

#define QZ_ACCESSOR(function) (void*)function, #function

ObjectDefinition* PrinterSetupClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[13] = {
        {0, "VerticalResolution", &integerType, QZ_ACCESSOR(printerSetupInfoGetter), nullptr, nullptr, 0, 0},
        {0, "HorizontalResolution", &integerType, QZ_ACCESSOR(printerSetupInfoGetter), nullptr, nullptr, 1, 0},
        {0, "Left", &integerType, QZ_ACCESSOR(printerSetupInfoGetter), nullptr, nullptr, 2, 0},
        {0, "Top", &integerType, QZ_ACCESSOR(printerSetupInfoGetter), nullptr, nullptr, 3, 0},
        {0, "Width", &integerType, QZ_ACCESSOR(printerSetupInfoGetter), nullptr, nullptr, 4, 0},
        {0, "Height", &integerType, QZ_ACCESSOR(printerSetupInfoGetter), nullptr, nullptr, 5, 0},
        {0, "PageLeft", &integerType, QZ_ACCESSOR(printerSetupInfoGetter), nullptr, nullptr, 6, 0},
        {0, "PageTop", &integerType, QZ_ACCESSOR(printerSetupInfoGetter), nullptr, nullptr, 7, 0},
        {0, "PageWidth", &integerType, QZ_ACCESSOR(printerSetupInfoGetter), nullptr, nullptr, 8, 0},
        {0, "PageHeight", &integerType, QZ_ACCESSOR(printerSetupInfoGetter), nullptr, nullptr, 9, 0},
        {0, "MaxVerticalResolution", &integerType, QZ_ACCESSOR(printerSetupInfoGetter),
         QZ_ACCESSOR(printerSetupMaxResSetter), 10, 0},
        {0, "MaxHorizontalResolution", &integerType, QZ_ACCESSOR(printerSetupInfoGetter),
         QZ_ACCESSOR(printerSetupMaxResSetter), 11, 0},
        {0, "SetupString", &stringType, QZ_ACCESSOR(printerSetupStringGetter), QZ_ACCESSOR(printerSetupStringSetter),
         0, 0},
    };
    static ObjectParameterTemplate window[1] = {
        {"window", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    window[0].parameterType = WindowBaseClass();
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "PageSetupDialog", window, 1, &booleanType, QZ_ACCESSOR(printerSetupPageSetup));

    definition.objectSize = sizeof(PrinterSetupObject);
    definition.constructor = ConstructPrinterSetup;
    definition.destructor = DestroyPrinterSetup;
    definition.creatable = 1;
    definition.SetPropertyListHead(FillInstances(properties, 13));
    definition.methods = FillMethods(methods, 1);
    definition.staticRecords = 1;
    definition.className = string("PrinterSetup");
    return &definition;
}
