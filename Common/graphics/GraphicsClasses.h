// The class builders and registration functions of graphics and printing
// that start-up registers.
#pragma once

class ObjectDefinition;

ObjectDefinition* GraphicsClass();
ObjectDefinition* PictureClass();
ObjectDefinition* PrinterSetupClass();
ObjectDefinition* RGBSurfaceClass();
// Registers Picture (and the entry name of the picture packer).
void InitPictureClass();
// Registers Object2D and the shape classes.
void CreateObject2DClasses();
