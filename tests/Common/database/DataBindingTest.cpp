// Data binding: the interfaces and binders as start-up registers them, the
// receiver lists' broadcasts, and the binders between objects of classes
// made the way compiled code implements interfaces.
#include "Common/database/DataBindClasses.h"
#include "Common/database/DatabaseClasses.h"
#include "Common/database/NotifierHandler.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RectControl.h"
#include "Common/kernel/RuntimeControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// The one log that the test classes' methods write to. Being global, it carries entries from test
// to test unless they are taken.
Log& Events()
{
    static Log events;
    return events;
}

// Swapping hands over the entries and leaves the log empty, so each expectation sees just what
// happened since the previous call.
Log TakeEvents()
{
    Log taken;
    taken.swap(Events());
    return taken;
}

// One method of an interface implemented by a test class.
struct Method {
    // The name goes into the method table entry beside the function; the test with LISTDATARELOAD
    // shows that a different letter case still matches.
    const char* name;
    // May be null for a method that the test never causes to be called.
    void* function;
};
struct Implementation {
    ObjectDefinition* interfaceDefinition;
    std::vector<Method> methods;
};

// A class with `extraBytes` of fields after its base's, implementing the
// interfaces as compiled code does: an interface entry per interface, each
// method table entry named after its method.
RuntimeClass* MakeClass(RuntimeClass* base, int32_t extraBytes, const std::vector<Implementation>& implementations)
{
    // The new interface entries are placed after the base's, whose slots at the front are left
    // alone. With a base of 2 interfaces and one new one, the class has 3 and the loop writes
    // index 2.
    const int32_t inherited = base ? base->interfaceCount : 0;
    RuntimeClass* cls = base ? RuntimeNewClass(base, base->methodCount, inherited + (int32_t)implementations.size(),
                                               base->eventCount, base->staticMethodCount, base->propertyCount)
                             : RuntimeNewClass(nullptr, 0, (int32_t)implementations.size(), 0, 0, 0);
    // Fields follow those of the base, or the bare object header when there is no base, so
    // extraBytes must cover everything the C++ struct has beyond that.
    cls->instanceSize = (base ? base->instanceSize : (int32_t)sizeof(RuntimeObject)) + extraBytes;
    for (size_t i = 0; i < implementations.size(); ++i) {
        RuntimeInterfaceEntry& entry = cls->interfaces()[inherited + i];
        // The entry names the interface by its runtime class, which is looked up from the
        // definition.
        entry.interfaceClass = LookupObjectDefinition(implementations[i].interfaceDefinition);
        entry.methodCount = (int32_t)implementations[i].methods.size();
        entry.methodTable = RuntimeNewVtable(entry.methodCount);
        for (int32_t m = 0; m < entry.methodCount; ++m) {
            entry.methodTable[m].function = implementations[i].methods[m].function;
            // The storage is extracted because the temporary string ends with this statement while
            // the entry stays with the class.
            entry.methodTable[m].name = string(implementations[i].methods[m].name).ExtractStringStorage();
        }
    }
    return cls;
}

// A receiver: its name after the header; its method logs the name and may
// run a test's action.
struct Receiver {
    // The header must come first: the runtime hands out RuntimeObject pointers, and the methods
    // cast them to this struct.
    RuntimeObject header;
    const char* name;
};
// Run by each notified receiver; null means no action. It is a plain function pointer, so a test's
// lambda cannot capture and reaches its objects through statics.
void (*sDuringNotification)(RuntimeObject* receiver);

// The name is logged before the action runs, so a receiver that removes itself still shows in the
// log.
void Notified(RuntimeObject* receiver)
{
    Events().push_back(reinterpret_cast<Receiver*>(receiver)->name);
    if (sDuringNotification) sDuringNotification(receiver);
}

// Reserves room for exactly the one pointer that Receiver adds to the header.
RuntimeClass* ReceiverClass(ObjectDefinition* interfaceDefinition, const char* method)
{
    return MakeClass(nullptr, sizeof(const char*), {{interfaceDefinition, {{method, (void*)Notified}}}});
}

