// The ResourceFork class: the second fork of files on another platform.
// Files here have none, so every reader answers 0, False, the empty string
// or nil and every writer does nothing; the application's own resources
// are the resource manager's.
#include "Common/files/FileClasses.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"

// Passes a function and its spelled name as two arguments. Because the pointer becomes void*, a
// mismatch between a function's parameters and its table entry compiles without complaint, so
// change both together.
#define QZ_ACCESSOR(function) (void*)function, #function

namespace {

// No fork state is kept in an instance; the word after the header is not used by the functions
// below.
struct ResourceForkObject {
    RuntimeObject header;
    int32_t unused;
};
// Fails the build if the header is no longer 24 bytes, since objectSize is taken from this record.
static_assert(sizeof(ResourceForkObject) == 28, "a ResourceFork is its header and one word");

}  // namespace

extern "C" {

int32_t resourceForkTypeCount(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return 0; }
// Leaves no closed mark on the object, so the readers answer the same before and after it, and it
// can be called repeatedly.
void resourceForkClose(RuntimeObject*) { QZ_ENTRY_FRAME(); }
// A null storage pointer stands for the empty string, so the text readers allocate nothing and
// leave the caller nothing to release.
stringStorage* resourceForkResourceType(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return nullptr; }
stringStorage* resourceForkGetResource(RuntimeObject*, stringStorage*, int32_t) { QZ_ENTRY_FRAME(); return nullptr; }
stringStorage* resourceForkGetNamedResource(RuntimeObject*, stringStorage*, stringStorage*)
{
    QZ_ENTRY_FRAME();
    return nullptr;
}
int32_t resourceForkResourceCount(RuntimeObject*, stringStorage*) { QZ_ENTRY_FRAME(); return 0; }
int32_t resourceForkResourceID(RuntimeObject*, stringStorage*, int32_t) { QZ_ENTRY_FRAME(); return 0; }
stringStorage* resourceForkResourceName(RuntimeObject*, stringStorage*, int32_t) { QZ_ENTRY_FRAME(); return nullptr; }
void resourceForkAddResource(RuntimeObject*, stringStorage*, stringStorage*, int32_t, stringStorage*)
{
    QZ_ENTRY_FRAME();
}
void resourceForkRemoveResource(RuntimeObject*, stringStorage*, int32_t) { QZ_ENTRY_FRAME(); }
// The picture is ignored: no reference to it is kept, and a nil one makes no difference.
void resourceForkAddPicture(RuntimeObject*, RuntimeObject*, int32_t, stringStorage*) { QZ_ENTRY_FRAME(); }
RuntimeObject* resourceForkGetPicture(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return nullptr; }
RuntimeObject* resourceForkGetNamedPicture(RuntimeObject*, stringStorage*) { QZ_ENTRY_FRAME(); return nullptr; }
RuntimeObject* resourceForkGetCicn(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return nullptr; }
RuntimeObject* resourceForkGetIcl(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return nullptr; }
RuntimeObject* resourceForkGetIcs(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return nullptr; }
RuntimeObject* resourceForkGetCursor(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return nullptr; }
RuntimeObject* resourceForkGetSound(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return nullptr; }
// The handle is 0 for any type and ID, and ReleaseHandle accepts any value, so code that pairs the
// two calls runs through without effect.
int32_t resourceForkGetHandle(RuntimeObject*, stringStorage*, int32_t) { QZ_ENTRY_FRAME(); return 0; }
void resourceForkReleaseHandle(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); }

// The resource attributes: False, and assigning does nothing.
#define QZ_RESOURCE_FLAG(Name)                                                       \
    int32_t resourceForkGet##Name(RuntimeObject*, stringStorage*, int32_t)           \
    {                                                                                \
        QZ_ENTRY_FRAME();                                                            \
        return 0;                                                                    \
    }                                                                                \
    void resourceForkSet##Name(RuntimeObject*, stringStorage*, int32_t, int32_t)     \
    {                                                                                \
        QZ_ENTRY_FRAME();                                                            \
    }
