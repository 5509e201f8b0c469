// The seventeen data-binding interfaces: descriptions marked as interfaces,
// no superclass, instances that are the bare object header, and methods
// without implementations, in their declaration order.
#include "Common/database/DataBindClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/KernelClasses.h"

namespace {

// Turns static tables of method specs into interface descriptions. Each builder keeps its specs,
// parameter slots and method slots in function-local statics and hands them to BuildInterface,
// which fills them on the first call and returns the same description on later ones. Types are
// given as functions, not as pointers, so a spec can name another interface that is built only
// when the naming one is filled. InterfaceMethod then uses a finished description to find an
// object's own code for one of its methods.
typedef PropertyType* (*TypeOf)();

PropertyType* StringT()
{
    return &stringType;
}
PropertyType* IntegerT()
{
    return &integerType;
}
PropertyType* BooleanT()
{
    return &booleanType;
}
PropertyType* ObjectT()
{
    return ObjectClass();
}
// Taking the builder as a template argument leaves the wrapper without state, so it fits the plain
// function pointer TypeOf and defers the builder's call until BuildInterface asks for the type.
template <ObjectDefinition* (*Builder)()>
PropertyType* ClassT()
{
    return Builder();
}

struct Parameter {
    const char* name;
    TypeOf type;
};

struct MethodSpec {
    const char* name;
    // Used parameters must come first, because the fill loop stops at the first one without a
    // name. The size 2 also fixes the slot arithmetic in BuildInterface and the macro's parameter
    // array.
    Parameter parameters[2];  // unused ones have no name
    TypeOf result;            // null: no result
    int32_t flags;            // 4: also in console applications
};

const int32_t kConsole = 4;

// Fills the description once from the specs; the parameter and method
// tables are the caller's static storage (two parameters per method).
ObjectDefinition* BuildInterface(ObjectDefinition& definition, const char* className, const MethodSpec* specs,
                                 int count, ObjectParameterTemplate* parameters, PropertyMethod* methods)
{
    // The class name doubles as the mark that the description is complete, which is why it is
    // assigned last.
    if (!definition.className.IsEmpty()) return &definition;
    for (int i = 0; i < count; ++i) {
        int32_t parameterCount = 0;
        for (const Parameter& p : specs[i].parameters) {
            if (!p.name) break;
            // Method i owns slots 2*i and 2*i+1. For the second method of actionSource (i = 1) the
            // single receiver parameter goes into slot 2, and slot 3 stays zeroed.
            ObjectParameterTemplate& t = parameters[2 * i + parameterCount++];
            t.name = p.name;
            // This call may build another interface: filling ListInterface builds
            // listDataProvider, which in turn builds tupleInterface for the result of GetRow. The
            // specs must not refer to each other in a circle, since the name is not yet set and
            // the builders would call each other without end.
            t.parameterType = p.type();
        }
        // The two nulls stand where a class passes its function and the function's name; the
        // implementing class supplies both.
        SetUpMethod(methods[i], specs[i].name, parameterCount ? &parameters[2 * i] : nullptr, parameterCount,
                    specs[i].result ? specs[i].result() : nullptr, nullptr, nullptr, specs[i].flags);
    }
    definition.isInterface = 1;
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(RuntimeObject);
    definition.methods = FillMethods(methods, count);
    definition.className = string(className);
    return &definition;
}

}  // namespace

// The specs come in as variable arguments because the preprocessor splits a macro argument at
// commas inside braces. Each expansion has its own statics, zeroed at the start, and they must be
// static because the description keeps using the tables after the builder returns.
#define QZ_INTERFACE(Builder, ClassName, ...)                                                         \
    ObjectDefinition* Builder()                                                                       \
    {                                                                                                 \
        static const MethodSpec specs[] = {__VA_ARGS__};                                              \
        const int count = (int)(sizeof specs / sizeof specs[0]);                                      \
        static ObjectDefinition definition;                                                           \
        static ObjectParameterTemplate parameters[2 * count];                                         \
        static PropertyMethod methods[count];                                                         \
        return BuildInterface(definition, ClassName, specs, count, parameters, methods);              \
    }