// The pointer to the name is stored, not the text, so the name must outlive the object; the tests
// pass literals. The caller owns the one reference.
RuntimeObject* NewReceiver(RuntimeClass* cls, const char* name)
{
    RuntimeObject* o = RuntimeNewObject(cls);
    reinterpret_cast<Receiver*>(o)->name = name;
    return o;
}

// A source: a data notifier that provides a Boolean, a string and its
// availability, each implemented only when the test's class says so.
struct Source {
    RuntimeObject header;
    // The source's own receiver list; tests broadcast on it directly to play a change of the data.
    DataNotifierHandler receivers;
    int32_t value;
    int32_t available;
    const char* text;
};

// Logs the call and forwards it to the list, so the tests can check both that a binder registered
// and in what order it did.
void SourceAdd(RuntimeObject* source, RuntimeObject* receiver)
{
    Events().push_back("add");
    reinterpret_cast<Source*>(source)->receivers.AddHandler(receiver);
}
// Logged even when the receiver is not in the list, which lets a test prove that no removal was
// asked for.
void SourceRemove(RuntimeObject* source, RuntimeObject* receiver)
{
    Events().push_back("remove");
    reinterpret_cast<Source*>(source)->receivers.RemoveHandler(receiver);
}
int32_t SourceBoolean(RuntimeObject* source)
{
    return reinterpret_cast<Source*>(source)->value;
}
// Fills the setBoolean slot of the interface; the binders under test only read.
void SourceSetBoolean(RuntimeObject*, int32_t) {}
// The text is wrapped in a new string and its storage handed over to the caller.
stringStorage* SourceString(RuntimeObject* source)
{
    return string(reinterpret_cast<Source*>(source)->text).ExtractStringStorage();
}
int32_t SourceAvailable(RuntimeObject* source)
{
    return reinterpret_cast<Source*>(source)->available;
}
// Installed as the finalize hook: a dying source releases its receivers, without which a bound
// binder would keep the reference the list took.
void SourceDestructor(RuntimeObject* source)
{
    reinterpret_cast<Source*>(source)->receivers.Clear();
}

// Shared by all source classes, and built before the tests run because it stands at namespace
// scope.
const Implementation kNotifier = {DataNotifierClass(),
                                  {{"addDataNotificationReceiver", (void*)SourceAdd},
                                   {"removeDataNotificationReceiver", (void*)SourceRemove}}};

// Puts the notifier interface in front of those the test asks for, so even an empty list gives a
// source that binders can register with. The argument is a copy, so the caller's list does not
// change.
RuntimeClass* SourceClass(std::vector<Implementation> implementations)
{
    implementations.insert(implementations.begin(), kNotifier);
    RuntimeClass* cls = MakeClass(nullptr, sizeof(Source) - sizeof(RuntimeObject), implementations);
    cls->finalizeHook = SourceDestructor;
    return cls;
}

// Sets no field, so it relies on new objects starting out zeroed: an empty receiver list, value
// and available 0, text null. Tests fill in what they need.
Source* NewSource(RuntimeClass* cls)
{
    return reinterpret_cast<Source*>(RuntimeNewObject(cls));
}

// A destination: a control that logs the strings it is given.
void DestinationSetString(RuntimeObject*, stringStorage* text)
{
    // A null storage is logged like an empty text, so '' in the log stands for either.
    Events().push_back("setString '" + std::string(text ? stringStorage::CString(text) : "") + "'");
}

// The caller gets the binder with one reference and must unlock it.
RuntimeObject* NewBinder(ObjectDefinition* binderClass)
{
    return CreateInstance(binderClass);
}

// Gives the tests a view of the binder's source and destination fields, which show what it still
// remembers.
BinderObject* AsBinder(RuntimeObject* o)
{
    return reinterpret_cast<BinderObject*>(o);
}

class DataBinding : public ::testing::Test {
protected:
    // Log and hook are globals, so whatever an earlier test left, even one that stopped halfway,
    // is dropped here.
    void SetUp() override
    {
        TakeEvents();
        sDuringNotification = nullptr;
    }
    // Looked up anew for each test, as the fixture is constructed per test.
    RuntimeClass* controlClass = LookupObjectDefinition(ControlClass());
};