// Each use makes a getter and a setter by joining the name, here resourceForkGetLocked and
// resourceForkSetLocked. QZ_FLAG_METHOD below joins the same names, so a flag needs a line in both
// lists.
QZ_RESOURCE_FLAG(Locked)
QZ_RESOURCE_FLAG(Protected)
QZ_RESOURCE_FLAG(Preload)
QZ_RESOURCE_FLAG(Purgeable)
QZ_RESOURCE_FLAG(SysHeap)
#undef QZ_RESOURCE_FLAG

}  // extern "C"

namespace {

// Destruction goes through the same function as the language's Close. Anything added to Close
// therefore has to bear running twice on one object, once by an explicit call and once here.
void ResourceForkDestructor(RuntimeObject* object)
{
    resourceForkClose(object);
}

}  // namespace

ObjectDefinition* ResourceForkClass()
{
    static ObjectDefinition definition;
    // The name marks a finished build: it is assigned as the last step below, so this early return
    // hands out only a complete definition.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[1] = {
        {4, "TypeCount", &integerType, QZ_ACCESSOR(resourceForkTypeCount), nullptr, nullptr, 0, 0},
    };
// Fills in the name and type of a parameter and zeroes its other fields.
#define QZ_PARAMETER(name, type) {name, type, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}
    static ObjectParameterTemplate index[1] = {QZ_PARAMETER("Index", &integerType)};
    // One list can serve several methods: this one is used by GetResource, ResourceName,
    // RemoveResource, GetHandle and the five flags, so editing it changes the declared parameters
    // of them all.
    static ObjectParameterTemplate typeAndID[2] = {QZ_PARAMETER("ResourceType", &stringType),
                                                   QZ_PARAMETER("ID", &integerType)};
    static ObjectParameterTemplate typeAndName[2] = {QZ_PARAMETER("ResourceType", &stringType),
                                                     QZ_PARAMETER("Name", &stringType)};
    // Same types as typeAndID, but the integer is declared as an index and not an ID; ResourceID
    // uses it.
    static ObjectParameterTemplate typeAndIndex[2] = {QZ_PARAMETER("ResourceType", &stringType),
                                                      QZ_PARAMETER("Index", &integerType)};
    // Serves two methods with different meanings: the string is a resource type for ResourceCount
    // and a picture name for GetNamedPicture.
    static ObjectParameterTemplate text[1] = {QZ_PARAMETER("Str", &stringType)};
    // The order follows resourceForkAddResource after its object argument: data, type, ID, name.
    // Three of the four are strings, so a swap among them would be easy to miss.
    static ObjectParameterTemplate addResource[4] = {
        QZ_PARAMETER("data", &stringType), QZ_PARAMETER("ResourceType", &stringType),
        QZ_PARAMETER("ID", &integerType), QZ_PARAMETER("Name", &stringType)};
    static ObjectParameterTemplate addPicture[3] = {QZ_PARAMETER("data", nullptr), QZ_PARAMETER("ID", &integerType),
                                                    QZ_PARAMETER("Name", &stringType)};
    static ObjectParameterTemplate handle[1] = {QZ_PARAMETER("handle", &integerType)};
