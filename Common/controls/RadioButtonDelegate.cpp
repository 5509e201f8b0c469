/*
 * Gives the radio button reports empty defaults, so a delegate overrides just those it needs; both
 * mouse reports answer false.
 */
#include "Common/controls/RadioButton.h"

void RadioButtonDelegate::RadioButtonSet(RadioButton*) {}

void RadioButtonDelegate::RadioButtonUnset(RadioButton*) {}

bool RadioButtonDelegate::RadioButtonMouseDown(RadioButton*, int, int)
{
    return false;
}

bool RadioButtonDelegate::RadioButtonMouseUp(RadioButton*, int, int)
{
    return false;
}

void RadioButtonDelegate::RadioButtonGotFocus(RadioButton*) {}

void RadioButtonDelegate::RadioButtonLostFocus(RadioButton*) {}