TEST_F(DataBinding, StartUpRegistersTheInterfacesAndBindersInOrder)
{
    CreateDataBindClasses();
    const char* names[] = {"StringProvider", "BooleanProvider", "StringInterface", "ListInterface",
                           "DataAvailableProvider", "dataNotifier", "dataNotificationReceiver",
                           "listSelectionNotifier", "listSelectionNotificationReceiver", "listDataProvider",
                           "listDataNotifier", "listDataNotificationReceiver", "tupleInterface", "actionSource",
                           "actionNotificationReceiver", "bindingInterface", "enablingBinder", "actionBinder",
                           "stringBinder", "listBinder", "bindingPartInterface"};
    for (const char* name : names) {
        ObjectDefinition* d = getIntrinsicClass(string(name));
        ASSERT_NE(nullptr, d) << name;
        // None of them has a superclass, the binders included.
        EXPECT_EQ(nullptr, d->super) << name;
        // The capital B tells classes from interfaces: enablingBinder must be a class, while
        // bindingInterface and bindingPartInterface do not contain "Binder" and must be
        // interfaces.
        EXPECT_EQ(std::string(name).find("Binder") == std::string::npos, d->isInterface != 0) << name;
    }
    // Methods in declaration order with their attribute words.
    struct Expected {
        ObjectDefinition* definition;
        std::vector<std::pair<const char*, int32_t>> methods;
    };
    const Expected expected[] = {
        {ListDataNotificationReceiverClass(),
         {{"listDataInsertedRow", 4}, {"listDataRemovedRow", 4}, {"listDataReload", 0}}},
        {DataAvailableProviderClass(), {{"dataAvailable", 0}}},
        {BindingInterfaceClass(), {{"bind", 0}}},
        {TupleInterfaceClass(), {{"FieldCount", 4}, {"getIndString", 4}}},
        {EnablingBinderClass(), {{"bind", 0}, {"DataChanged", 0}}},
        {ActionBinderClass(), {{"bind", 4}}},
        {StringBinderClass(), {{"bind", 0}, {"DataChanged", 0}}},
        {ListBinderClass(), {{"bind", 4}}},
    };
    for (const Expected& e : expected) {
        size_t i = 0;
        for (ObjectMethod* m = e.definition->methods; m; m = m->Next(), ++i) {
            // Stops before the expected list is read past its end when a definition has too many
            // methods; the check after the loop catches one with too few.
            ASSERT_LT(i, e.methods.size()) << e.definition->className.CString();
            EXPECT_EQ(e.methods[i].first, std::string(m->name.CString()));
            EXPECT_EQ(e.methods[i].second, m->record.flags) << m->name.CString();
        }
        EXPECT_EQ(e.methods.size(), i);
    }
    EXPECT_EQ(32, EnablingBinderClass()->objectSize);
    // The first parameter of ListInterface's first method must be typed with the provider
    // interface itself, not merely with an object.
    EXPECT_EQ(ListDataProviderClass(), ListInterfaceClass()->methods->record.parameters[0].parameterType);
}