#undef QZ_PARAMETER
    // The picture's class comes from a function call, so the table above leaves the type null and
    // it is set here, before AddPicture is registered.
    addPicture[0].parameterType = PictureClass();

    static PropertyMethod methods[25];
    int n = 0;
    SetUpMethod(methods[n++], "Close", nullptr, 0, nullptr, QZ_ACCESSOR(resourceForkClose), 4);
    SetUpMethod(methods[n++], "ResourceType", index, 1, &stringType, QZ_ACCESSOR(resourceForkResourceType), 4);
    SetUpMethod(methods[n++], "GetResource", typeAndID, 2, &stringType, QZ_ACCESSOR(resourceForkGetResource), 4);
    SetUpMethod(methods[n++], "GetNamedResource", typeAndName, 2, &stringType,
                QZ_ACCESSOR(resourceForkGetNamedResource), 4);
    SetUpMethod(methods[n++], "ResourceCount", text, 1, &integerType, QZ_ACCESSOR(resourceForkResourceCount), 4);
    SetUpMethod(methods[n++], "ResourceID", typeAndIndex, 2, &integerType, QZ_ACCESSOR(resourceForkResourceID), 4);
    SetUpMethod(methods[n++], "ResourceName", typeAndID, 2, &stringType, QZ_ACCESSOR(resourceForkResourceName), 4);
    SetUpMethod(methods[n++], "AddResource", addResource, 4, nullptr, QZ_ACCESSOR(resourceForkAddResource), 4);
    SetUpMethod(methods[n++], "RemoveResource", typeAndID, 2, nullptr, QZ_ACCESSOR(resourceForkRemoveResource), 4);
    SetUpMethod(methods[n++], "AddPicture", addPicture, 3, nullptr, QZ_ACCESSOR(resourceForkAddPicture), 0);
    SetUpMethod(methods[n++], "GetPicture", index, 1, PictureClass(), QZ_ACCESSOR(resourceForkGetPicture), 0);
    SetUpMethod(methods[n++], "GetNamedPicture", text, 1, PictureClass(), QZ_ACCESSOR(resourceForkGetNamedPicture),
                0);
    // These three declare a Picture result like GetPicture, while getCursor and GetSound below
    // declare classes of their own.
    SetUpMethod(methods[n++], "Getcicn", index, 1, PictureClass(), QZ_ACCESSOR(resourceForkGetCicn), 0);
    SetUpMethod(methods[n++], "Geticl", index, 1, PictureClass(), QZ_ACCESSOR(resourceForkGetIcl), 0);
    SetUpMethod(methods[n++], "Getics", index, 1, PictureClass(), QZ_ACCESSOR(resourceForkGetIcs), 0);
    SetUpMethod(methods[n++], "getCursor", index, 1, MouseCursorClass(), QZ_ACCESSOR(resourceForkGetCursor), 0);
    SetUpMethod(methods[n++], "GetSound", index, 1, SoundClass(), QZ_ACCESSOR(resourceForkGetSound), 0);
    SetUpMethod(methods[n++], "GetHandle", typeAndID, 2, &integerType, QZ_ACCESSOR(resourceForkGetHandle), 4);
    SetUpMethod(methods[n++], "ReleaseHandle", handle, 1, nullptr, QZ_ACCESSOR(resourceForkReleaseHandle), 4);
// The getter is set up at methods[n] and the setter is attached to that same record before n
// advances. The macro is two bare statements, so under an if without braces only the first would
// be conditional.
#define QZ_FLAG_METHOD(language, Name)                                                                   \
    SetUpMethod(methods[n], language, typeAndID, 2, &booleanType, QZ_ACCESSOR(resourceForkGet##Name), 4); \
    SetUpAssignment(methods[n++], QZ_ACCESSOR(resourceForkSet##Name))
    // Nineteen methods precede the flags, so ResourceLocked takes slot 19 and ResourceSysHeap slot
    // 23. That leaves n at 24, one less than the array holds; a further method fits, a second
    // needs a larger array.
    QZ_FLAG_METHOD("ResourceLocked", Locked);
    QZ_FLAG_METHOD("ResourceProtected", Protected);
    QZ_FLAG_METHOD("ResourcePreload", Preload);
    QZ_FLAG_METHOD("ResourcePurgeable", Purgeable);
    QZ_FLAG_METHOD("ResourceSysHeap", SysHeap);
#undef QZ_FLAG_METHOD

    // Unlike nonGUI and staticRecords, creatable is not set here; appResourceForkGetter below
    // makes its instances through CreateInstance.
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.unavailablePlatforms = -9;
    definition.objectSize = sizeof(ResourceForkObject);
    definition.destructor = ResourceForkDestructor;
    definition.SetPropertyListHead(FillInstances(properties, 1));
    definition.methods = FillMethods(methods, n);
    // Must stay last: with the name set, later calls skip everything above.
    definition.className = string("ResourceFork");
    return &definition;
}

void CreateResourceForkClass()
{
    // Passes the builder function itself and not its result, so this line does not build the
    // definition.
    addIntrinsicClass("ResourceFork", ResourceForkClass);
}

// App.ResourceFork: a new, empty ResourceFork on every read.
extern "C" RuntimeObject* appResourceForkGetter(RuntimeObject*, int32_t)
{
    // Asking the builder for the class makes the getter work even when nothing has built the
    // definition yet. The result is nil when no object can be made.
    QZ_ENTRY_FRAME();
    return CreateInstance(ResourceForkClass());
}
