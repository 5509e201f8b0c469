// The DataControl: the language record navigator (its runtime object and
// bound controls), the record logic over its query's cursor, and the pane
// that draws its four buttons and caption. The record logic lives in
// DataControlRecords, which the pane derives from, so that it works the same
// whether or not the native pane can be drawn.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "Common/framework/FontStructure.h"
#include "Common/framework/SubPane.h"
#include "Common/kernel/ObjFontStructure.h"
#include "Common/kernel/RuntimeControl.h"
#include "Universal/QZString.h"
#include "Universal/Rectangles.h"

struct DatabaseObject;
struct DatabaseCursorObject;
struct RuntimeDataControl;
class DataControlRecords;

// What the pane reports; RunDataControlDelegate turns each into the event
// of the same name. The Booleans are the handlers' answers (False without
// a handler).
class DataControlDelegate {
public:
    virtual ~DataControlDelegate() = default;
    virtual bool DataControlAddNew(RuntimeDataControl* control) = 0;
    virtual void DataControlDelete(RuntimeDataControl* control) = 0;
    virtual bool DataControlMoveFirst(RuntimeDataControl* control) = 0;
    virtual bool DataControlMoveLast(RuntimeDataControl* control) = 0;
    virtual bool DataControlMoveNext(RuntimeDataControl* control) = 0;
    virtual bool DataControlMovePrev(RuntimeDataControl* control) = 0;
    virtual void DataControlReposition(RuntimeDataControl* control, int32_t row) = 0;
    virtual void DataControlUpdate(RuntimeDataControl* control) = 0;
    virtual bool DataControlValidate(RuntimeDataControl* control, int32_t action) = 0;
};

class RunDataControlDelegate : public DataControlDelegate {
public:
    bool DataControlAddNew(RuntimeDataControl* control) override;
    void DataControlDelete(RuntimeDataControl* control) override;
    bool DataControlMoveFirst(RuntimeDataControl* control) override;
    bool DataControlMoveLast(RuntimeDataControl* control) override;
    bool DataControlMoveNext(RuntimeDataControl* control) override;
    bool DataControlMovePrev(RuntimeDataControl* control) override;
    void DataControlReposition(RuntimeDataControl* control, int32_t row) override;
    void DataControlUpdate(RuntimeDataControl* control) override;
    bool DataControlValidate(RuntimeDataControl* control, int32_t action) override;
};

// The codes the Validate event receives.
enum ValidAction : int32_t { kValidInsert = 0, kValidUpdate = 1, kValidDelete = 2 };

// One bound control. The node holds no reference: its slot is watched, so
// it reads nil once the control is gone and the DataControl passes it by.
struct BoundControlNode {
    RuntimeObject* control;
    int32_t kind;  // DataBindKind
    BoundControlNode* next;
};

struct RuntimeDataControl {
    RuntimeControl control;
    DataControlDelegate* delegate;  // owned; made by CreatePane
    stringStorage* caption;
    stringStorage* tableName;
    stringStorage* sqlQuery;
    DatabaseObject* database;  // counted
    ObjFontStructure font;
    BoundControlNode* boundControls;  // newest first
    int16_t textAlign;
    uint8_t unused1[2];
    int32_t textColor;  // 0xRRGGBB
    uint8_t readOnly;
    uint8_t commit;
    uint8_t unused2[2];
    RuntimeObject* encoding;  // TextEncoding, counted
    // The record logic of the pane while the pane exists (the pane clears
    // it when it goes).
    DataControlRecords* records;
};
static_assert(offsetof(RuntimeDataControl, delegate) == 100 && offsetof(RuntimeDataControl, caption) == 104 &&
                  offsetof(RuntimeDataControl, tableName) == 108 && offsetof(RuntimeDataControl, sqlQuery) == 112 &&
                  offsetof(RuntimeDataControl, database) == 116 && offsetof(RuntimeDataControl, font) == 120,
              "DataControl: delegate, Caption, TableName, SQLQuery, Database, font");
static_assert(offsetof(RuntimeDataControl, boundControls) == 132 && offsetof(RuntimeDataControl, textAlign) == 136 &&
                  offsetof(RuntimeDataControl, textColor) == 140 && offsetof(RuntimeDataControl, readOnly) == 144 &&
                  offsetof(RuntimeDataControl, commit) == 145 && offsetof(RuntimeDataControl, encoding) == 148,
              "DataControl: bound controls, TextAlign, TextColor, ReadOnly, Commit, Encoding");