TEST_F(DataBinding, BroadcastsReachTheNewestReceiverFirstOverASnapshot)
{
    RuntimeClass* cls = ReceiverClass(DataNotificationReceiverClass(), "dataChanged");
    // Implements no interface at all, so the broadcast finds no method to call on its objects.
    RuntimeClass* deaf = MakeClass(nullptr, sizeof(const char*), {});
    DataNotifierHandler list = {};
    RuntimeObject* first = NewReceiver(cls, "first");
    RuntimeObject* second = NewReceiver(cls, "second");
    RuntimeObject* third = NewReceiver(cls, "third");
    RuntimeObject* none = NewReceiver(deaf, "none");
    // New receivers go to the head of the list, which is why the broadcast below runs in the
    // reverse of this order.
    for (RuntimeObject* r : {first, second, none, third}) list.AddHandler(r);
    list.DataChanged();
    EXPECT_EQ((Log{"third", "second", "first"}), TakeEvents()) << "one without the interface is skipped";

    // A receiver that removes itself and the one after it: the broadcast
    // goes on over what was listed when it began.
    static DataNotifierHandler* sList;
    static RuntimeObject* sFirst;
    // The lambda becomes a plain function pointer and cannot capture, so the list and the receiver
    // reach it through statics.
    sList = &list;
    sFirst = first;
    sDuringNotification = [](RuntimeObject* receiver) {
        // The others only log; second alone changes the list.
        if (std::string(reinterpret_cast<Receiver*>(receiver)->name) != "second") return;
        sList->RemoveHandler(receiver);
        sList->RemoveHandler(sFirst);
    };
    // Third comes first, then second removes itself and first, yet first is still called from the
    // snapshot. The next broadcast finds third alone.
    list.DataChanged();
    EXPECT_EQ((Log{"third", "second", "first"}), TakeEvents());
    list.DataChanged();
    EXPECT_EQ((Log{"third"}), TakeEvents());

    // Emptying the list during a broadcast (the notifier going) is safe too.
    sDuringNotification = [](RuntimeObject*) { sList->Clear(); };
    list.AddHandler(second);
    // The list is now second, third. The call on second empties it, and third is still reached.
    list.DataChanged();
    EXPECT_EQ((Log{"second", "third"}), TakeEvents());
    EXPECT_EQ(nullptr, list.head);
    sDuringNotification = nullptr;

    // Twice listed, twice notified; one removal removes one; an absent one
    // changes nothing and releases nothing.
    list.AddHandler(first);
    list.AddHandler(first);
    // One reference is the test's own and each of the two listings adds one.
    EXPECT_EQ(3, first->refCount);
    list.DataChanged();
    EXPECT_EQ((Log{"first", "first"}), TakeEvents());
    list.RemoveHandler(first);
    list.RemoveHandler(third);
    EXPECT_EQ(2, first->refCount);
    // The list already let third go when it was cleared, so removing it again must not take the
    // test's own reference.
    EXPECT_EQ(1, third->refCount);
    list.DataChanged();
    EXPECT_EQ((Log{"first"}), TakeEvents());
    list.Clear();
    for (RuntimeObject* r : {first, second, third, none}) {
        // With the list empty just the reference from creation is left, so the unlock that follows
        // destroys the object.
        EXPECT_EQ(1, r->refCount);
        RuntimeUnlockObject(r);
    }
}

TEST_F(DataBinding, ActionAndListBroadcastsCallTheirOwnMethods)
{
    RuntimeClass* actions = ReceiverClass(ActionNotificationReceiverClass(), "PerformAction");
    // Two of the methods have no function because only a reload is sent; the third is spelled in
    // capitals to show that methods are found without regard to case.
    RuntimeClass* lists = MakeClass(nullptr, sizeof(const char*),
                                    {{ListDataNotificationReceiverClass(),
                                      {{"listDataInsertedRow", nullptr},
                                       {"listDataRemovedRow", nullptr},
                                       {"LISTDATARELOAD", (void*)Notified}}}});
    ActionNotifierHandler actionList = {};
    ListDataNotifierHandler dataList = {};
    RuntimeObject* button = NewReceiver(actions, "action");
    RuntimeObject* list = NewReceiver(lists, "reload");
    actionList.AddHandler(button);
    actionList.AddHandler(list);  // no actionNotificationReceiver: skipped
    dataList.AddHandler(list);
    // Each broadcast must reach its own receiver once: the list object sits in both lists but
    // answers only to the reload.
    actionList.PerformAction();
    dataList.DataReload();
    EXPECT_EQ((Log{"action", "reload"}), TakeEvents());
    actionList.Clear();
    dataList.Clear();
    RuntimeUnlockObject(button);
    RuntimeUnlockObject(list);
}

