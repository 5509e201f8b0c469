// The portable edit control: a pane holding one line or many lines of
// text, a selection, optional per-character styles and the settings of the
// EditField control. The platform class (EditControlGTK) implements it;
// the EditField drives it only through these operations, a StyledText
// object through its StyledTextDelegate face, and the pane reports what
// the user does to one EditControlDelegate.
//
// Positions, offsets and lengths count characters of the text (Unicode
// characters of the UTF-8 text the widget holds), from 0.
#pragma once

#include <stdint.h>

#include "Common/controls/DataAwareClass.h"
#include "Common/controls/FileTextBounds.h"
#include "Common/framework/FontStructure.h"
#include "Common/framework/StyledTextDelegate.h"
#include "Common/framework/SubPane.h"
#include "Universal/QZString.h"

class EditControl;
class FolderItemImpUnix;
struct RuntimeGraphics;

// What an edit control reports. The defaults answer false and do nothing,
// except the string form of the key press.
class EditControlDelegate {
public:
    // Never called by the pane: the EditField's Mask applies edits through
    // it (true: the edit was applied).
    virtual bool EditControlTextChanging(EditControl* pane, long deleteStart, long deleteCount, long insertAt,
                                         string inserted, bool keepSelected);
    // The text changed, for any reason.
    virtual void EditControlTextChange(EditControl* pane);
    // The selection's start or length differ from the last ones seen.
    virtual void EditControlSelChange(EditControl* pane);
    virtual bool EditControlTabbedInto(EditControl* pane);
    virtual void EditControlGainedFocus(EditControl* pane);
    virtual void EditControlLostFocus(EditControl* pane);
    // A key reaches the pane; true: consumed, the text does not see it.
    virtual bool EditControlHandleKeyPress(EditControl* pane, unsigned char character, unsigned char keyCode,
                                           short modifiers);
    // Default: the key in Mac Roman, its first byte (0 for none) to the
    // byte form with the same key code and modifiers.
    virtual bool EditControlHandleKeyPress(EditControl* pane, string key, unsigned char keyCode, short modifiers);
    virtual bool EditControlHandleCmdKeyPress(EditControl* pane, unsigned char character, unsigned char keyCode,
                                              short modifiers);
    // Menus are being enabled while the pane has the focus, and just
    // before every selection change report.
    virtual void EditControlEnableMenuOptions(EditControl* pane);
    virtual bool EditControlHandleMenuCommand(EditControl* pane, int command);
    // A language menu item chosen while the pane has the focus.
    virtual bool EditControlHandleRuntimeMenuCommand(EditControl* pane, RunMenuItem* item);
    virtual bool EditControlHandleAction(EditControl* pane, int action);
    // Pane-relative points; true from the mouse-down captures the mouse.
    virtual bool EditControlHandleMouseDown(EditControl* pane, int x, int y);
    virtual bool EditControlHandleMouseUp(EditControl* pane, int x, int y);

protected:
    ~EditControlDelegate() = default;  // the pane never deletes its delegate
};

class EditControl : public ContainerPane, public DataAwareClass, public StyledTextDelegate {
public:
    EditControl(ContainerPane* parent, int tabPage, QZ::Rect bounds);
    ~EditControl() override;

    // Only when it does not refuse the focus and is enabled, visible and
    // visible on its tab page; the widget is not asked.
    bool AcceptFocus() override;
    // Detaches the owner's StyledText object (it then reaches no pane) and
    // forgets the owner before the closing protocol.
    void Close() override;

