// The ten shape classes: their construct and destroy hooks, the accessors
// and methods compiled code binds by name, and the class descriptions.
#include "Common/graphics/Drawable.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/Object2D.h"
#include "Common/graphics/PictureObject.h"

#include <math.h>

#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/StringEntryPoints.h"

namespace {

Object2DObject* AsShape(RuntimeObject* object)
{
    return reinterpret_cast<Object2DObject*>(object);
}

Group2DObject* AsGroup(RuntimeObject* object)
{
    return reinterpret_cast<Group2DObject*>(object);
}

CurveShapeObject* AsCurve(RuntimeObject* object)
{
    return reinterpret_cast<CurveShapeObject*>(object);
}

double& FieldAt(RuntimeObject* object, int32_t offset)
{
    return *reinterpret_cast<double*>(reinterpret_cast<char*>(object) + offset);
}

// ---------------------------------------------------------------------------
// Construct and destroy hooks, base class first.

void ConstructObject2D(RuntimeObject* object)
{
    Object2DObject* s = AsShape(object);
    s->code = kObject2DCode;
    s->scale = 1.0;
    s->fill = 1.0;
    s->border = 0.0;
    s->borderWidth = 1.0;
}

void ConstructRectShape(RuntimeObject* object)
{
    RectShapeObject* s = reinterpret_cast<RectShapeObject*>(object);
    s->base.code = kRectShapeCode;
    s->width = s->height = 100.0;
}

void ConstructRoundRectShape(RuntimeObject* object)
{
    AsShape(object)->code = kRoundRectShapeCode;
}

void ConstructOvalShape(RuntimeObject* object)
{
    AsShape(object)->code = kOvalShapeCode;
}

void ConstructArcShape(RuntimeObject* object)
{
    ArcShapeObject* s = reinterpret_cast<ArcShapeObject*>(object);
    s->oval.rect.base.code = kArcShapeCode;
    s->arcAngle = 1.5707963267948966;
    s->startAngle = 0;
}

void ConstructPixmapShape(RuntimeObject* object)
{
    PixmapShapeObject* s = reinterpret_cast<PixmapShapeObject*>(object);
    s->rect.base.code = kPixmapShapeCode;
    s->rect.width = s->rect.height = 0;
}

void DestroyPixmapShape(RuntimeObject* object)
{
    PixmapShapeObject* s = reinterpret_cast<PixmapShapeObject*>(object);
    RuntimeUnlockObject(s->image);
    s->image = nullptr;
}

void ConstructStringShape(RuntimeObject* object)
{
    StringShapeObject* s = reinterpret_cast<StringShapeObject*>(object);
    s->base.code = kStringShapeCode;
    s->text = string("-").ExtractStringStorage();
    s->textFont = string("System").ExtractStringStorage();
    s->textSize = 12.0;
}

void DestroyStringShape(RuntimeObject* object)
{
    StringShapeObject* s = reinterpret_cast<StringShapeObject*>(object);
    RuntimeUnlockString(s->text);
    RuntimeUnlockString(s->textFont);
    s->text = s->textFont = nullptr;
}

void ConstructCurveShape(RuntimeObject* object)
{
    CurveShapeObject* s = AsCurve(object);
    s->base.code = kCurveShapeCode;
    s->x2 = s->y2 = 100.0;
    s->base.fill = 0.0;
    s->base.border = 1.0;
}

void ConstructGroup2D(RuntimeObject* object)
{
    Group2DObject* g = AsGroup(object);
    g->base.code = kGroup2DCode;
    g->members.step = 16;
}

void ConstructFigureShape(RuntimeObject* object)
{
    Group2DObject* g = AsGroup(object);
    g->base.code = kFigureShapeCode;
    g->members.step = 16;
}

// Members released by a group that goes while another group is going:
// released by the outermost one, so that nested groups go one after the
// other instead of inside each other, whatever their depth.
SimpleVector<RuntimeObject*>* sMembersToRelease;
bool sReleasingMembers;

void DestroyGroup(RuntimeObject* object)
{
    Group2DObject* g = AsGroup(object);
    Object2DObject** items = g->members.items;
    const unsigned long count = g->members.count;
    g->members.items = nullptr;
    g->members.count = g->members.capacity = 0;
    if (!sMembersToRelease) sMembersToRelease = new SimpleVector<RuntimeObject*>;
    for (unsigned long i = count; i-- > 0;) sMembersToRelease->push_back(&items[i]->header);
    delete[] items;
    if (sReleasingMembers) return;
    sReleasingMembers = true;
    while (sMembersToRelease->count) RuntimeUnlockObject(sMembersToRelease->pop_back());
    sReleasingMembers = false;
}

// A new member must be an object, and must not make the group contain
// itself; false (after the raise) when it is refused.
bool AcceptMember(Group2DObject* group, RuntimeObject* member)
{
    if (!member) {
        RaiseNilObjectException();
        return false;
    }
    if (WouldMakeGroupCycle(group, AsShape(member))) {
        RaiseExceptionClassWMessage(InvalidParentExceptionClass(), string("A group cannot contain itself."), 0);
        return false;
    }
    return true;
}

// A curve of a figure, the points given as Singles.
void AddCurve(RuntimeObject* figure, int32_t order, const float* points, int count)
{
    if (!figure) {
        RaiseNilObjectException();
        return;
    }
    RuntimeObject* object = CreateInstance(CurveShapeClass());
    if (!object) return;
    CurveShapeObject* curve = AsCurve(object);
    curve->order = order;
    curve->base.x = points[0];
    curve->base.y = points[1];
    curve->x2 = points[2];
    curve->y2 = points[3];
    for (int i = 4; i + 1 < count; i += 2) {
        curve->control[(i - 4) / 2][0] = points[i];
        curve->control[(i - 4) / 2][1] = points[i + 1];
    }
    Group2DAppend(figure, object);
    RuntimeUnlockObject(object);
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry points.

extern "C" {

int32_t RectShapeContains(RuntimeObject* shape, double x, double y)
{
    QZ_ENTRY_FRAME();
    if (!shape) {
        RaiseNilObjectException();
        return 0;
    }
    return ShapeContains(reinterpret_cast<RectShapeObject*>(shape), x, y) ? 1 : 0;
}

void Object2DDoubleSetter(RuntimeObject* object, int32_t offset, double value)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    Object2DObject* s = AsShape(object);
    switch (offset) {
    case offsetof(Object2DObject, x): Object2DSetXY(s, value, s->y); break;
    case offsetof(Object2DObject, y): Object2DSetXY(s, s->x, value); break;
    case offsetof(Object2DObject, rotation): Object2DSetRotation(s, value); break;
    case offsetof(Object2DObject, scale): Object2DSetScale(s, value); break;
    default: FieldAt(object, offset) = value;
    }
}

double doublePercentGetter(RuntimeObject* object, int32_t offset)
{
    QZ_ENTRY_FRAME();
    return object ? FieldAt(object, offset) * 100 : 0;
}

void doublePercentSetter(RuntimeObject* object, int32_t offset, double value)
{
    QZ_ENTRY_FRAME();
    if (object) FieldAt(object, offset) = value * 0.01;
}

void ArcStartAngleSetter(RuntimeObject* object, int32_t offset, double value)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    double a = fmod(value, 2 * M_PI);
    if (a < 0) a += 2 * M_PI;
    FieldAt(object, offset) = a;
}

void CurveOrderSetter(RuntimeObject* object, int32_t offset, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    if ((uint32_t)value > 2) {
        RaiseOutOfBoundsException();
        return;
    }
    intSetter(object, offset, value);
}

}  // extern "C"