// The list box services the DataControl uses on bound list boxes: the list
// box class's own entry points, reached through this table so that a list
// can be stood in for; a table with a missing service passes list boxes by.
struct BoundListServices {
    int32_t (*count)(RuntimeObject* list, int32_t);                           // ListCount
    stringStorage* (*cell)(RuntimeObject* list, int32_t row, int32_t column);  // Cell
    stringStorage* (*text)(RuntimeObject* list, int32_t);                      // Text of the selection
    int32_t (*selected)(RuntimeObject* list, int32_t);                         // ListIndex, -1 for none
    void (*select)(RuntimeObject* list, int32_t, int32_t row);                 // ListIndex
};
BoundListServices& DataControlListServices();

// The navigator's geometry, from the pane's bounds (window coordinates).
enum NavButton : int32_t { kNavNone = 0, kNavFirst = 1, kNavPrevious = 2, kNavNext = 3, kNavLast = 4 };
int DataControlButtonWidth(const QZ::Rect& bounds);
QZ::Rect DataControlButtonRect(const QZ::Rect& bounds, int32_t button);
QZ::Rect DataControlCaptionFrame(const QZ::Rect& bounds);
// The rectangles holding the backward (first, previous) and forward (next,
// last) buttons.
QZ::Rect DataControlLeftPart(const QZ::Rect& bounds);
QZ::Rect DataControlRightPart(const QZ::Rect& bounds);
// The usable button under the point (first, previous, next, last tried in
// that order), kNavNone for none.
int32_t DataControlHitTest(const QZ::Rect& bounds, int x, int y, bool backward, bool forward);
// Where the caption starts for a text of `textWidth` pixels.
int DataControlCaptionX(const QZ::Rect& bounds, int alignment, int textWidth);

// The record logic: cursor, current row, counted rows, field list, button
// groups and the bound controls of the runtime object.
class DataControlRecords {
public:
    DataControlRecords();
    virtual ~DataControlRecords();
    DataControlRecords(const DataControlRecords&) = delete;
    DataControlRecords& operator=(const DataControlRecords&) = delete;

    // What the pane redraws when the groups change (nothing without one).
    enum Part { kLeftPart, kRightPart, kWholePane };
    virtual void InvalidatePart(Part) {}

    void PopulateFieldArray();
    void DisposeFieldArray();
    void PopulateCursor();
    void ReInitializeCursor();
    int32_t GetRowCount();
    void MoveTo(int32_t row);
    void HandleRecordChange(int32_t row);
    void ResetButtons();
    string GetColumnValue(const string& column, bool& missing);
    void PopulateDataForControls();
    bool IsRecordModified();
    // Saves the edits of the bound controls to the current row; false when
    // the save was refused (the edits then stay, see the definition).
    bool CheckIfRecordModified();
    void ClearBoundControls();
    void AddNewRecord();
    void DeleteRecord();
    void NewRecord();
    void LockRecord();
    void UnlockRecord();
    bool IsRecordLocked();
    // Closes and forgets the cursor, ending the edit first.
    void DropCursor();
    // Advances the cursor one row.
    void Advance();
    // The cursor stands on a row: it exists and is not past its end (an
    // empty result has no row). Without one nothing is shown or saved.
    bool HasRow() const;

    DataControlDelegate* mRowDelegate;  // not owned
    int32_t mRowCount;
    int32_t mPressedButton;
    int32_t mHilitedButton;
    bool mBackward;
    bool mForward;
    RuntimeDataControl* mRuntime;  // not counted
    string mCaption;
    string mTableName;
    string mSQLQuery;
    DatabaseObject* mDatabase;  // not counted: the runtime object holds it
    FontStructure mFont;
    std::vector<string> mFields;
    bool mFieldsFilled;
    DatabaseCursorObject* mCursor;  // counted
    int32_t mCurrentRow;
    int16_t mTextAlign;
    int32_t mTextColor;

private:
    bool ReadOnly() const;
};

