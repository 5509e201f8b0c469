#include "dbengine/storage/TovikServices.h"

#include <string.h>

namespace {

enum ServiceKey {
#define TOVIK_SERVICE(result, key, wrapper, entry, parameters, arguments) kService_##key,
#include "dbengine/storage/TovikServiceList.inc"
#undef TOVIK_SERVICE
    kServiceCount
};

struct ServiceSlot {
    const char* entry;
    void* address;  // null until the resolver found the service
};

ServiceSlot gServiceSlots[kServiceCount] = {
#define TOVIK_SERVICE(result, key, wrapper, entry, parameters, arguments) {entry, nullptr},
#include "dbengine/storage/TovikServiceList.inc"
#undef TOVIK_SERVICE
};

TovikResolverProc gResolver;

// The service's address: the one found before, or the resolver's answer,
// which is kept even when null so that the next call asks again.
void* ServiceAddress(ServiceKey key)
{
    ServiceSlot& slot = gServiceSlots[key];
    if (!slot.address) slot.address = HCallResolver(slot.entry);
    return slot.address;
}

// The call crosses into the runtime by a plain cdecl contract: the runtime
// names its pointer parameters by its own types (a Database record where the
// plug-in sees an object), so the undefined-behaviour sanitizer's check of
// the callee's C++ type does not apply.
#if defined(__clang__)
#define TOVIK_RUNTIME_CALL __attribute__((no_sanitize("function")))
#else
#define TOVIK_RUNTIME_CALL
#endif

// Calls the service through its address; without one, answers the result
// type's zero (nothing for a service without result).
template <typename Result, typename... Parameters, typename... Arguments>
TOVIK_RUNTIME_CALL Result CallService(ServiceKey key, Arguments... arguments)
{
    void* address = ServiceAddress(key);
    if (!address) return Result();
    return reinterpret_cast<Result (*)(Parameters...)>(address)(arguments...);
}

// The parameter types of a row, recovered from its function type.
template <typename Function>
struct ServiceCall;
template <typename Result, typename... Parameters>
struct ServiceCall<Result(Parameters...)> {
    template <ServiceKey key, typename... Arguments>
    static Result Call(Arguments... arguments)
    {
        return CallService<Result, Parameters...>(key, arguments...);
    }
};

}  // namespace

void SetTovikResolver(TovikResolverProc resolver)
{
    gResolver = resolver;
    for (ServiceSlot& slot : gServiceSlots) slot.address = nullptr;
}

void* HCallResolver(const char* name)
{
    return gResolver ? gResolver(name) : nullptr;
}

#define TOVIK_SERVICE(result, key, wrapper, entry, parameters, arguments)           \
    result wrapper parameters                                                       \
    {                                                                               \
        return ServiceCall<result parameters>::template Call<kService_##key> arguments; \
    }
#include "dbengine/storage/TovikServiceList.inc"
#undef TOVIK_SERVICE

int32_t ZEFALockSoundDescription(RuntimeObject*, void*)
{
    return 0;
}

int32_t ZEFAUnlockSoundDescription(RuntimeObject*)
{
    return 0;
}

void* ZEFAGetClassData(RuntimeObject* object, const ZEFAclassDefinition* definition)
{
    return reinterpret_cast<char*>(object) + definition->dataOffset;
}

void* ZEFAGetControlData(RuntimeObject* instance, const ZEFAcontrol* definition)
{
    return reinterpret_cast<char*>(instance) + definition->dataOffset;
}

uint32_t ZEFAstringToOSType(const stringStorage* text)
{
    unsigned char code[4] = {' ', ' ', ' ', ' '};
    const long length = ZEFAstringStruct::Length(text);
    memcpy(code, ZEFAstringStruct::CString(text), (size_t)(length < 4 ? length : 4));
    uint32_t result;
    memcpy(&result, code, sizeof result);
    return result;
}

long TovikServiceCount()
{
    return kServiceCount;
}

const char* TovikServiceEntryName(long index)
{
    return index >= 0 && index < kServiceCount ? gServiceSlots[index].entry : nullptr;
}