namespace {

double GetControl(RuntimeObject* curve, int32_t index, int axis)
{
    if (!curve) {
        RaiseNilObjectException();
        return 0;
    }
    if ((uint32_t)index > 1) {
        RaiseOutOfBoundsException();
        return 0;
    }
    return AsCurve(curve)->control[index][axis];
}

void SetControl(RuntimeObject* curve, int32_t index, int axis, double value)
{
    if (!curve) {
        RaiseNilObjectException();
        return;
    }
    if ((uint32_t)index > 1) {
        RaiseOutOfBoundsException();
        return;
    }
    AsCurve(curve)->control[index][axis] = value;
}

}  // namespace

extern "C" {

double CurveGetControlX(RuntimeObject* curve, int32_t index)
{
    QZ_ENTRY_FRAME();
    return GetControl(curve, index, 0);
}

double CurveGetControlY(RuntimeObject* curve, int32_t index)
{
    QZ_ENTRY_FRAME();
    return GetControl(curve, index, 1);
}

void CurveSetControlX(RuntimeObject* curve, int32_t index, double value)
{
    QZ_ENTRY_FRAME();
    SetControl(curve, index, 0, value);
}

void CurveSetControlY(RuntimeObject* curve, int32_t index, double value)
{
    QZ_ENTRY_FRAME();
    SetControl(curve, index, 1, value);
}

void PixmapShapeConstructor(RuntimeObject* shape)
{
    QZ_ENTRY_FRAME();
    if (shape) ConstructPixmapShape(shape);
}

void PixmapShapeImageCtor(RuntimeObject* shape, RuntimeObject* image)
{
    QZ_ENTRY_FRAME();
    if (!shape) return;
    PixmapShapeObject* s = reinterpret_cast<PixmapShapeObject*>(shape);
    ConstructPixmapShape(shape);
    RuntimeObject* old = s->image;
    s->image = nullptr;
    Drawable* surface = image ? reinterpret_cast<PictureObject*>(image)->drawable : nullptr;
    if (surface) {
        int width = 0, height = 0;
        surface->getSize(width, height);
        RuntimeLockObject(image);
        s->image = image;
        s->rect.width = s->sourceWidth = width;
        s->rect.height = s->sourceHeight = height;
    }
    RuntimeUnlockObject(old);
}

int32_t Group2DCount(RuntimeObject* group, int32_t)
{
    QZ_ENTRY_FRAME();
    return group ? (int32_t)AsGroup(group)->members.count : 0;
}

void Group2DAppend(RuntimeObject* group, RuntimeObject* member)
{
    QZ_ENTRY_FRAME();
    if (!group) {
        RaiseNilObjectException();
        return;
    }
    Group2DObject* g = AsGroup(group);
    if (!AcceptMember(g, member)) return;
    RuntimeLockObject(member);
    g->members.push_back(AsShape(member));
}

void Group2DInsert(RuntimeObject* group, int32_t index, RuntimeObject* member)
{
    QZ_ENTRY_FRAME();
    if (!group) {
        RaiseNilObjectException();
        return;
    }
    Group2DObject* g = AsGroup(group);
    if (index < 0 || (uint32_t)index > g->members.count) {
        RaiseOutOfBoundsException();
        return;
    }
    if (!AcceptMember(g, member)) return;
    RuntimeLockObject(member);
    g->members.insert(AsShape(member), (unsigned long)index);
}

RuntimeObject* Group2DGetItem(RuntimeObject* group, int32_t index)
{
    QZ_ENTRY_FRAME();
    if (!group) {
        RaiseNilObjectException();
        return nullptr;
    }
    Group2DObject* g = AsGroup(group);
    if (index < 0 || (uint32_t)index >= g->members.count) {
        RaiseOutOfBoundsException();
        return nullptr;
    }
    RuntimeObject* member = &g->members.items[index]->header;
    RuntimeLockObject(member);
    return member;
}

void Group2DSetItem(RuntimeObject* group, int32_t index, RuntimeObject* member)
{
    QZ_ENTRY_FRAME();
    if (!group) {
        RaiseNilObjectException();
        return;
    }
    Group2DObject* g = AsGroup(group);
    if (index < 0 || (uint32_t)index >= g->members.count) {
        RaiseOutOfBoundsException();
        return;
    }
    if (!AcceptMember(g, member)) return;
    RuntimeLockObject(member);
    RuntimeObject* old = &g->members.items[index]->header;
    g->members.items[index] = AsShape(member);
    RuntimeUnlockObject(old);
}

void Group2DRemoveByObject(RuntimeObject* group, RuntimeObject* member)
{
    QZ_ENTRY_FRAME();
    if (!group) {
        RaiseNilObjectException();
        return;
    }
    Group2DObject* g = AsGroup(group);
    for (unsigned long i = 0; i < g->members.count; ++i) {
        if (&g->members.items[i]->header == member) {
            g->members.deleteIdx(i);
            RuntimeUnlockObject(member);
            return;
        }
    }
}

void Group2DRemoveByIndex(RuntimeObject* group, int32_t index)
{
    QZ_ENTRY_FRAME();
    if (!group) {
        RaiseNilObjectException();
        return;
    }
    Group2DObject* g = AsGroup(group);
    if (index < 0 || (uint32_t)index >= g->members.count) {
        RaiseOutOfBoundsException();
        return;
    }
    RuntimeObject* member = &g->members.items[index]->header;
    g->members.deleteIdx((unsigned long)index);
    RuntimeUnlockObject(member);
}

void FigureShapeAddLine(RuntimeObject* figure, float x1, float y1, float x2, float y2)
{
    QZ_ENTRY_FRAME();
    const float points[] = {x1, y1, x2, y2};
    AddCurve(figure, 0, points, 4);
}

void FigureShapeAddQuad(RuntimeObject* figure, float x1, float y1, float x2, float y2, float cx1, float cy1)
{
    QZ_ENTRY_FRAME();
    const float points[] = {x1, y1, x2, y2, cx1, cy1};
    AddCurve(figure, 1, points, 6);
}

void FigureShapeAddCubic(RuntimeObject* figure, float x1, float y1, float x2, float y2, float cx1, float cy1,
                         float cx2, float cy2)
{
    QZ_ENTRY_FRAME();
    const float points[] = {x1, y1, x2, y2, cx1, cy1, cx2, cy2};
    AddCurve(figure, 2, points, 8);
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class descriptions.

#define QZ_ACCESSOR(function) (void*)function, #function
#define QZ_FIELD(record, field) (int32_t) offsetof(record, field)

namespace {

ObjectParameterTemplate Parameter(const char* name, PropertyType* type)
{
    return ObjectParameterTemplate{name, type, 0, 0, {0, 0}, 0, {0, 0, 0, 0}};
}

ObjectDefinition* Describe(ObjectDefinition& definition, const char* name, ObjectDefinition* super, int32_t size,
                           RuntimeObjectHook constructor, RuntimeObjectHook destructor,
                           ObjectInstanceTemplate* properties, long propertyCount, PropertyMethod* methods,
                           long methodCount)
{
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.super = super;
    definition.objectSize = size;
    definition.constructor = constructor;
    definition.destructor = destructor;
    definition.SetPropertyListHead(FillInstances(properties, propertyCount));
    definition.methods = FillMethods(methods, methodCount);
    definition.className = string(name);
    return &definition;
}

// The members of Group2D and FigureShape: the same operations, declared
// with the member type of each.
void GroupMethods(PropertyMethod* methods, ObjectParameterTemplate* parameters, const char* memberName,
                  ObjectDefinition* memberType)
{
    parameters[0] = Parameter(memberName, memberType);
    parameters[1] = Parameter("index", &integerType);
    parameters[2] = Parameter(memberName, memberType);
    parameters[3] = Parameter("index", &integerType);
    SetUpMethod(methods[0], "Append", &parameters[0], 1, nullptr, QZ_ACCESSOR(Group2DAppend));
    SetUpMethod(methods[1], "Insert", &parameters[1], 2, nullptr, QZ_ACCESSOR(Group2DInsert));
    SetUpMethod(methods[2], "Item", &parameters[3], 1, memberType, QZ_ACCESSOR(Group2DGetItem));
    methods[2].implementations[1].function = (void*)Group2DSetItem;
    methods[2].implementations[1].entryName = "Group2DSetItem";
    SetUpMethod(methods[3], "Remove", &parameters[0], 1, nullptr, QZ_ACCESSOR(Group2DRemoveByObject));
    SetUpMethod(methods[4], "Remove", &parameters[3], 1, nullptr, QZ_ACCESSOR(Group2DRemoveByIndex));
}

}  // namespace

ObjectDefinition* Object2DClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[] = {
        {0, "X", &doubleType, QZ_ACCESSOR(doubleGetter), QZ_ACCESSOR(Object2DDoubleSetter), QZ_FIELD(Object2DObject, x), 0},
        {0, "Y", &doubleType, QZ_ACCESSOR(doubleGetter), QZ_ACCESSOR(Object2DDoubleSetter), QZ_FIELD(Object2DObject, y), 0},
        {0, "Rotation", &doubleType, QZ_ACCESSOR(doubleGetter), QZ_ACCESSOR(Object2DDoubleSetter),
         QZ_FIELD(Object2DObject, rotation), 0},
        {0, "Scale", &doubleType, QZ_ACCESSOR(doubleGetter), QZ_ACCESSOR(Object2DDoubleSetter),
         QZ_FIELD(Object2DObject, scale), 0},
        {0, "Fill", &doubleType, QZ_ACCESSOR(doublePercentGetter), QZ_ACCESSOR(doublePercentSetter),
         QZ_FIELD(Object2DObject, fill), 0},
        {0, "FillColor", &colourType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter),
         QZ_FIELD(Object2DObject, fillColor), 0},
        {0, "Border", &doubleType, QZ_ACCESSOR(doublePercentGetter), QZ_ACCESSOR(doublePercentSetter),
         QZ_FIELD(Object2DObject, border), 0},
        {0, "BorderColor", &colourType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter),
         QZ_FIELD(Object2DObject, borderColor), 0},
        {0, "BorderWidth", &doubleType, QZ_ACCESSOR(doubleGetter), QZ_ACCESSOR(doubleSetter),
         QZ_FIELD(Object2DObject, borderWidth), 0},
    };
    return Describe(definition, "Object2D", nullptr, sizeof(Object2DObject), ConstructObject2D, nullptr, properties,
                    9, nullptr, 0);
}

