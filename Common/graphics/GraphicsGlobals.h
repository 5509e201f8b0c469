// The process-wide state of the drawing code.
#pragma once

#include "Common/framework/FontStructure.h"

// The small font of dialog-style drawing (list box drawing uses it).
extern FontStructure gSmallDialogFont;

// Once at start-up, before any class registers.
void InitGlobals();