// The pane: a drawing area showing the buttons and the framed caption.
class DataControl : public SubPane, public DataControlRecords {
public:
    DataControl(DataControlDelegate* delegate, ContainerPane* parent, int tabPanelIndex, QZ::Rect bounds);
    ~DataControl() override;

    void Redraw(Graphics* g) override;
    bool HandleClick(int x, int y, int modifiers) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseUp(int x, int y) override;
    void HandleMouseExit() override;
    bool GetBaseline(int& baseline) override;
    void EnablePane(unsigned char enable, unsigned char redraw) override;
    bool UpdateBounds(QZ::Rect* bounds) override;

    void InvalidatePart(Part part) override;
    int CalculateButtonWidth() { return DataControlButtonWidth(mBounds); }
    void RemoveHilightOnButton();
    void DrawNavigationalButton(Graphics* g, const QZ::Rect& rect, int32_t button, int state);
    // The caption's colour as drawn: pale when inactive or disabled.
    QZ::RGBColor CaptionColour() const;
};

// The language class's operations that the pane and the action parts use.
extern "C" {
void DataControlAddBindControl(RuntimeObject* dataControl, RuntimeObject* control, int32_t kind);
void DataControlDelBindControl(RuntimeObject* dataControl, RuntimeObject* control, int32_t kind);
void DataControlRepopulateData(RuntimeObject* dataControl);
void DataControlCreatePane(RuntimeObject* dataControl);
void DataControlMoveNext(RuntimeObject* dataControl);
void DataControlMovePrev(RuntimeObject* dataControl);
void DataControlMoveFirst(RuntimeObject* dataControl);
void DataControlMoveLast(RuntimeObject* dataControl);
void DataControlMoveTo(RuntimeObject* dataControl, int32_t row);
void DataControlRunQuery(RuntimeObject* dataControl);
int32_t DataControlRowCount(RuntimeObject* dataControl);
int32_t DataControlRow(RuntimeObject* dataControl);
void DataControlAddNewRecord(RuntimeObject* dataControl);
void DataControlDeleteRecord(RuntimeObject* dataControl);
void DataControlUpdateRecord(RuntimeObject* dataControl);
void DataControlNewRecord(RuntimeObject* dataControl);
void DataControlClearBoundControls(RuntimeObject* dataControl);
RuntimeObject* DataControlGetBoundPart(RuntimeObject* dataControl, stringStorage* name);
void DataControlActionPerformAction(RuntimeObject* part);
stringStorage* DataControlGetField(RuntimeObject* dataControl, int32_t index);
int32_t DataControlFieldCount(RuntimeObject* dataControl);
RuntimeObject* DataControlGetCursor(RuntimeObject* dataControl);
void DataControlControlBindSetter(RuntimeObject* dataControl, int32_t, int32_t);
void DataControlCaptionSetter(RuntimeObject* dataControl, int32_t, stringStorage* text);
void DataControlTableNameSetter(RuntimeObject* dataControl, int32_t, stringStorage* text);
void DataControlQuerySetter(RuntimeObject* dataControl, int32_t, stringStorage* text);
RuntimeObject* DataControlDBGetter(RuntimeObject* dataControl, int32_t);
void DataControlDBSetter(RuntimeObject* dataControl, int32_t, RuntimeObject* database);
void DataControlAlignSetter(RuntimeObject* dataControl, int32_t, int32_t value);
void DataControlColorSetter(RuntimeObject* dataControl, int32_t, int32_t value);
void DataControlFontSetter(RuntimeObject* dataControl, int32_t, stringStorage* name);
void DataControlSizeSetter(RuntimeObject* dataControl, int32_t, int32_t size);
void DataControlAttributeSetter(RuntimeObject* dataControl, int32_t offset, int32_t value);
void DataControlReadOnlySetter(RuntimeObject* dataControl, int32_t, int32_t value);
int32_t DataControlGetConstant(RuntimeObject* dataControl, int32_t value);
int32_t DataControlRecordLockedGetter(RuntimeObject* dataControl, int32_t);
RuntimeObject* DataControlEncodingGetter(RuntimeObject* dataControl, int32_t);
void DataControlEncodingSetter(RuntimeObject* dataControl, int32_t, RuntimeObject* encoding);
}

// Move events, Reposition, Validate, Insert, Update, Delete.
extern ObjectHookTemplate DataControlHooks[9];
