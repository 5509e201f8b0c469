/*
 * Gives the pane reports defaults that do nothing, answering false where a surface is asked for.
 */
#include "Common/framework/PaneDelegate.h"

void PaneDelegate::PaneClosing(Pane*) {}

void PaneDelegate::PaneDropObject(Pane*, int, int) {}

bool PaneDelegate::PaneEstablishDrawingSurface()
{
    return false;
}

bool PaneDelegate::PaneResetDrawingSurface()
{
    return false;
}

void PaneDelegate::PaneClipToBounds(Pane*, QZ::Rect*) {}