ObjectDefinition* RectShapeClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[] = {
        {0, "Width", &doubleType, QZ_ACCESSOR(doubleGetter), QZ_ACCESSOR(doubleSetter), QZ_FIELD(RectShapeObject, width), 0},
        {0, "Height", &doubleType, QZ_ACCESSOR(doubleGetter), QZ_ACCESSOR(doubleSetter),
         QZ_FIELD(RectShapeObject, height), 0},
    };
    static ObjectParameterTemplate point[2] = {Parameter("x", &doubleType), Parameter("y", &doubleType)};
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "Contains", point, 2, &booleanType, QZ_ACCESSOR(RectShapeContains));
    return Describe(definition, "RectShape", Object2DClass(), sizeof(RectShapeObject), ConstructRectShape, nullptr,
                    properties, 2, methods, 1);
}

ObjectDefinition* RoundRectShapeClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[] = {
        {0, "Segments", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter),
         QZ_FIELD(RoundRectShapeObject, segments), 0},
        {0, "CornerWidth", &doubleType, QZ_ACCESSOR(doubleGetter), QZ_ACCESSOR(doubleSetter),
         QZ_FIELD(RoundRectShapeObject, cornerWidth), 0},
        {0, "CornerHeight", &doubleType, QZ_ACCESSOR(doubleGetter), QZ_ACCESSOR(doubleSetter),
         QZ_FIELD(RoundRectShapeObject, cornerHeight), 0},
    };
    return Describe(definition, "RoundRectShape", RectShapeClass(), sizeof(RoundRectShapeObject),
                    ConstructRoundRectShape, nullptr, properties, 3, nullptr, 0);
}

