/*
 * Gives each push button report a default that does nothing, so a delegate overrides only those it
 * needs.
 */
#include "Common/controls/PushButton.h"

void PushButtonDelegate::PushButtonClicked(PushButton*) {}

bool PushButtonDelegate::PushButtonMouseDown(PushButton*, int, int)
{
    return false;
}

bool PushButtonDelegate::PushButtonMouseUp(PushButton*, int, int)
{
    return false;
}

void PushButtonDelegate::PushButtonGotFocus(PushButton*) {}

void PushButtonDelegate::PushButtonLostFocus(PushButton*) {}
