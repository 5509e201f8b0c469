// The DataControl class: the record navigator's properties, methods and
// events, the registry of its bound controls, the delegate that turns its
// pane's reports into events, and the action parts other controls bind to
// (DataControlAction). Everything that needs the pane does nothing (or
// answers 0, False or nil) while there is none.
#include "Common/builtins/TextEncodingClass.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/ControlRouter.h"
#include "Common/database/DataBindClasses.h"
#include "Common/database/DataControl.h"
#include "Common/database/DatabaseClasses.h"
#include "Common/database/DatabaseObject.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RectControl.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/WeakObjectReference.h"

// Joins the language object to the record logic of its pane. Setters for what the pane shows or
// queries store the value in the runtime object first and copy it to the pane's records if there
// are any; DataControlCreatePane copies them all at once. The move methods save pending edits,
// then shift the cursor, then report the new row through HandleRecordChange. Reports travel the
// other way through the delegate, which looks up the handler by its entry in DataControlHooks and
// calls it. The two functions at the end describe the action part and the class itself, each once.
#define QZ_ACCESSOR(function) (void*)function, #function

// The position of an entry is its number in the enum below, and the length 9 is repeated in the
// header and in the FillHooks call, so an added event has to change all of them.
ObjectHookTemplate DataControlHooks[9] = {
    {0, "MoveNext", nullptr, "Boolean", nullptr, 0},
    {0, "MovePrevious", nullptr, "Boolean", nullptr, 0},
    {0, "MoveFirst", nullptr, "Boolean", nullptr, 0},
    {0, "MoveLast", nullptr, "Boolean", nullptr, 0},
    {0, "Reposition", "index as integer", nullptr, nullptr, 0},
    {0, "Validate", "action as integer", "Boolean", nullptr, 0},
    {0, "Insert", nullptr, "Boolean", nullptr, 0},
    {0, "Update", nullptr, nullptr, nullptr, 0},
    {0, "Delete", nullptr, nullptr, nullptr, 0},
};