ObjectDefinition* OvalShapeClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[] = {
        {0, "Segments", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter),
         QZ_FIELD(OvalShapeObject, segments), 0},
    };
    return Describe(definition, "OvalShape", RectShapeClass(), sizeof(OvalShapeObject), ConstructOvalShape, nullptr,
                    properties, 1, nullptr, 0);
}

ObjectDefinition* ArcShapeClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[] = {
        {0, "StartAngle", &doubleType, QZ_ACCESSOR(doubleGetter), QZ_ACCESSOR(ArcStartAngleSetter),
         QZ_FIELD(ArcShapeObject, startAngle), 0},
        {0, "ArcAngle", &doubleType, QZ_ACCESSOR(doubleGetter), QZ_ACCESSOR(doubleSetter),
         QZ_FIELD(ArcShapeObject, arcAngle), 0},
    };
    return Describe(definition, "ArcShape", OvalShapeClass(), sizeof(ArcShapeObject), ConstructArcShape, nullptr,
                    properties, 2, nullptr, 0);
}

ObjectDefinition* PixmapShapeClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[] = {
        {0, "Image", nullptr, QZ_ACCESSOR(objGetter), QZ_ACCESSOR(objSetter), QZ_FIELD(PixmapShapeObject, image), 0},
        {0, "SourceLeft", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter),
         QZ_FIELD(PixmapShapeObject, sourceLeft), 0},
        {0, "SourceTop", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter),
         QZ_FIELD(PixmapShapeObject, sourceTop), 0},
        {0, "SourceWidth", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter),
         QZ_FIELD(PixmapShapeObject, sourceWidth), 0},
        {0, "SourceHeight", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter),
         QZ_FIELD(PixmapShapeObject, sourceHeight), 0},
    };
    properties[0].type = PictureClass();
    static ObjectParameterTemplate image[1] = {Parameter("image", nullptr)};
    image[0].parameterType = PictureClass();
    static PropertyMethod methods[2];
    SetUpMethod(methods[0], "PixmapShape", nullptr, 0, nullptr, QZ_ACCESSOR(PixmapShapeConstructor));
    SetUpMethod(methods[1], "PixmapShape", image, 1, nullptr, QZ_ACCESSOR(PixmapShapeImageCtor));
    return Describe(definition, "PixmapShape", RectShapeClass(), sizeof(PixmapShapeObject), ConstructPixmapShape,
                    DestroyPixmapShape, properties, 5, methods, 2);
}