    // Text.
    virtual string GetText(unsigned long encoding) = 0;
    // Characters of the UTF-8 text.
    virtual long GetTextLength();
    // The style stream (StyleStream.h).
    virtual string GetTextStyle() = 0;
    virtual void SetText(string text) = 0;
    virtual void SetTextAndStyle(string text, string style) = 0;
    virtual void SetSelection(int start, int end) = 0;
    virtual bool HasSelection() = 0;
    virtual void EditCut() = 0;
    virtual void EditCopy() = 0;
    virtual void EditPaste() = 0;
    virtual void EditClear() = 0;
    virtual int GetSelStart() = 0;
    virtual void SetSelStart(int start) = 0;
    virtual int GetSelEnd() = 0;
    virtual int GetSelLength() = 0;
    virtual bool IsMultiline();
    virtual void SetSelLength(int length) = 0;
    virtual string GetSelText(unsigned long encoding) = 0;
    virtual void SetSelText(string text) = 0;
    virtual void setDelegate(EditControlDelegate* delegate) = 0;
    virtual EditControlDelegate* getDelegate() = 0;
    virtual bool IsReadOnly() = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual void getFont(FontStructure& font) = 0;
    virtual void setFont(FontStructure font) = 0;
    virtual void setMultiline(bool multiline);
    virtual void setPasswordMode(bool password) = 0;
    virtual void setLimitText(int limit) = 0;
    virtual void setAcceptTabs(bool accept) = 0;
    virtual void setWrapWidth(int width) = 0;
    virtual int getWrapWidth() = 0;
    virtual void setTextColor(QZ::RGBColor* colour) = 0;
    virtual void setBackgroundColor(QZ::RGBColor* colour) = 0;
    // Styles of the selection.
    virtual void setSelectionBold(bool on) = 0;
    virtual void setSelectionUnderline(bool on) = 0;
    virtual void setSelectionItalic(bool on) = 0;
    virtual void setSelectionOutline(bool on) = 0;
    virtual void setSelectionShadow(bool on) = 0;
    virtual void setSelectionCondensed(bool on) = 0;
    virtual void setSelectionExtended(bool on) = 0;
    virtual void setSelectionPlain(bool on) = 0;
    virtual void setSelectionTextFont(string name) = 0;
    virtual void setSelectionTextSize(int size) = 0;
    virtual void setSelectionTextColor(const QZ::RGBColor& colour) = 0;
    // Lines, points and scrolling.
    virtual int GetScrollRow();
    virtual void SetScrollRow(int row);
    virtual int GetScrollPosX();
    virtual void SetScrollPosX(int x);
    virtual int LineNumAtCharPos(int position);
    virtual int CharPosAtLineNum(int line);
    virtual int CharPosAtXY(int x, int y);
    virtual int InsertionPosAtXY(int x, int y);
    virtual bool getSelectionBold() = 0;
    virtual bool getSelectionUnderline() = 0;
    virtual bool getSelectionItalic() = 0;
    virtual bool getSelectionOutline() = 0;
    virtual bool getSelectionShadow() = 0;
    virtual bool getSelectionCondensed() = 0;
    virtual bool getSelectionExtended() = 0;
    virtual bool getSelectionPlain() = 0;
    virtual string getSelectionTextFont() = 0;
    virtual int getSelectionTextSize() = 0;
    virtual void getSelectionTextColor(QZ::RGBColor* colour) = 0;
    virtual void toggleSelectionBold() = 0;
    virtual void toggleSelectionUnderline() = 0;
    virtual void toggleSelectionItalic() = 0;
    virtual void toggleSelectionShadow() = 0;
    virtual void toggleSelectionOutline() = 0;
    virtual void toggleSelectionCondensed() = 0;
    virtual void toggleSelectionExtended() = 0;
    // Paragraph alignment of the whole field: 0 default, 1 left, 2 centre,
    // 3 right.
    virtual void SetAlignment(long alignment);
    virtual void SetSelAlignment(long alignment);
    virtual long GetSelAlignment();
    // (The twenty StyledTextDelegate operations come here in the
    // platform's table.)
    // The text from a file's bytes, and to the file in their place
    // (FileReplacement.h). False when nothing changed: a file past the
    // bounds of FileTextBounds.h, or one that cannot be read, leaves the
    // text as it was, a save that fails the file as it was where it can,
    // and the item's last error says why.
    virtual bool loadFromFile(FolderItemImpUnix* item) = 0;
    virtual bool saveToFile(FolderItemImpUnix* item) = 0;
    // A StyledTextPrinter for the text; nil where the platform has none.
    virtual RuntimeObject* getPrintingObject(RuntimeGraphics* g, int width) = 0;
    // The EditField's binding to a DataControl of its window (kind 0).
    void InitializeBinding() override;
    void RemoveBinding() override;

    int32_t mAlignment;
    uint8_t mUseFocusRing;      // copied from the EditField; nothing hangs on it
    uint8_t mRefusesFocus;      // set by panes that embed an edit control
    RuntimeObject* mOwnerControl;  // the EditField, not counted; null after Close
    uint8_t mMultiline;
};

// The four ways the rest of the system makes an edit field; each copies
// the font. Multi-line fields take a vertical and a horizontal scroll bar
// flag. A styled field keeps per-character styles (multi-line only).
EditControl* newEditControl(EditControlDelegate* delegate, ContainerPane* parent, int tabPage, QZ::Rect bounds,
                            bool border, const FontStructure& font);
EditControl* newMultiLineEditControl(EditControlDelegate* delegate, ContainerPane* parent, int tabPage,
                                     QZ::Rect bounds, bool border, const FontStructure& font, bool vScroll,
                                     bool hScroll);
EditControl* newStyledEditControl(EditControlDelegate* delegate, ContainerPane* parent, int tabPage,
                                  QZ::Rect bounds, bool border, const FontStructure& font);
EditControl* newMultiLineStyledEditControl(EditControlDelegate* delegate, ContainerPane* parent, int tabPage,
                                           QZ::Rect bounds, bool border, const FontStructure& font, bool vScroll,
                                           bool hScroll);

// True when the clipboard offers text.
bool IsTextOnClipboard();