namespace {

// Indexes into DataControlHooks, so the order must follow that table: kHookValidate is 5, and
// entry 5 is Validate.
enum { kHookMoveNext, kHookMovePrevious, kHookMoveFirst, kHookMoveLast, kHookReposition, kHookValidate,
       kHookInsert, kHookUpdate, kHookDelete };

// The cast is unchecked, so the caller must already know that the object is a DataControl.
RuntimeDataControl* AsDataControl(RuntimeObject* object)
{
    return reinterpret_cast<RuntimeDataControl*>(object);
}

// Null both for a nil object and for one without a pane, so callers need a single test for the two
// cases.
DataControlRecords* Records(RuntimeObject* object)
{
    return object ? AsDataControl(object)->records : nullptr;
}

// The pane, when it is the native one (drawn); none for records alone.
DataControl* Pane(RuntimeObject* object)
{
    DataControlRecords* records = Records(object);
    // The cast also adjusts the address: DataControlRecords is the second base of DataControl, so
    // the records pointer is not the address of the pane object.
    return records ? dynamic_cast<DataControl*>(records) : nullptr;
}

void Redraw(RuntimeObject* object)
{
    if (DataControl* pane = Pane(object)) pane->InvalidatePane(true);
}

string StringField(stringStorage* s)
{
    return string(s);
}

// A missing handler counts as False. Only the low byte of the answer holds the Boolean, so the
// rest is masked off: 0x101 reads as True, 0x100 as False.
bool FireBoolean(RuntimeDataControl* control, int hook)
{
    void* handler = FindObjectCode(&control->control.header, DataControlHooks[hook].hook);
    if (!handler) return false;
    return (CallEventHandlerFromRuntime<int32_t>(handler, &control->control.header) & 0xff) != 0;
}

void Fire(RuntimeDataControl* control, int hook)
{
    if (void* handler = FindObjectCode(&control->control.header, DataControlHooks[hook].hook))
        CallEventHandlerFromRuntime<void>(handler, &control->control.header);
}

// The same rule for a handler that takes an integer; Validate uses it to receive its action code.
bool FireBoolean(RuntimeDataControl* control, int hook, int32_t argument)
{
    void* handler = FindObjectCode(&control->control.header, DataControlHooks[hook].hook);
    if (!handler) return false;
    return (CallEventHandlerFromRuntime<int32_t>(handler, &control->control.header, argument) & 0xff) != 0;
}

// Holds the DataControl while a method runs: its handlers may drop every
// other reference.
class Held {
public:
    explicit Held(RuntimeObject* object) : mObject(object)
    {
        // Nil is accepted, so a method can hold its object first and test it afterwards.
        if (mObject) RuntimeLockObject(mObject);
    }
    ~Held()
    {
        // This may give up the last reference and destroy the object, so nothing may use the
        // object after the holder's scope ends.
        if (mObject) RuntimeUnlockObject(mObject);
    }
    // A copy would unlock a second time for a single lock.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    RuntimeObject* mObject;
};

void CopyFontToPane(RuntimeObject* object)
{
    DataControlRecords* records = Records(object);
    if (!records) return;
    // Redraws only when CopyFont returns true, so the font setters can call this after each
    // assignment.
    if (records->mFont.CopyFont(AsDataControl(object)->font.getFont())) Redraw(object);
}

// Brings the records in line with a new database or table name. The bound controls are not filled
// from here; DataControlRunQuery does that as a separate step.
void RefillAndReopen(RuntimeObject* object)
{
    DataControlRecords* records = Records(object);
    if (!records) return;
    RuntimeDataControl* control = AsDataControl(object);
    // The records' database pointer is not counted, so it has to be replaced as soon as the
    // property changes: the setter may have released the database it pointed to.
    records->mDatabase = control->database;
    records->mTableName = StringField(control->tableName);
    // The old list goes before the new one is filled, so that no field names of the previous table
    // remain in it.
    records->DisposeFieldArray();
    records->PopulateFieldArray();
    records->PopulateCursor();
}

// The row changes: nothing without a pane or while ReadOnly.
template <class Result>
void WhenWritable(RuntimeObject* object, Result (DataControlRecords::*operation)())
{
    // Held before the records are looked up, because the operation can run event handlers. Result
    // is a template parameter only because CheckIfRecordModified answers a bool while the other
    // operations answer nothing; the answer is dropped.
    Held held(object);
    if (Records(object) && !AsDataControl(object)->readOnly) (Records(object)->*operation)();
}

void FreeBoundControls(RuntimeDataControl* control)
{
    while (BoundControlNode* node = control->boundControls) {
        // The node leaves the list before it is taken apart, so the list holds only whole nodes at
        // each step.
        control->boundControls = node->next;
        // The slot is watched through its address. It must be cleared before the node is deleted,
        // or the end of the control would later write nil into freed memory.
        SetWeakObjectReference(&node->control, nullptr);
        delete node;
    }
}

// What getBoundPart hands out. The counted reference keeps the DataControl alive for as long as
// some other control holds the part, so performing the action never meets a destroyed object.
struct DataControlActionObject {
    RuntimeObject header;
    RuntimeObject* dataControl;  // counted
    int32_t kind;                // 0 insert, 1 update, 2 delete, 3 new record
};

void DataControlActionDestructor(RuntimeObject* object)
{
    DataControlActionObject* part = reinterpret_cast<DataControlActionObject*>(object);
    if (RuntimeObject* control = part->dataControl) {
        // The field is cleared first because the unlock may destroy the DataControl and run more
        // code before it returns.
        part->dataControl = nullptr;
        RuntimeUnlockObject(control);
    }
}

void DataControlConstructHook(RuntimeObject* object)
{
    // The reference stored here is the one that the destruct hook or a later assignment to
    // Encoding gives up.
    AsDataControl(object)->encoding = GetEncodingObjectFromCode(0x08000100);
}

void DataControlDestructHook(RuntimeObject* object)
{
    RuntimeDataControl* control = AsDataControl(object);
    // The pane stays with the window: it must reach neither this object nor
    // its delegate from now on.
    if (DataControlRecords* records = control->records) {
        // The pane tests these pointers for itself, so all three are cleared before any of the
        // things they point to is released below.
        records->mRuntime = nullptr;
        records->mRowDelegate = nullptr;
        records->mDatabase = nullptr;
        control->records = nullptr;
    }
    stringStorage** strings[] = {&control->caption, &control->tableName, &control->sqlQuery, &control->font.textFont};
    for (stringStorage** s : strings) {
        stringStorage::RemoveReference(*s);
        *s = nullptr;
    }
    // Both pointers are moved to a local array and the fields set to nil before the first unlock,
    // so code that runs during an unlock does not find a half-released object in them.
    RuntimeObject* objects[] = {reinterpret_cast<RuntimeObject*>(control->database), control->encoding};
    control->database = nullptr;
    control->encoding = nullptr;
    for (RuntimeObject* o : objects)
        if (o) RuntimeUnlockObject(o);
    // Clearing the list also ends the watch on each node's slot, which would otherwise outlive the
    // memory it lies in.
    FreeBoundControls(control);
    // The delegate can go now because the pane's pointer to it was cleared at the top of this
    // function.
    delete control->delegate;
    control->delegate = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The delegate

bool RunDataControlDelegate::DataControlAddNew(RuntimeDataControl* control)
{
    // What the records call adding a new row is the Insert event in the language.
    return FireBoolean(control, kHookInsert);
}

void RunDataControlDelegate::DataControlDelete(RuntimeDataControl* control)
{
    Fire(control, kHookDelete);
}

bool RunDataControlDelegate::DataControlMoveFirst(RuntimeDataControl* control)
{
    return FireBoolean(control, kHookMoveFirst);
}

bool RunDataControlDelegate::DataControlMoveLast(RuntimeDataControl* control)
{
    return FireBoolean(control, kHookMoveLast);
}

bool RunDataControlDelegate::DataControlMoveNext(RuntimeDataControl* control)
{
    return FireBoolean(control, kHookMoveNext);
}

bool RunDataControlDelegate::DataControlMovePrev(RuntimeDataControl* control)
{
    return FireBoolean(control, kHookMovePrevious);
}

// Rows count from 0 in the records and from 1 in the language, so row 0 is reported as 1, in step
// with Row and MoveTo. The handler is called directly because Fire passes no argument.
void RunDataControlDelegate::DataControlReposition(RuntimeDataControl* control, int32_t row)
{
    if (void* handler = FindObjectCode(&control->control.header, DataControlHooks[kHookReposition].hook))
        CallEventHandlerFromRuntime<void>(handler, &control->control.header, row + 1);
}

void RunDataControlDelegate::DataControlUpdate(RuntimeDataControl* control)
{
    Fire(control, kHookUpdate);
}

bool RunDataControlDelegate::DataControlValidate(RuntimeDataControl* control, int32_t action)
{
    // The action is a ValidAction code; the same numbers are offered to handlers as the constants
    // kInsert (0), kUpdate (1) and kDelete (2).
    return FireBoolean(control, kHookValidate, action);
}

extern "C" {

// ---------------------------------------------------------------------------
// Bound controls

void DataControlAddBindControl(RuntimeObject* object, RuntimeObject* control, int32_t kind)
{
    QZ_ENTRY_FRAME();
    if (!object || !control) return;
    // The node starts with a null slot, and SetWeakObjectReference fills it, so that the slot is
    // registered as watched and not just assigned.
    BoundControlNode* node = new BoundControlNode{nullptr, kind, AsDataControl(object)->boundControls};
    SetWeakObjectReference(&node->control, control);
    // No search for an earlier binding is made: a control added twice gets two nodes, and each
    // needs its own removal.
    AsDataControl(object)->boundControls = node;
}

// Removes the newest binding that matches both the control and the kind, and leaves the others. A
// control bound twice with the same kind stays bound once.
void DataControlDelBindControl(RuntimeObject* object, RuntimeObject* control, int32_t kind)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    // Walking the links rather than the nodes lets the first node and a later one be unlinked by
    // the same assignment.
    for (BoundControlNode** link = &AsDataControl(object)->boundControls; *link; link = &(*link)->next) {
        BoundControlNode* node = *link;
        if (node->control != control || node->kind != kind) continue;
        *link = node->next;
        SetWeakObjectReference(&node->control, nullptr);
        delete node;
        return;
    }
}

void DataControlRepopulateData(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    Held held(object);
    if (DataControlRecords* records = Records(object)) records->PopulateDataForControls();
}

// The assigned value plays no part: any assignment to ControlBind drops all the bindings at once.
void DataControlControlBindSetter(RuntimeObject* object, int32_t, int32_t)
{
    QZ_ENTRY_FRAME();
    if (object) FreeBoundControls(AsDataControl(object));
}

// ---------------------------------------------------------------------------
// The pane

void DataControlCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    RuntimeDataControl* control = AsDataControl(object);
    // Made once and kept in the runtime object, so a pane created later for the same control
    // reuses it. The pane only borrows it.
    if (!control->delegate) control->delegate = new RunDataControlDelegate;
    DataControl* pane = new DataControl(control->delegate, static_cast<ContainerPane*>(control->control.mWindowPane),
                                        control->control.mTabPanelIndex, control->control.mBounds);
    // The same object is stored twice, as the control's pane and as its record logic; from the
    // second assignment on, Records finds it and the methods start to work.
    control->control.mPane = pane;
    control->records = pane;
    MoveIntoInitialParent(&control->control);
    pane->mRuntime = control;
    // Properties set before the pane existed reached only the runtime object, so each one the pane
    // keeps a copy of is transferred here. The cursor is opened afterwards because it depends on
    // the database, table name and query.
    pane->mFont.CopyFont(control->font.getFont());
    pane->mCaption = StringField(control->caption);
    pane->mDatabase = control->database;
    pane->mTableName = StringField(control->tableName);
    pane->mSQLQuery = StringField(control->sqlQuery);
    pane->mTextAlign = control->textAlign;
    pane->mTextColor = control->textColor;
    // From here on event handlers can run, so the object is held until the function returns.
    Held held(object);
    // The order matters: the buttons and the bound controls both show the state of the cursor that
    // this call opens.
    pane->PopulateCursor();
    pane->ResetButtons();
    pane->PopulateDataForControls();
}

// ---------------------------------------------------------------------------
// Properties

void DataControlCaptionSetter(RuntimeObject* object, int32_t, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    stringSetter(object, offsetof(RuntimeDataControl, caption), text);
    if (DataControlRecords* records = Records(object)) {
        // Copied from the stored field rather than from the argument, so the pane shows exactly
        // what the property reads.
        records->mCaption = StringField(AsDataControl(object)->caption);
        Redraw(object);
    }
}

void DataControlTableNameSetter(RuntimeObject* object, int32_t, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    // Refilling reaches into the record logic, so the object is held across the whole change.
    Held held(object);
    stringSetter(object, offsetof(RuntimeDataControl, tableName), text);
    RefillAndReopen(object);
}

void DataControlQuerySetter(RuntimeObject* object, int32_t, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    // Unlike TableName and Database, a new query text opens nothing by itself: the present cursor
    // stays until RunQuery or another change reopens it.
    stringSetter(object, offsetof(RuntimeDataControl, sqlQuery), text);
    if (DataControlRecords* records = Records(object)) {
        records->mSQLQuery = StringField(AsDataControl(object)->sqlQuery);
        Redraw(object);
    }
}

RuntimeObject* DataControlDBGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    return objGetter(object, offsetof(RuntimeDataControl, database));
}