ObjectDefinition* StringShapeClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[] = {
        {0, "Text", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter),
         QZ_FIELD(StringShapeObject, text), 0},
        {0, "TextFont", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter),
         QZ_FIELD(StringShapeObject, textFont), 0},
        {0, "TextSize", &doubleType, QZ_ACCESSOR(doubleGetter), QZ_ACCESSOR(doubleSetter),
         QZ_FIELD(StringShapeObject, textSize), 0},
        {0, "Bold", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter), QZ_FIELD(StringShapeObject, bold), 0},
        {0, "Italic", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         QZ_FIELD(StringShapeObject, italic), 0},
        {0, "Underline", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         QZ_FIELD(StringShapeObject, underline), 0},
    };
    return Describe(definition, "StringShape", Object2DClass(), sizeof(StringShapeObject), ConstructStringShape,
                    DestroyStringShape, properties, 6, nullptr, 0);
}

ObjectDefinition* CurveShapeClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[] = {
        {0, "X2", &doubleType, QZ_ACCESSOR(doubleGetter), QZ_ACCESSOR(doubleSetter), QZ_FIELD(CurveShapeObject, x2), 0},
        {0, "Y2", &doubleType, QZ_ACCESSOR(doubleGetter), QZ_ACCESSOR(doubleSetter), QZ_FIELD(CurveShapeObject, y2), 0},
        {0, "Order", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(CurveOrderSetter),
         QZ_FIELD(CurveShapeObject, order), 0},
        {0, "Segments", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter),
         QZ_FIELD(CurveShapeObject, segments), 0},
    };
    static ObjectParameterTemplate index[1] = {Parameter("index", &integerType)};
    static PropertyMethod methods[2];
    SetUpMethod(methods[0], "ControlX", index, 1, &doubleType, QZ_ACCESSOR(CurveGetControlX));
    methods[0].implementations[1].function = (void*)CurveSetControlX;
    methods[0].implementations[1].entryName = "CurveSetControlX";
    SetUpMethod(methods[1], "ControlY", index, 1, &doubleType, QZ_ACCESSOR(CurveGetControlY));
    methods[1].implementations[1].function = (void*)CurveSetControlY;
    methods[1].implementations[1].entryName = "CurveSetControlY";
    return Describe(definition, "CurveShape", Object2DClass(), sizeof(CurveShapeObject), ConstructCurveShape,
                    nullptr, properties, 4, methods, 2);
}

