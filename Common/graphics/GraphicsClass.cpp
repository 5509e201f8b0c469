// The language Graphics class: the drawing context handed to Paint events
// and the Graphics property of windows. Positions are relative to the
// target pane: each one is moved by the pane's left and top before it
// reaches the context.
#include "Common/graphics/GraphicsObject.h"

#include "Common/graphics/Graphics.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/framework/Pane.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"

namespace {

Graphics* ContextOf(RuntimeObject* object)
{
    return object ? reinterpret_cast<RuntimeGraphics*>(object)->mGraphics : nullptr;
}

// The target pane's top-left corner in its window.
QZ::Point OffsetOf(Graphics* g)
{
    if (!g || !g->mPane) return QZ::Point{0, 0};
    return QZ::Point{g->mPane->mBounds.top, g->mPane->mBounds.left};
}

QZ::Rect PaneRect(Graphics* g, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const QZ::Point d = OffsetOf(g);
    const int left = x + d.h, top = y + d.v;
    return QZ::Rect{(int16_t)top, (int16_t)left, (int16_t)(top + height), (int16_t)(left + width)};
}

void DestroyGraphics(RuntimeObject* object)
{
    RuntimeGraphics* fields = reinterpret_cast<RuntimeGraphics*>(object);
    if (fields->mGraphics) fields->mGraphics->Release();
    fields->mGraphics = nullptr;
}

}  // namespace

RuntimeObject* NewGraphicsObject(Graphics* context)
{
    if (!context) return nullptr;
    RuntimeObject* object = CreateInstance(GraphicsClass());
    if (!object) {
        context->Release();
        return nullptr;
    }
    reinterpret_cast<RuntimeGraphics*>(object)->mGraphics = context;
    return object;
}

extern "C" {

int32_t graphicsForeColorGetter(RuntimeObject* object, int32_t)
{
    Graphics* g = ContextOf(object);
    if (!g) return 0;
    const QZ::RGBColor& c = g->mForeColor;
    return (int32_t)(((c.red >> 8) << 16) | ((c.green >> 8) << 8) | (c.blue >> 8));
}

void graphicsForeColorSetter(RuntimeObject* object, int32_t, int32_t colour)
{
    Graphics* g = ContextOf(object);
    if (!g) return;
    const QZ::RGBColor c = {(uint16_t)(((colour >> 16) & 0xFF) * 257), (uint16_t)(((colour >> 8) & 0xFF) * 257),
                            (uint16_t)((colour & 0xFF) * 257)};
    g->RGBForeColor(c);
}

int32_t graphicsWidthGetter(RuntimeObject* object, int32_t)
{
    Graphics* g = ContextOf(object);
    return g && g->mPane ? g->mPane->mWidth : 0;
}

int32_t graphicsHeightGetter(RuntimeObject* object, int32_t)
{
    Graphics* g = ContextOf(object);
    return g && g->mPane ? g->mPane->mHeight : 0;
}

void RuntimeGraphicsFillRect(RuntimeObject* object, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (Graphics* g = ContextOf(object)) g->FillRect(PaneRect(g, x, y, width, height));
}

void RuntimeGraphicsDrawRect(RuntimeObject* object, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (Graphics* g = ContextOf(object)) g->FrameRect(PaneRect(g, x, y, width, height));
}

void RuntimeGraphicsDrawLine(RuntimeObject* object, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Graphics* g = ContextOf(object);
    if (!g) return;
    const QZ::Point d = OffsetOf(g);
    g->MoveTo(x1 + d.h, y1 + d.v);
    g->LineTo(x2 + d.h, y2 + d.v);
}

void RuntimeGraphicsDrawString(RuntimeObject* object, stringStorage* text, int32_t x, int32_t y, int32_t width)
{
    Graphics* g = ContextOf(object);
    if (!g || !text) return;
    const string s(text);
    if (s.IsEmpty()) return;
    const QZ::Point d = OffsetOf(g);
    if (width == 0) {
        g->DrawString(s, x + d.h, y + d.v, nullptr);
        return;
    }
    const int top = y + d.v - g->FontAscent();
    const QZ::Rect box = {(int16_t)top, (int16_t)(x + d.h), 32767, (int16_t)(x + d.h + width)};
    g->DrawWrapText(s, box, 0);
}

}  // extern "C"

// So far the class carries what windows and their Paint events need: the
// record, the colour, the size and the basic drawing calls.
ObjectDefinition* GraphicsClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[] = {
        {0, "ForeColor", &colourType, (void*)graphicsForeColorGetter, "graphicsForeColorGetter",
         (void*)graphicsForeColorSetter, "graphicsForeColorSetter", 0, 0},
        {0, "Width", &integerType, (void*)graphicsWidthGetter, "graphicsWidthGetter", nullptr, nullptr, 0, 0},
        {0, "Height", &integerType, (void*)graphicsHeightGetter, "graphicsHeightGetter", nullptr, nullptr, 0, 0},
    };
    static ObjectParameterTemplate box[4] = {
        {"x", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"y", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"width", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"height", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate line[4] = {
        {"x1", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"y1", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"x2", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"y2", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate text[4] = {
        {"str", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"x", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"y", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"width", &integerType, 0, 1, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static PropertyMethod methods[4];
    SetUpMethod(methods[0], "DrawLine", line, 4, nullptr, (void*)RuntimeGraphicsDrawLine, "RuntimeGraphicsDrawLine");
    SetUpMethod(methods[1], "DrawRect", box, 4, nullptr, (void*)RuntimeGraphicsDrawRect, "RuntimeGraphicsDrawRect");
    SetUpMethod(methods[2], "FillRect", box, 4, nullptr, (void*)RuntimeGraphicsFillRect, "RuntimeGraphicsFillRect");
    SetUpMethod(methods[3], "DrawString", text, 4, nullptr, (void*)RuntimeGraphicsDrawString,
                "RuntimeGraphicsDrawString");

    definition.staticRecords = 1;
    definition.objectSize = sizeof(RuntimeGraphics);
    definition.destructor = DestroyGraphics;
    definition.SetPropertyListHead(FillInstances(properties, 3));
    definition.methods = FillMethods(methods, 4);
    definition.className = string("Graphics");
    return &definition;
}