TEST_F(DataBinding, TheEnablingBinderFollowsItsSourcesBoolean)
{
    RuntimeClass* booleanSource =
        SourceClass({{BooleanProviderClass(), {{"getBoolean", (void*)SourceBoolean}, {"setBoolean", (void*)SourceSetBoolean}}}});
    // Can be listened to but provides no Boolean.
    RuntimeClass* plainSource = SourceClass({});
    Source* source = NewSource(booleanSource);
    Source* other = NewSource(plainSource);
    RuntimeObject* control = RuntimeNewObject(controlClass);
    RuntimeObject* binder = NewBinder(EnablingBinderClass());

    // The value is set before binding, and no change is announced: binding itself must read the
    // source and enable the control.
    source->value = 1;
    enablingBinderBind(binder, &source->header, control);
    EXPECT_EQ(1, controlEnabledGetter(control, 0));
    source->value = 0;
    // From here on the broadcast drives the binder, which reads the Boolean again through the
    // interface.
    source->receivers.DataChanged();
    EXPECT_EQ(0, controlEnabledGetter(control, 0));
    // Bound again to the same source it is listed once.
    enablingBinderBind(binder, &source->header, control);
    source->value = 1;
    source->receivers.DataChanged();
    EXPECT_EQ(1, controlEnabledGetter(control, 0));
    // The second binding takes the old registration back before adding the new one; nothing is
    // logged by the broadcasts themselves.
    EXPECT_EQ((Log{"add", "remove", "add"}), TakeEvents());
    EXPECT_EQ(2, binder->refCount) << "the source's list holds the binder once";

    // A source that provides no Boolean, or none, disables.
    enablingBinderBind(binder, &other->header, control);
    EXPECT_EQ(0, controlEnabledGetter(control, 0));
    EXPECT_EQ(nullptr, source->receivers.head) << "the registration moved";
    // Enabled is switched on by hand so that the 0 expected next can come from nothing but the
    // binder.
    controlEnabledSetter(control, 0, 1);
    other->receivers.DataChanged();
    EXPECT_EQ(0, controlEnabledGetter(control, 0));
    controlEnabledSetter(control, 0, 1);
    // With no source there is nothing to register with, but the control must still be set at once.
    enablingBinderBind(binder, nullptr, control);
    EXPECT_EQ(0, controlEnabledGetter(control, 0));

    RuntimeUnlockObject(binder);
    RuntimeUnlockObject(&source->header);
    RuntimeUnlockObject(&other->header);
    RuntimeUnlockObject(control);
}

TEST_F(DataBinding, TheStringBinderGivesTextAndAvailability)
{
    // The interfaces are kept apart here so that one class can have both and another neither.
    const Implementation kStrings = {StringProviderClass(), {{"getString", (void*)SourceString}}};
    const Implementation kAvailability = {DataAvailableProviderClass(), {{"dataAvailable", (void*)SourceAvailable}}};
    RuntimeClass* full = SourceClass({kStrings, kAvailability});
    RuntimeClass* plain = SourceClass({});
    RuntimeClass* destinationClass =
        MakeClass(controlClass, 0, {{StringInterfaceClass(), {{"setString", (void*)DestinationSetString}}}});
    RuntimeObject* destination = RuntimeNewObject(destinationClass);
    RuntimeObject* bareControl = RuntimeNewObject(controlClass);
    RuntimeObject* binder = NewBinder(StringBinderClass());

    Source* source = NewSource(full);
    source->text = "hello";
    source->available = 0;
    stringBinderBind(binder, &source->header, destination);
    // Binding registers first and then passes on the current text, without waiting for a change.
    EXPECT_EQ((Log{"add", "setString 'hello'"}), TakeEvents());
    EXPECT_EQ(0, controlEnabledGetter(destination, 0));
    source->text = "again";
    source->available = 1;
    // One broadcast brings over both text and availability; the log holds no add because the
    // registration stays as it was.
    source->receivers.DataChanged();
    EXPECT_EQ((Log{"setString 'again'"}), TakeEvents());
    EXPECT_EQ(1, controlEnabledGetter(destination, 0));

    // No string provided: the empty text; no availability: enabled.
    Source* silent = NewSource(plain);
    // Disabled by hand first, so the 1 below shows that the binder itself enabled the control.
    controlEnabledSetter(destination, 0, 0);
    stringBinderBind(binder, &silent->header, destination);
    EXPECT_EQ((Log{"remove", "add", "setString ''"}), TakeEvents());
    EXPECT_EQ(1, controlEnabledGetter(destination, 0));
    // A control without StringInterface only has Enabled set.
    source->available = 0;
    stringBinderBind(binder, &source->header, bareControl);
    // The registration moves back to the first source, and no setString follows.
    EXPECT_EQ((Log{"remove", "add"}), TakeEvents());
    // Availability is applied through the control's own Enabled property, so it works without the
    // interface.
    EXPECT_EQ(0, controlEnabledGetter(bareControl, 0));

    // The binder's remaining reference is the one in the current source's list, which goes when
    // that source is finalized.
    RuntimeUnlockObject(binder);
    for (RuntimeObject* o : {&source->header, &silent->header, destination, bareControl}) RuntimeUnlockObject(o);
}