ObjectDefinition* Group2DClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[] = {
        {0, "Count", &integerType, QZ_ACCESSOR(Group2DCount), nullptr, nullptr, 0, 0},
    };
    static ObjectParameterTemplate parameters[4];
    static PropertyMethod methods[5];
    GroupMethods(methods, parameters, "object2D", Object2DClass());
    return Describe(definition, "Group2D", Object2DClass(), sizeof(Group2DObject), ConstructGroup2D, DestroyGroup,
                    properties, 1, methods, 5);
}

ObjectDefinition* FigureShapeClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[] = {
        {0, "Count", &integerType, QZ_ACCESSOR(Group2DCount), nullptr, nullptr, 0, 0},
    };
    static ObjectParameterTemplate parameters[4];
    static ObjectParameterTemplate line[8] = {
        Parameter("x1", &singleType), Parameter("y1", &singleType),  Parameter("x2", &singleType),
        Parameter("y2", &singleType), Parameter("cx1", &singleType), Parameter("cy1", &singleType),
        Parameter("cx2", &singleType), Parameter("cy2", &singleType),
    };
    static PropertyMethod methods[8];
    GroupMethods(methods, parameters, "curveShape", CurveShapeClass());
    SetUpMethod(methods[5], "AddLine", line, 4, nullptr, QZ_ACCESSOR(FigureShapeAddLine));
    SetUpMethod(methods[6], "AddQuad", line, 6, nullptr, QZ_ACCESSOR(FigureShapeAddQuad));
    SetUpMethod(methods[7], "AddCubic", line, 8, nullptr, QZ_ACCESSOR(FigureShapeAddCubic));
    return Describe(definition, "FigureShape", Object2DClass(), sizeof(Group2DObject), ConstructFigureShape,
                    DestroyGroup, properties, 1, methods, 8);
}

void CreateObject2DClasses()
{
    static const IntrinsicClassBuilder kClasses[] = {
        {"Object2D", Object2DClass},
        {"RectShape", RectShapeClass},
        {"RoundRectShape", RoundRectShapeClass},
        {"OvalShape", OvalShapeClass},
        {"ArcShape", ArcShapeClass},
        {"PixmapShape", PixmapShapeClass},
        {"StringShape", StringShapeClass},
        {"CurveShape", CurveShapeClass},
        {"Group2D", Group2DClass},
        {"FigureShape", FigureShapeClass},
    };
    addIntrinsicClasses(kClasses);
}
