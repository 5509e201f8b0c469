// Feeds any bytes to the reader of property strings (_SetProperties) on a
// control whose class has a property of every value type, each with the
// generic setter of its type. Faulty strings are reported through the
// alert, which is counted here; what must never happen is a read or write
// outside the string or the object. Every input gets a new object, freed
// with everything it was given, so memory stays flat.
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/FailedAssertion.h"
#include "Universal/QZString.h"
#include "Universal/TextEncodings.h"

#include <stdint.h>
#include <stdlib.h>

extern "C" void RuntimeMassPropertySetter(RuntimeObject* object, stringStorage* values);

namespace {

unsigned long sAlerts;

void CountAlert(short, const char*, long, const char*, const char*)
{
    ++sAlerts;
}

// RectControl and five fields of the gauge's own after its 100 bytes:
// Ratio (Double), Scale (Single), Tint (Color), Count (Integer), Label
// (String).
RuntimeClass* GaugeClass()
{
    static RuntimeClass* gauge;
    if (gauge) return gauge;
    RuntimeClass* base = LookupObjectDefinition(RectControlClass());
    gauge = RuntimeNewClass(base, base->methodCount, base->interfaceCount, base->eventCount,
                            base->staticMethodCount, base->propertyCount + 5);
    gauge->instanceSize = 124;
    static const char* const links[5] = {"Ratio%d", "Scale%f", "Tint%c", "Count%i", "Label%s"};
    static const int32_t offsets[5] = {100, 108, 112, 116, 120};
    for (int i = 0; i < 5; ++i) {
        RuntimePropertyEntry& entry = gauge->propertyTable[base->propertyCount + i];
        entry.linkName = string(links[i]).ExtractStringStorage();
        entry.parameter = offsets[i];
        entry.getter = (void*)1;
        entry.setter = (void*)1;
    }
    return gauge;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gFailedAssertionSeam = CountAlert;
    if (size > 0x100000) return 0;
    RuntimeObject* gauge = RuntimeNewObject(GaugeClass());
    {
        const string values = StringFromBytes(data, (long)size, kEncodingUnknown);
        RuntimeMassPropertySetter(gauge, values.GetStringStorage());
    }
    RuntimeUnlockObject(gauge);
    return 0;
}