void DataControlDBSetter(RuntimeObject* object, int32_t, RuntimeObject* database)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    Held held(object);
    // Stores the new database before the records are refreshed, since RefillAndReopen reads it
    // back from this field.
    objSetter(object, offsetof(RuntimeDataControl, database), database);
    RefillAndReopen(object);
}

void DataControlAlignSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    shortSetter(object, offsetof(RuntimeDataControl, textAlign), value);
    if (DataControlRecords* records = Records(object)) {
        // Read back from the 16-bit field, so the pane uses the value as stored and not the wider
        // argument.
        records->mTextAlign = AsDataControl(object)->textAlign;
        Redraw(object);
    }
}

void DataControlColorSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    AsDataControl(object)->textColor = value;
    DataControlRecords* records = Records(object);
    // The pane is redrawn only when the colour differs from the one it already has.
    if (records && records->mTextColor != value) {
        records->mTextColor = value;
        Redraw(object);
    }
}

void DataControlFontSetter(RuntimeObject* object, int32_t, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    // The font is a structure inside the runtime object, so the field's offset is the sum of the
    // structure's own offset and the name's offset within it.
    stringSetter(object, offsetof(RuntimeDataControl, font) + offsetof(ObjFontStructure, textFont), name);
    CopyFontToPane(object);
}

