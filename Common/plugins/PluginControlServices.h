// The services through which a plug-in inspects and changes a control,
// draws through a language Graphics object, and builds or reads pictures.
// Declared here so the definitions and their callers in this code base
// agree on one signature.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Common/plugins/PluginRecords.h"
#include "Universal/Rectangles.h"
#include "Universal/StringStorage.h"

extern "C" {
// The caller owns a lock on the returned name and must release it.
stringStorage* ZEFAGetControlName(RuntimeObject* control);
// Leaves `bounds` unchanged for a null control, so set it beforehand if the control may be null.
void GetControlBounds(RuntimeObject* control, QZ::Rect* bounds);
void PluginGetControlBounds(RuntimeObject* control, QZ::Rect* bounds);
int32_t GetControlVisible(RuntimeObject* control);
void SetControlVisible(RuntimeObject* control, int32_t visible);
int32_t GetTabPanelVisible(RuntimeObject* control);
int32_t ZEFAGetControlEnabled(RuntimeObject* control);
int32_t ZEFAGetControlFocus(RuntimeObject* control);
// Taking the focus away works only on the control that has it.
void ZEFASetControlFocus(RuntimeObject* control, int32_t focus);
void ZEFAInvalidateControl(RuntimeObject* control);
void ZEFAInvalidateControlRect(RuntimeObject* control, int32_t left, int32_t top, int32_t right, int32_t bottom);
RuntimeObject* ZEFAGetControlGraphics(RuntimeObject* control);
void* ZEFAGetControlHandle(RuntimeObject* control);
RuntimeObject* ZEFAGetControlParent(RuntimeObject* control);
RuntimeObject* getControlWindow(RuntimeObject* control);
void* ZEFAGetWindowHandle(RuntimeObject* window);
int32_t ZEFAIsHIViewWindow(RuntimeObject*);
void ZEFASetAccelerator(RuntimeObject*, stringStorage*);
// Releases the string in `style->font` first, so the record must be initialised before the call.
void ZEFAGetGraphicsFontStyle(RuntimeObject* graphics, ZEFAfontStyle* style);
// A null font keeps the present font; the other settings are always applied.
void ZEFASetGraphicsStyle(RuntimeObject* graphics, const ZEFAfontStyle* style);
void* ZEFAGraphicsDC(RuntimeObject* graphics);
void* ZEFAGraphicsGdkDrawable(RuntimeObject* graphics);
// Without `create` the result may be null for a picture that has no mask.
RuntimeObject* ZEFAGetPictureMask(RuntimeObject* picture, int32_t create);
void ZEFAPictureClearCache(RuntimeObject* picture);
RuntimeObject* ZEFABuildPictureFromPictureDescription(void*, int32_t);
RuntimeObject* ZEFABuildPictureFromGWorld(void*, int32_t);
// `rowBytes` must cover a full row: a width of 10 needs at least 30 for layouts 1 and 2, and 40
// for layouts 3 and 4. Otherwise the result is null.
RuntimeObject* ZEFABuildPictureFromBuffer(int32_t width, int32_t height, int32_t pixelType, const uint8_t* bytes,
                                          int32_t rowBytes);
void lockPictureDescription(RuntimeObject* picture, ZEFApictureDescription* description);
// After a result of 1, call unlockPictureDescription when done with the description.
int32_t ZEFALockPictureDescription(RuntimeObject* picture, ZEFApictureDescription* description, int32_t flag);
void unlockPictureDescription(RuntimeObject* picture);
void ZEFADrawPicturePrimitive(RuntimeObject* graphics, RuntimeObject* picture, const QZ::Rect* bounds, int32_t flags);
}