// Empty braces for the parameters leave both names null, so getString gets a parameter count of 0.
// The method names are what lookups go by, so an implementing class must use the same ones.
QZ_INTERFACE(StringProviderClass, "StringProvider", {"getString", {}, StringT, kConsole})
QZ_INTERFACE(StringInterfaceClass, "StringInterface", {"setString", {{"Str", StringT}}, nullptr, kConsole})
QZ_INTERFACE(ListInterfaceClass, "ListInterface",
             {"BindList", {{"data", ClassT<ListDataProviderClass>}}, nullptr, kConsole})
QZ_INTERFACE(BooleanProviderClass, "BooleanProvider", {"getBoolean", {}, BooleanT, kConsole},
             {"setBoolean", {{"value", BooleanT}}, nullptr, kConsole})
QZ_INTERFACE(ActionSourceClass, "actionSource",
             {"addActionNotificationReceiver", {{"receiver", ClassT<ActionNotificationReceiverClass>}}, nullptr,
              kConsole},
             {"removeActionNotificationReceiver", {{"receiver", ClassT<ActionNotificationReceiverClass>}}, nullptr,
              kConsole})
QZ_INTERFACE(ActionNotificationReceiverClass, "actionNotificationReceiver", {"PerformAction", {}, nullptr, kConsole})
QZ_INTERFACE(DataAvailableProviderClass, "DataAvailableProvider", {"dataAvailable", {}, BooleanT, 0})
QZ_INTERFACE(DataNotifierClass, "dataNotifier",
             {"addDataNotificationReceiver", {{"receiver", ClassT<DataNotificationReceiverClass>}}, nullptr,
              kConsole},
             {"removeDataNotificationReceiver", {{"receiver", ClassT<DataNotificationReceiverClass>}}, nullptr,
              kConsole})
QZ_INTERFACE(DataNotificationReceiverClass, "dataNotificationReceiver", {"dataChanged", {}, nullptr, kConsole})
QZ_INTERFACE(ListSelectionNotifierClass, "listSelectionNotifier",
             {"addListSelectionNotificationReceiver", {{"receiver", ClassT<ListSelectionNotificationReceiverClass>}},
              nullptr, kConsole},
             {"removeListSelectionNotificationReceiver",
              {{"receiver", ClassT<ListSelectionNotificationReceiverClass>}}, nullptr, kConsole})
QZ_INTERFACE(ListSelectionNotificationReceiverClass, "listSelectionNotificationReceiver",
             {"selectionChanging", {}, nullptr, kConsole}, {"selectionChanged", {}, nullptr, kConsole})
QZ_INTERFACE(BindingInterfaceClass, "bindingInterface",
             {"bind", {{"source", ObjectT}, {"dest", ObjectT}}, nullptr, 0})
QZ_INTERFACE(BindingPartInterfaceClass, "bindingPartInterface",
             {"getBoundPart", {{"v", StringT}}, ObjectT, kConsole})
QZ_INTERFACE(ListDataProviderClass, "listDataProvider", {"GetCount", {}, IntegerT, kConsole},
             {"GetRow", {{"v", IntegerT}}, ClassT<TupleInterfaceClass>, kConsole})
QZ_INTERFACE(ListDataNotifierClass, "listDataNotifier",
             {"addListDataNotificationReceiver", {{"receiver", ClassT<ListDataNotificationReceiverClass>}}, nullptr,
              kConsole},
             {"removeListDataNotificationReceiver", {{"receiver", ClassT<ListDataNotificationReceiverClass>}},
              nullptr, kConsole})
QZ_INTERFACE(ListDataNotificationReceiverClass, "listDataNotificationReceiver",
             {"listDataInsertedRow", {{"v", IntegerT}}, nullptr, kConsole},
             {"listDataRemovedRow", {{"v", IntegerT}}, nullptr, kConsole}, {"listDataReload", {}, nullptr, 0})
QZ_INTERFACE(TupleInterfaceClass, "tupleInterface", {"FieldCount", {}, IntegerT, kConsole},
             {"getIndString", {{"v", IntegerT}}, StringT, kConsole})

void* InterfaceMethod(RuntimeObject* object, ObjectDefinition* interfaceDefinition, const char* name)
{
    // The interface test comes before the lookup, so an object that merely has a method of this
    // name, without declaring the interface, still gives null.
    if (!object || !supportsInterface(object, interfaceDefinition)) return nullptr;
    return interfaceMethodProc(object, interfaceDefinition, string(name));
}