void DataControlSizeSetter(RuntimeObject* object, int32_t, int32_t size)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    AsDataControl(object)->font.textSize = (int16_t)size;
    CopyFontToPane(object);
}

// Serves Bold, Italic and Underline alike; the offset given in the property table tells which one
// is meant.
void DataControlAttributeSetter(RuntimeObject* object, int32_t offset, int32_t value)
{
    QZ_ENTRY_FRAME();
    const int32_t first = offsetof(RuntimeDataControl, font) + offsetof(ObjFontStructure, bold);
    // Accepts only the three bytes starting at bold, which relies on the three flags lying next to
    // each other in ObjFontStructure. Any other offset is ignored, so no other field can be
    // written through here.
    if (!object || offset < first || offset > first + 2) return;
    boolSetter(object, offset, value);
    CopyFontToPane(object);
}

void DataControlReadOnlySetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    Held held(object);
    // A language Boolean occupies the low byte of the argument. The flag is stored before the
    // bound controls are filled again, so that the filling already sees the new state.
    AsDataControl(object)->readOnly = (uint8_t)(value & 0xff);
    if (DataControlRecords* records = Records(object)) records->PopulateDataForControls();
}

// A single getter for kInsert, kUpdate and kDelete: the number in the property table's offset
// place arrives here as the value and is returned unchanged.
int32_t DataControlGetConstant(RuntimeObject*, int32_t value)
{
    QZ_ENTRY_FRAME();
    return value;
}

