// The language ContextualMenu control: a list of text rows that pops up
// at the mouse and reports the chosen row's text through its Action event.
// It has no pane; its rows live in a contextual-menu context, made when the
// first row is added or the menu is first opened. Compiled images address
// its fields by offset, so the layout is a contract.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeControl.h"

class CMMContext;

struct ContextualMenuControl {
    RuntimeControl control;
    // UseCMM: stored and passed to the pop-up; without effect here.
    uint8_t useCMM;
    uint8_t unused[3];
    // Owned; none until the first row or opening.
    CMMContext* context;
};
static_assert(sizeof(ContextualMenuControl) == 108, "a ContextualMenu is 108 bytes");
static_assert(offsetof(ContextualMenuControl, useCMM) == 100 && offsetof(ContextualMenuControl, context) == 104,
              "ContextualMenu: UseCMM, context");

// Action(item As String).
extern ObjectHookTemplate ContextualMenuHooks[1];

extern "C" {
// DeleteAllRows: closes the context; the next row starts a new one.
void contextualMenuResetContent(RuntimeObject* control);
// AddRow(Text As String): a row with that text and no data.
void contextualMenuAddRow(RuntimeObject* control, stringStorage* text);
// AddSeparator().
void contextualMenuAddSeparator(RuntimeObject* control);
// Open(): pops the rows up at the mouse, waits until the menu closes and
// fires Action with the chosen row's text, if a row was chosen.
void contextualMenuOpen(RuntimeObject* control);
// The destroy hook: closes and forgets the context.
void RuntimeContextualMenuDestructor(RuntimeObject* control);
}
