// Entry points of graphics and printing that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/graphics/GraphicsClasses.h"
#include "Common/kernel/Pending.h"

QZ_PENDING(RectShapeContains)
QZ_PENDING(Group2DCount)
QZ_PENDING(Group2DAppend)
QZ_PENDING(Group2DInsert)
QZ_PENDING(Group2DGetItem)
QZ_PENDING(Group2DSetItem)
QZ_PENDING(Group2DRemoveByObject)
QZ_PENDING(Group2DRemoveByIndex)
QZ_PENDING(Object2DDoubleSetter)
QZ_PENDING(ArcStartAngleSetter)
QZ_PENDING(PixmapShapeImageCtor)
QZ_PENDING(PixmapShapeConstructor)
QZ_PENDING(RuntimeGraphicsDrawObjectXY)
QZ_PENDING(RuntimeGraphicsDrawObject)
QZ_PENDING(doublePercentGetter)
QZ_PENDING(doublePercentSetter)
QZ_PENDING(CurveOrderSetter)
QZ_PENDING(CurveGetControlX)
QZ_PENDING(CurveGetControlY)
QZ_PENDING(CurveSetControlX)
QZ_PENDING(CurveSetControlY)
QZ_PENDING(FigureShapeAddLine)
QZ_PENDING(FigureShapeAddQuad)
QZ_PENDING(FigureShapeAddCubic)
QZ_PENDING(RuntimeGraphicsDrawPicture)
QZ_PENDING(exportPicture)
QZ_PENDING(pictureMaskGetter)
QZ_PENDING(pluginPictureGraphicsGetter)
QZ_PENDING(newPicture)
QZ_PENDING(RuntimeGraphicsStringWidth)
QZ_PENDING(RuntimeGraphicsStringHeight)
QZ_PENDING(RuntimeGraphicsTextHeight)
QZ_PENDING(RuntimeGraphicsTextAscent)

// Class builders and registration functions not built yet (see
// Common/kernel/Pending.h): each registers the class's name and nothing else.
QZ_PENDING_CLASS(PictureClass, "Picture")
QZ_PENDING_CLASS(PrinterSetupClass, "PrinterSetup")
QZ_PENDING_CLASS(RGBSurfaceClass, "RGBSurface")
QZ_PENDING_CLASSES(InitPictureClass, "Picture")
QZ_PENDING_CLASSES(CreateObject2DClasses, "Object2D", "RectShape", "RoundRectShape", "OvalShape", "ArcShape", "PixmapShape", "StringShape", "CurveShape", "Group2D", "FigureShape")

// The printing global functions.
QZ_PENDING_SERVICE(RuntimeOpenPrinter)
QZ_PENDING_SERVICE(RuntimeOpenPrinterDialog)