int32_t DataControlRecordLockedGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    DataControlRecords* records = Records(object);
    return records && records->IsRecordLocked() ? 1 : 0;
}

RuntimeObject* DataControlEncodingGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    return objGetter(object, offsetof(RuntimeDataControl, encoding));
}

void DataControlEncodingSetter(RuntimeObject* object, int32_t, RuntimeObject* encoding)
{
    QZ_ENTRY_FRAME();
    objSetter(object, offsetof(RuntimeDataControl, encoding), encoding);
}

// ---------------------------------------------------------------------------
// Methods

stringStorage* DataControlGetField(RuntimeObject* object, int32_t index)
{
    QZ_ENTRY_FRAME();
    DataControlRecords* records = Records(object);
    if (!records) return string("").ExtractStringStorage();
    // The field list is filled on first demand, here or in DataControlFieldCount, whichever is
    // called first.
    if (!records->mFieldsFilled) records->PopulateFieldArray();
    // Indexes run from 0 to FieldCount - 1; outside that range the answer is an empty string, not
    // an error.
    if (index < 0 || index >= (int32_t)records->mFields.size()) return string("").ExtractStringStorage();
    // The storage is taken out of a temporary copy, so the entry in the list keeps its own string.
    return string(records->mFields[index]).ExtractStringStorage();
}

int32_t DataControlFieldCount(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    DataControlRecords* records = Records(object);
    if (!records) return 0;
    if (!records->mFieldsFilled) records->PopulateFieldArray();
    return (int32_t)records->mFields.size();
}

RuntimeObject* DataControlGetCursor(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    DataControlRecords* records = Records(object);
    if (!records || !records->mCursor) return nullptr;
    // The caller receives a reference of its own, since the records drop theirs when the cursor is
    // closed. It is the very cursor the DataControl uses: a caller that moves it does so without
    // mCurrentRow following.
    RuntimeLockObject(&records->mCursor->header);
    return &records->mCursor->header;
}

void DataControlMoveNext(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    Held held(object);
    DataControlRecords* r = Records(object);
    if (!r || !r->mCursor) return;
    // Counted before the save. With 5 rows the last index is 4, so the test below lets rows 0 to 3
    // move on.
    const int32_t count = r->GetRowCount();
    // False means that the save was refused; the row stays where it is, and the edits remain in
    // the bound controls.
    if (!r->CheckIfRecordModified()) return;
    // Saving can run handlers that replace the pane, close the cursor or move to another row, so
    // everything the move relies on is tested again.
    if (r != Records(object) || !r->mCursor || r->mCurrentRow >= count - 1) return;
    r->mCurrentRow += 1;
    // The lock belongs to the row being left, so it is released before the cursor advances.
    r->UnlockRecord();
    r->Advance();
    r->HandleRecordChange(r->mCurrentRow);
}

void DataControlMovePrev(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    Held held(object);
    DataControlRecords* r = Records(object);
    if (!r || !r->mCursor || r->mCurrentRow <= 0) return;
    if (!r->CheckIfRecordModified() || r != Records(object)) return;
    // Set before the reopening because the loop below uses the new row as its number of steps.
    r->mCurrentRow -= 1;
    // The cursor is only stepped forward here, so going back means starting again: from row 5 the
    // target is 4, and the reopened cursor is advanced 4 times. The cost therefore grows with the
    // row number.
    r->ReInitializeCursor();
    for (int32_t i = 0; i < r->mCurrentRow; ++i) r->Advance();
    r->HandleRecordChange(r->mCurrentRow);
}

void DataControlMoveFirst(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    Held held(object);
    DataControlRecords* r = Records(object);
    // On row 0 there is nothing to do: no save is attempted and no event is raised.
    if (!r || !r->mCursor || r->mCurrentRow <= 0) return;
    if (!r->CheckIfRecordModified() || r != Records(object)) return;
    r->mCurrentRow = 0;
    // A reopened cursor already stands on the first row, so no steps follow, unlike in
    // DataControlMovePrev.
    r->ReInitializeCursor();
    r->HandleRecordChange(0);
}