TEST_F(DataBinding, ABinderNeverTouchesAnObjectThatWasDestroyed)
{
    const Implementation kStrings = {StringProviderClass(), {{"getString", (void*)SourceString}}};
    RuntimeClass* sourceClass = SourceClass({kStrings});
    RuntimeClass* destinationClass =
        MakeClass(controlClass, 0, {{StringInterfaceClass(), {{"setString", (void*)DestinationSetString}}}});
    Source* source = NewSource(sourceClass);
    source->text = "x";
    RuntimeObject* destination = RuntimeNewObject(destinationClass);
    RuntimeObject* binder = NewBinder(StringBinderClass());
    stringBinderBind(binder, &source->header, destination);
    // Drops what the binding logged, so the checks below see only what happens after an object is
    // gone.
    TakeEvents();

    // The destination goes: the binder forgets it, and the source's next
    // change reaches nobody.
    RuntimeUnlockObject(destination);
    // The unlock destroyed the destination, as the binder holds no counted reference to it; its
    // pointer must therefore be reset.
    EXPECT_EQ(nullptr, AsBinder(binder)->destination);
    // The binder is still in the source's list and is still called, but has nowhere to send the
    // text.
    source->receivers.DataChanged();
    EXPECT_EQ(Log{}, TakeEvents());

    // The source goes (its list lets the binder go): binding anew does not
    // ask the dead source to remove the binder.
    RuntimeUnlockObject(&source->header);
    EXPECT_EQ(nullptr, AsBinder(binder)->source);
    // The finalized source cleared its list and gave back the reference it held, leaving the
    // test's own.
    EXPECT_EQ(1, binder->refCount);
    RuntimeObject* control = RuntimeNewObject(controlClass);
    stringBinderBind(binder, nullptr, control);
    // A remove entry here would mean that the binder had called the source after its end.
    EXPECT_EQ(Log{}, TakeEvents());
    EXPECT_EQ(control, AsBinder(binder)->destination);
    RuntimeUnlockObject(binder);
    RuntimeUnlockObject(control);
}

TEST_F(DataBinding, ActionAndListBindersConnectSourceAndDestinationThemselves)
{
    // Static because the lambdas standing in for methods cannot capture; the unary plus turns each
    // into a function pointer that can be cast to void*.
    static RuntimeObject* sAdded;
    RuntimeClass* actionSource = MakeClass(
        nullptr, 0,
        {{ActionSourceClass(),
          {{"addActionNotificationReceiver", (void*)+[](RuntimeObject*, RuntimeObject* r) { sAdded = r; }},
           {"removeActionNotificationReceiver", nullptr}}}});
    static RuntimeObject* sBoundTo;
    RuntimeClass* list = MakeClass(
        nullptr, 0, {{ListInterfaceClass(), {{"BindList", (void*)+[](RuntimeObject*, RuntimeObject* p) { sBoundTo = p; }}}}});
    RuntimeObject* button = RuntimeNewObject(actionSource);
    RuntimeObject* box = RuntimeNewObject(list);
    RuntimeObject* target = RuntimeNewObject(controlClass);
    RuntimeObject* actions = NewBinder(ActionBinderClass());
    RuntimeObject* lists = NewBinder(ListBinderClass());
    // The binder calls the source's add method with the destination as the receiver, so later
    // actions do not pass through the binder.
    actionBinderBind(actions, button, target);
    // Here the direction is reversed: the destination is asked to bind itself to the source, so
    // box is handed target.
    listBinderBind(lists, target, box);
    EXPECT_EQ(target, sAdded);
    EXPECT_EQ(target, sBoundTo);
    EXPECT_EQ(nullptr, AsBinder(actions)->source) << "these binders keep nothing";
    EXPECT_EQ(nullptr, AsBinder(lists)->destination);
    for (RuntimeObject* o : {button, box, target, actions, lists}) RuntimeUnlockObject(o);
}

}  // namespace