void DataControlMoveLast(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    Held held(object);
    DataControlRecords* r = Records(object);
    if (!r || !r->mCursor) return;
    const int32_t last = r->GetRowCount() - 1;
    // For an empty result last is -1, so this test also ends the call when there is no row to go
    // to.
    if (r->mCurrentRow >= last) return;
    if (!r->CheckIfRecordModified() || r != Records(object)) return;
    // Steps forward from the present row without reopening: from row 2 of 10, last is 9 and the
    // cursor advances 7 times. Only the final row is reported, not those passed on the way.
    for (int32_t i = r->mCurrentRow; i < last; ++i) r->Advance();
    r->mCurrentRow = last;
    r->HandleRecordChange(last);
}

void DataControlMoveTo(RuntimeObject* object, int32_t row)
{
    QZ_ENTRY_FRAME();
    Held held(object);
    DataControlRecords* r = Records(object);
    // Rows are counted from 1 here, so MoveTo 3 goes to index 2. A row below 1 or the present row
    // is ignored, without a save.
    if (!r || row < 1 || row - 1 == r->mCurrentRow) return;
    r->GetRowCount();
    if (!r->CheckIfRecordModified() || r != Records(object)) return;
    r->MoveTo(row - 1);
    // Reports the row the records ended on, which need not be the one asked for.
    r->HandleRecordChange(r->mCurrentRow);
}

void DataControlRunQuery(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    Held held(object);
    DataControlRecords* r = Records(object);
    if (!r) return;
    RuntimeDataControl* control = AsDataControl(object);
    // All three inputs are copied again from the runtime object before anything is opened, so the
    // query runs with the properties as they stand now.
    r->mDatabase = control->database;
    r->mTableName = StringField(control->tableName);
    r->mSQLQuery = StringField(control->sqlQuery);
    r->PopulateFieldArray();
    r->PopulateCursor();
    r->PopulateDataForControls();
    // A query without rows shows none: nothing of an earlier one is left.
    if (r->mCursor && !r->HasRow()) r->ClearBoundControls();
    // The buttons are set after the cursor is open, since which directions are usable depends on
    // the new rows. The report of row 0 comes last, so a Reposition handler finds the bound
    // controls already up to date.
    r->ResetButtons();
    r->HandleRecordChange(0);
}

int32_t DataControlRowCount(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    DataControlRecords* r = Records(object);
    // Without an open cursor the answer is 0, and the records are not asked to count.
    return r && r->mCursor ? r->GetRowCount() : 0;
}

int32_t DataControlRow(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    DataControlRecords* r = Records(object);
    // Counted from 1, so 0 is free to mean that no cursor is open; index 0 reads as 1.
    return r && r->mCursor ? r->mCurrentRow + 1 : 0;
}

void DataControlAddNewRecord(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    WhenWritable(object, &DataControlRecords::AddNewRecord);
}

void DataControlDeleteRecord(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    WhenWritable(object, &DataControlRecords::DeleteRecord);
}

void DataControlUpdateRecord(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    // Update is the same save that precedes each move. A refusal is not passed on to the caller.
    WhenWritable(object, &DataControlRecords::CheckIfRecordModified);
}

void DataControlNewRecord(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    WhenWritable(object, &DataControlRecords::NewRecord);
}

void DataControlClearBoundControls(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    Held held(object);
    if (DataControlRecords* r = Records(object)) r->ClearBoundControls();
}

RuntimeObject* DataControlGetBoundPart(RuntimeObject* object, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    if (!object) return nullptr;
    // The position of a name becomes the part's kind, so this order must match the cases in
    // DataControlActionPerformAction: getDeleteAction is entry 2, and case 2 deletes.
    const char* names[4] = {"getAddNewAction", "getUpdateAction", "getDeleteAction", "getNewRecordAction"};
    const string wanted(name);
    for (int32_t kind = 0; kind < 4; ++kind) {
        if (wanted.Compare(string(names[kind])) != 0) continue;
        RuntimeObject* part = CreateInstance(DataControlActionClass());
        // Tested before the DataControl is locked, so a failed creation leaves no reference
        // behind.
        if (!part) return nullptr;
        // This lock is the reference the part holds; DataControlActionDestructor releases it.
        RuntimeLockObject(object);
        reinterpret_cast<DataControlActionObject*>(part)->dataControl = object;
        reinterpret_cast<DataControlActionObject*>(part)->kind = kind;
        return part;
    }
    return nullptr;
}

void DataControlActionPerformAction(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    DataControlActionObject* part = reinterpret_cast<DataControlActionObject*>(object);
    // Each case goes through the language method rather than straight to the records, so an action
    // obeys ReadOnly and does nothing without a pane, just like a direct call.
    switch (part->kind) {
    case 0: DataControlAddNewRecord(part->dataControl); break;
    case 1: DataControlUpdateRecord(part->dataControl); break;
    case 2: DataControlDeleteRecord(part->dataControl); break;
    case 3: DataControlNewRecord(part->dataControl); break;
    default: break;
    }
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class descriptions.

ObjectDefinition* DataControlActionClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // Static because the description goes on pointing to the table after this function has
    // returned.
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "PerformAction", nullptr, 0, nullptr, (void*)DataControlActionPerformAction,
                "DataControlActionPerformAction");
    definition.staticRecords = 1;
    definition.objectSize = sizeof(DataControlActionObject);
    definition.destructor = DataControlActionDestructor;
    definition.methods = FillMethods(methods, 1);
    // Declaring the interface is what lets InterfaceMethod find PerformAction on a part; the
    // method's name must match the one in the interface.
    definition.addInterface(ActionNotificationReceiverClass());
    definition.className = string("DataControlAction");
    return &definition;
}

ObjectDefinition* DataControlClass()
{
    static ObjectDefinition definition;
    // A filled class name means the work is done, so the name is assigned last, after everything
    // else is in place.
    if (!definition.className.IsEmpty()) return &definition;
    const int32_t font = offsetof(RuntimeDataControl, font);
    // QZ_ACCESSOR fills two members, the function and its name, so a missing getter or setter is
    // written as two nulls. The number after the accessors is passed to them as their second
    // argument: a field offset for the general ones, the value itself for the three constants, and
    // 0 where the accessor works out its own field.
    static ObjectInstanceTemplate properties[19] = {
        {0, "Caption", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(DataControlCaptionSetter),
         offsetof(RuntimeDataControl, caption), 0},
        {0, "TableName", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(DataControlTableNameSetter),
         offsetof(RuntimeDataControl, tableName), 0},
        {0, "SQLQuery", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(DataControlQuerySetter),
         offsetof(RuntimeDataControl, sqlQuery), 0},
        {0, "Database", nullptr, QZ_ACCESSOR(DataControlDBGetter), QZ_ACCESSOR(DataControlDBSetter), 0, 0},
        {0, "TextAlign", &integerType, QZ_ACCESSOR(shortGetter), QZ_ACCESSOR(DataControlAlignSetter),
         offsetof(RuntimeDataControl, textAlign), 0},
        {0, "TextColor", &colourType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(DataControlColorSetter),
         offsetof(RuntimeDataControl, textColor), 0},
        {0, "TextFont", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(DataControlFontSetter),
         font + (int32_t)offsetof(ObjFontStructure, textFont), 0},
        {0, "TextSize", &integerType, QZ_ACCESSOR(shortGetter), QZ_ACCESSOR(DataControlSizeSetter),
         font + (int32_t)offsetof(ObjFontStructure, textSize), 0},
        {0, "Bold", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(DataControlAttributeSetter),
         font + (int32_t)offsetof(ObjFontStructure, bold), 0},
        {0, "Italic", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(DataControlAttributeSetter),
         font + (int32_t)offsetof(ObjFontStructure, italic), 0},
        {0, "Underline", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(DataControlAttributeSetter),
         font + (int32_t)offsetof(ObjFontStructure, underline), 0},
        {0, "ControlBind", &integerType, nullptr, nullptr, QZ_ACCESSOR(DataControlControlBindSetter), 0, 0},
        {0, "ReadOnly", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(DataControlReadOnlySetter),
         offsetof(RuntimeDataControl, readOnly), 0},
        {0, "kInsert", &integerType, QZ_ACCESSOR(DataControlGetConstant), nullptr, nullptr, 0, 0},
        {0, "kUpdate", &integerType, QZ_ACCESSOR(DataControlGetConstant), nullptr, nullptr, 1, 0},
        {0, "kDelete", &integerType, QZ_ACCESSOR(DataControlGetConstant), nullptr, nullptr, 2, 0},
        {0, "RecordLocked", &booleanType, QZ_ACCESSOR(DataControlRecordLockedGetter), nullptr, nullptr, 0, 0},
        {0, "Commit", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         offsetof(RuntimeDataControl, commit), 0},
        {0, "Encoding", nullptr, QZ_ACCESSOR(DataControlEncodingGetter), QZ_ACCESSOR(DataControlEncodingSetter), 0,
         0},
    };
    // The types of Database and Encoding are themselves class descriptions, filled in here by
    // position. Inserting a property before either one means changing these indexes.
    properties[3].type = DatabaseClass();
    properties[18].type = TextEncodingClass();

    // Shared by GetField and MoveTo, although the first counts from 0 and the second from 1.
    static ObjectParameterTemplate indexParameter[1] = {{"v", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate nameParameter[1] = {{"v", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    // The array needs room for each call below; n ends at 19, and only that many entries are
    // passed to FillMethods.
    static PropertyMethod methods[21];
    int n = 0;
    SetUpMethod(methods[n++], "GetField", indexParameter, 1, &stringType, QZ_ACCESSOR(DataControlGetField));
    SetUpMethod(methods[n++], "FieldCount", nullptr, 0, &integerType, QZ_ACCESSOR(DataControlFieldCount));
    SetUpMethod(methods[n++], "Cursor", nullptr, 0, DatabaseRecordSetClass(), QZ_ACCESSOR(DataControlGetCursor));
    // Cursor and RecordSet are two names for the same function, as are RecordCount and RowCount
    // further down.
    SetUpMethod(methods[n++], "RecordSet", nullptr, 0, DatabaseRecordSetClass(), QZ_ACCESSOR(DataControlGetCursor));
    SetUpMethod(methods[n++], "MoveNext", nullptr, 0, nullptr, QZ_ACCESSOR(DataControlMoveNext));
    SetUpMethod(methods[n++], "MovePrevious", nullptr, 0, nullptr, QZ_ACCESSOR(DataControlMovePrev));
    SetUpMethod(methods[n++], "MoveFirst", nullptr, 0, nullptr, QZ_ACCESSOR(DataControlMoveFirst));
    SetUpMethod(methods[n++], "MoveLast", nullptr, 0, nullptr, QZ_ACCESSOR(DataControlMoveLast));
    SetUpMethod(methods[n++], "MoveTo", indexParameter, 1, nullptr, QZ_ACCESSOR(DataControlMoveTo));
    SetUpMethod(methods[n++], "RecordCount", nullptr, 0, &integerType, QZ_ACCESSOR(DataControlRowCount));
    SetUpMethod(methods[n++], "RowCount", nullptr, 0, &integerType, QZ_ACCESSOR(DataControlRowCount));
    SetUpMethod(methods[n++], "Row", nullptr, 0, &integerType, QZ_ACCESSOR(DataControlRow));
    SetUpMethod(methods[n++], "RunQuery", nullptr, 0, nullptr, QZ_ACCESSOR(DataControlRunQuery));
    SetUpMethod(methods[n++], "Insert", nullptr, 0, nullptr, QZ_ACCESSOR(DataControlAddNewRecord));
    SetUpMethod(methods[n++], "Delete", nullptr, 0, nullptr, QZ_ACCESSOR(DataControlDeleteRecord));
    SetUpMethod(methods[n++], "Update", nullptr, 0, nullptr, QZ_ACCESSOR(DataControlUpdateRecord));
    // The name has to agree with the method of bindingPartInterface, which the class declares
    // below; binders reach the action parts through it.
    SetUpMethod(methods[n++], "getBoundPart", nameParameter, 1, ObjectClass(), QZ_ACCESSOR(DataControlGetBoundPart));
    SetUpMethod(methods[n++], "ClearBoundControls", nullptr, 0, nullptr, QZ_ACCESSOR(DataControlClearBoundControls));
    SetUpMethod(methods[n++], "NewRecord", nullptr, 0, nullptr, QZ_ACCESSOR(DataControlNewRecord));

    definition.super = RectControlClass();
    definition.objectSize = sizeof(RuntimeDataControl);
    definition.constructor = DataControlConstructHook;
    definition.destructor = DataControlDestructHook;
    SetCreatePane(&definition, DataControlCreatePane);
    // The count must equal the length of DataControlHooks, or some events would be left out or
    // read past its end.
    FillHooks(&definition, DataControlHooks, 9);
    definition.SetPropertyListHead(FillInstances(properties, 19));
    definition.methods = FillMethods(methods, n);
    definition.addInterface(BindingPartInterfaceClass());
    definition.staticRecords = 1;
    definition.className = string("DataControl");
    return &definition;
}
