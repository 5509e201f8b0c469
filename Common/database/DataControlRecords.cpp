// The DataControl's record logic. Its cursor is the RecordSet of the
// query, which only moves forward: every move back, and every return to a
// row after a save or a delete, runs the query again and advances from the
// first row. The row shown is kept in edit mode so that the engine can lock
// it. Bound controls are reached through their own services; the list of
// them holds no references, so each walk takes a counted snapshot of the
// controls still alive and works on that, whatever the handlers it fires do.
#include "Common/controls/CheckBoxControl.h"
#include "Common/controls/ComboBoxControl.h"
#include "Common/controls/DataAwareClass.h"
#include "Common/controls/EditFieldControl.h"
#include "Common/controls/ListboxClasses.h"
#include "Common/controls/StaticTextControl.h"
#include "Common/builtins/TextEncodingClass.h"
#include "Common/database/DataControl.h"
#include "Common/database/DatabaseClasses.h"
#include "Common/database/DatabaseMembers.h"
#include "Common/database/DatabaseObject.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RectControl.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/TextEncodings.h"

// The DatabaseRecord column setter.
extern "C" void setDatabaseRecordColumn(RuntimeObject* record, stringStorage* name, stringStorage* value);

BoundListServices& DataControlListServices()
{
    static BoundListServices services = {listCountGetter, listGetCell, listTextGetter, listSelectionGetter,
                                         listSelectionSetter};
    return services;
}

namespace {

struct Bound {
    RuntimeObject* control;  // counted while the walk lasts
    int32_t kind;
};

// The bound controls still alive, newest first, each held.
class BoundSnapshot {
public:
    explicit BoundSnapshot(RuntimeDataControl* runtime)
    {
        for (BoundControlNode* node = runtime ? runtime->boundControls : nullptr; node; node = node->next) {
            if (!node->control) continue;
            RuntimeLockObject(node->control);
            mItems.push_back(Bound{node->control, node->kind});
        }
    }
    ~BoundSnapshot()
    {
        for (Bound& b : mItems) RuntimeUnlockObject(b.control);
    }
    BoundSnapshot(const BoundSnapshot&) = delete;
    BoundSnapshot& operator=(const BoundSnapshot&) = delete;
    const std::vector<Bound>& Items() const { return mItems; }

private:
    std::vector<Bound> mItems;
};

string FieldAt(RuntimeObject* control, int32_t offset)
{
    return string(*reinterpret_cast<stringStorage**>(reinterpret_cast<char*>(control) + offset));
}

// The control's column: its DataField.
string DataFieldOf(const Bound& b)
{
    return FieldAt(b.control, b.kind == kStaticTextBinding ? (int32_t)offsetof(StaticTextControl, dataField) : 104);
}

bool SameIgnoringCase(const string& a, const string& b)
{
    return a.Compare(b) == 0;
}

bool SameWithCase(const string& a, const string& b)
{
    return a.CompareWithCase(b) == 0;
}

bool ListAvailable()
{
    const BoundListServices& s = DataControlListServices();
    return s.count && s.cell && s.text && s.selected && s.select;
}

// The text a control offers for its column; false when it offers none (a
// list or pop-up without a selection).
bool ControlText(const Bound& b, string& text, bool emptyWithoutSelection)
{
    switch (b.kind) {
    case kEditFieldBinding: text = OwningString(editTextGetter(b.control, 0)); return true;
    case kStaticTextBinding: text = FieldAt(b.control, offsetof(StaticTextControl, text)); return true;
    case kListBoxBinding:
        if (!ListAvailable()) return false;
        if (DataControlListServices().selected(b.control, 0) < 0) {
            text = string();
            return emptyWithoutSelection;
        }
        text = OwningString(DataControlListServices().text(b.control, 0));
        return true;
    case kPopupMenuBinding:
        text = OwningString(RuntimeComboBoxTextGetter(b.control, 0));
        if (text.IsEmpty()) return emptyWithoutSelection;
        return true;
    default: return false;
    }
}

void SetEnabledFor(RuntimeObject* control, bool disable)
{
    const bool enabled = controlEnabledGetter(control, 0) != 0;
    if (disable && enabled) controlEnabledSetter(control, 0, 0);
    if (!disable && !enabled) controlEnabledSetter(control, 0, 1);
}

uint32_t TargetEncoding(RuntimeDataControl* runtime)
{
    return runtime && runtime->encoding ? GetEncodingFromTEObject(runtime->encoding) : kEncodingUnknown;
}

}  // namespace

DataControlRecords::DataControlRecords()
    : mRowDelegate(nullptr), mRowCount(0), mPressedButton(0), mHilitedButton(0), mBackward(false), mForward(false),
      mRuntime(nullptr), mDatabase(nullptr), mFieldsFilled(false), mCursor(nullptr), mCurrentRow(0),
      mTextAlign(0), mTextColor(0)
{
}

DataControlRecords::~DataControlRecords()
{
    if (mCursor) {
        cursorClose(mCursor);
        RuntimeUnlockObject(&mCursor->header);
        mCursor = nullptr;
    }
    DisposeFieldArray();
    if (mRuntime && mRuntime->records == this) mRuntime->records = nullptr;
}

bool DataControlRecords::ReadOnly() const
{
    return mRuntime && mRuntime->readOnly;
}

void DataControlRecords::DisposeFieldArray()
{
    mFields.clear();
    mFieldsFilled = false;
}

void DataControlRecords::PopulateFieldArray()
{
    DisposeFieldArray();
    if (!mDatabase || mTableName.IsEmpty() || mSQLQuery.IsEmpty()) return;
    mFieldsFilled = true;
    RuntimeObject* schema = databaseFieldSchema(mDatabase, mTableName.GetStringStorage());
    if (!schema) return;
    DatabaseCursorObject* rows = reinterpret_cast<DatabaseCursorObject*>(schema);
    while (!cursorEOFGetter(rows, 0)) {
        if (RuntimeObject* field = cursorGetFieldByIndex(rows, 1)) {
            mFields.push_back(
                OwningString(cursorFieldStringValueGetter(reinterpret_cast<DatabaseFieldObject*>(field), 0)));
            RuntimeUnlockObject(field);
        }
        cursorMoveNext(rows);
    }
    RuntimeUnlockObject(schema);
}

void DataControlRecords::PopulateCursor()
{
    mCurrentRow = 0;
    mRowCount = 0;
    ReInitializeCursor();
}

void DataControlRecords::DropCursor()
{
    if (!mCursor) return;
    UnlockRecord();
    DatabaseCursorObject* cursor = mCursor;
    mCursor = nullptr;
    cursorClose(cursor);
    RuntimeUnlockObject(&cursor->header);
}

void DataControlRecords::ReInitializeCursor()
{
    DropCursor();
    if (!mDatabase || mTableName.IsEmpty() || mSQLQuery.IsEmpty()) return;
    mCursor = reinterpret_cast<DatabaseCursorObject*>(databaseSQLSelect(mDatabase, mSQLQuery.GetStringStorage()));
    LockRecord();
}

void DataControlRecords::Advance()
{
    if (mCursor) cursorMoveNext(mCursor);
}

bool DataControlRecords::HasRow() const
{
    return mCursor && !cursorEOFGetter(mCursor, 0);
}

int32_t DataControlRecords::GetRowCount()
{
    if (!mCursor) return 0;
    if (mRowCount > 0) return mRowCount;
    UnlockRecord();
    int32_t count = 0;
    while (mCursor && !cursorEOFGetter(mCursor, 0)) {
        ++count;
        cursorMoveNext(mCursor);
    }
    mRowCount = count;
    ReInitializeCursor();
    return mRowCount;
}

void DataControlRecords::MoveTo(int32_t row)
{
    if (!mCursor) return;
    ReInitializeCursor();
    if (!mCursor) return;
    // The new cursor stands on its first row, or at its end when the
    // result is empty: that end stays, or the values of no row would be
    // shown, compared and written.
    UnlockRecord();
    int32_t steps = 0;
    while (steps < row && !cursorEOFGetter(mCursor, 0)) {
        cursorMoveNext(mCursor);
        ++steps;
    }
    mCurrentRow = steps;
    LockRecord();
}

void DataControlRecords::HandleRecordChange(int32_t row)
{
    LockRecord();
    if (row == 0) {
        mBackward = false;
        InvalidatePart(kLeftPart);
        if (mForward && GetRowCount() <= 1) {
            mForward = false;
            InvalidatePart(kRightPart);
        } else if (!mForward && GetRowCount() > 1) {
            mForward = true;
            InvalidatePart(kRightPart);
        }
    } else if (row == GetRowCount() - 1) {
        mForward = false;
        InvalidatePart(kRightPart);
        if (!mBackward) {
            mBackward = true;
            InvalidatePart(kLeftPart);
        }
    } else {
        if (!mBackward) {
            mBackward = true;
            InvalidatePart(kLeftPart);
        }
        if (!mForward) {
            mForward = true;
            InvalidatePart(kRightPart);
        }
    }
    PopulateDataForControls();
    if (mRowDelegate && mRuntime) mRowDelegate->DataControlReposition(mRuntime, row);
}

void DataControlRecords::ResetButtons()
{
    mBackward = false;
    mForward = mCursor && GetRowCount() >= 2;
    InvalidatePart(kWholePane);
}

string DataControlRecords::GetColumnValue(const string& column, bool& missing)
{
    missing = true;
    if (!mCursor) return string();
    RuntimeObject* field = cursorGetFieldByName(mCursor, column.GetStringStorage());
    if (!field) return string();
    missing = false;
    string value = OwningString(cursorFieldStringValueGetter(reinterpret_cast<DatabaseFieldObject*>(field), 0));
    RuntimeUnlockObject(field);
    if (value.GetEncoding() == kEncodingUnknown && mRuntime && mRuntime->encoding)
        value.SetEncoding(GetEncodingFromTEObject(mRuntime->encoding));
    return value;
}

void DataControlRecords::PopulateDataForControls()
{
    if (!HasRow()) return;
    BoundSnapshot bound(mRuntime);
    for (const Bound& b : bound.Items()) {
        bool missing = false;
        const string value = GetColumnValue(DataFieldOf(b), missing);
        const bool locked = IsRecordLocked() || ReadOnly();
        switch (b.kind) {
        case kEditFieldBinding: {
            const bool readOnly = editReadOnlyGetter(b.control, 0) != 0;
            if (locked && !readOnly) editReadOnlySetter(b.control, 0, 1);
            if (!locked && readOnly) editReadOnlySetter(b.control, 0, 0);
            editSetString(b.control, value.GetStringStorage());
            break;
        }
        case kStaticTextBinding: staticCaptionSetter(b.control, 0, value.GetStringStorage()); break;
        case kListBoxBinding: {
            if (!ListAvailable()) break;
            SetEnabledFor(b.control, locked);
            const BoundListServices& s = DataControlListServices();
            int32_t found = -1;
            if (!value.IsEmpty()) {
                const int32_t count = s.count(b.control, 0);
                for (int32_t row = 0; row < count && found < 0; ++row)
                    if (SameIgnoringCase(OwningString(s.cell(b.control, row, 0)), value)) found = row;
            }
            s.select(b.control, 0, found);
            break;
        }
        case kPopupMenuBinding: {
            SetEnabledFor(b.control, locked);
            int32_t found = -1;
            const int32_t count = RuntimeComboBoxCountGetter(b.control, 0);
            for (int32_t row = 0; row < count && found < 0; ++row)
                if (SameIgnoringCase(OwningString(RuntimeComboBoxGetRow(b.control, row)), value)) found = row;
            RuntimeComboBoxSelectionSetter(b.control, 0, found);
            break;
        }
        case kCheckBoxBinding:
            SetEnabledFor(b.control, locked);
            checkBoxValueSetter(b.control, 0, SameIgnoringCase(value, string("true")) ? 1 : 0);
            break;
        default: break;
        }
    }
}

bool DataControlRecords::IsRecordModified()
{
    if (!HasRow()) return false;
    BoundSnapshot bound(mRuntime);
    for (const Bound& b : bound.Items()) {
        bool missing = false;
        const string value = GetColumnValue(DataFieldOf(b), missing);
        if (missing) continue;
        if (b.kind == kCheckBoxBinding) {
            const bool checked = checkBoxValueGetter(b.control, 0) != 0;
            if (!checked && SameIgnoringCase(value, string("true"))) return true;
            if (checked && SameIgnoringCase(value, string("false"))) return true;
            continue;
        }
        string text;
        if (ControlText(b, text, false) && !SameWithCase(text, value)) return true;
    }
    return false;
}

bool DataControlRecords::CheckIfRecordModified()
{
    if (!mCursor || ReadOnly() || !IsRecordModified()) return true;
    if (mRowDelegate && mRuntime && mRowDelegate->DataControlValidate(mRuntime, kValidUpdate)) return true;
    if (!mCursor) return true;
    const uint32_t target = TargetEncoding(mRuntime);
    cursorEdit(mCursor);
    {
        BoundSnapshot bound(mRuntime);
        for (const Bound& b : bound.Items()) {
            RuntimeObject* fieldObject = cursorGetFieldByName(mCursor, DataFieldOf(b).GetStringStorage());
            if (!fieldObject) continue;
            DatabaseFieldObject* field = reinterpret_cast<DatabaseFieldObject*>(fieldObject);
            string old = OwningString(cursorFieldStringValueGetter(field, 0));
            if (old.GetEncoding() == kEncodingUnknown && target != kEncodingUnknown) old.SetEncoding(target);
            if (b.kind == kCheckBoxBinding) {
                const bool checked = checkBoxValueGetter(b.control, 0) != 0;
                if (!checked && SameIgnoringCase(old, string("true")))
                    cursorFieldStringValueSetter(field, 0, string("false").GetStringStorage());
                else if (checked && SameIgnoringCase(old, string("false")))
                    cursorFieldStringValueSetter(field, 0, string("true").GetStringStorage());
            } else {
                string text;
                if (ControlText(b, text, false) && !SameWithCase(text, old)) {
                    const string converted = ConvertEncoding(text, target);
                    cursorFieldStringValueSetter(field, 0, converted.GetStringStorage());
                }
            }
            RuntimeUnlockObject(fieldObject);
        }
    }
    // The Update sets the Database's error afresh: it says how this save went.
    cursorUpdate(mCursor);
    bool saved = !mDatabase || databaseErrorCodeGetter(mDatabase, 0) == 0;
    if (saved && mRuntime && mRuntime->commit && mDatabase) {
        databaseCommit(mDatabase);
        saved = databaseErrorCodeGetter(mDatabase, 0) == 0;
    }
    if (!saved && mCursor) {
        // Refused (a row the engine cannot write back, a value its column
        // cannot hold, a commit that failed): the edits stay in the bound
        // controls, the row stays current and the error stays on the
        // Database, where the application reads it. The RecordSet lets go
        // of the edits, so that the row reads as stored and the next save
        // writes them again.
        DiscardEdits(mCursor);
        LockRecord();
        return false;
    }
    MoveTo(mCurrentRow);
    // An engine may return the written row elsewhere in the result, so the
    // row now current is shown: left showing the edits, the controls would
    // be compared with, and written over, another row at the next save.
    PopulateDataForControls();
    if (mRowDelegate && mRuntime) mRowDelegate->DataControlUpdate(mRuntime);
    return true;
}

void DataControlRecords::ClearBoundControls()
{
    BoundSnapshot bound(mRuntime);
    const string empty("");
    for (const Bound& b : bound.Items()) {
        switch (b.kind) {
        case kEditFieldBinding: editTextSetter(b.control, 0, empty.GetStringStorage()); break;
        case kStaticTextBinding: staticCaptionSetter(b.control, 0, empty.GetStringStorage()); break;
        case kListBoxBinding:
            if (ListAvailable()) DataControlListServices().select(b.control, 0, -1);
            break;
        case kPopupMenuBinding: RuntimeComboBoxSelectionSetter(b.control, 0, -1); break;
        case kCheckBoxBinding: checkBoxValueSetter(b.control, 0, 0); break;
        default: break;
        }
    }
}

void DataControlRecords::AddNewRecord()
{
    if (mRowDelegate && mRuntime && mRowDelegate->DataControlValidate(mRuntime, kValidInsert)) return;
    DropCursor();
    mRowCount = 0;
    const uint32_t target = TargetEncoding(mRuntime);
    RuntimeObject* record = CreateInstance(DatabaseRecordClass());
    if (!record) return;
    {
        BoundSnapshot bound(mRuntime);
        for (const Bound& b : bound.Items()) {
            string value;
            if (b.kind == kCheckBoxBinding)
                value = string(checkBoxValueGetter(b.control, 0) ? "true" : "false");
            else if (ControlText(b, value, true))
                value = ConvertEncoding(value, target);
            else
                continue;
            setDatabaseRecordColumn(record, DataFieldOf(b).GetStringStorage(), value.GetStringStorage());
        }
    }
    if (mDatabase) databaseInsertRecord(mDatabase, mTableName.GetStringStorage(), record);
    RuntimeUnlockObject(record);
    const bool keep = mRowDelegate && mRuntime && mRowDelegate->DataControlAddNew(mRuntime);
    if (!keep) ClearBoundControls();
}

void DataControlRecords::DeleteRecord()
{
    if (!mCursor) return;
    if (mRowDelegate && mRuntime && mRowDelegate->DataControlValidate(mRuntime, kValidDelete)) return;
    if (!mCursor) return;
    // DeleteRecord sets the Database's error afresh: it says how this
    // deletion went.
    cursorDeleteRecord(mCursor);
    if (mDatabase && databaseErrorCodeGetter(mDatabase, 0) != 0) {
        // Refused (a row the engine cannot delete, one deleted since, no
        // row at all): nothing changed, so the DataControl stays on the row
        // as it is shown, fires no Delete and leaves the error on the
        // Database, where the application reads it.
        return;
    }
    // A count not taken yet is taken afresh when next needed.
    if (mRowCount > 0) {
        mRowCount -= 1;
        if (mCurrentRow == mRowCount) mCurrentRow = mRowCount - 1;
    }
    MoveTo(mCurrentRow);
    // The last row gone, what it held is not left showing.
    if (mCursor && !HasRow()) ClearBoundControls();
    HandleRecordChange(mCurrentRow);
    if (mRowDelegate && mRuntime) mRowDelegate->DataControlDelete(mRuntime);
}

void DataControlRecords::NewRecord()
{
    if (mCursor) {
        DropCursor();
        mRowCount = 0;
    }
    ClearBoundControls();
    mBackward = mForward = false;
    InvalidatePart(kWholePane);
}

void DataControlRecords::LockRecord()
{
    if (mCursor && !ReadOnly()) cursorEdit(mCursor);
}

void DataControlRecords::UnlockRecord()
{
    if (mCursor && !ReadOnly()) cursorUpdate(mCursor);
}

bool DataControlRecords::IsRecordLocked()
{
    if (!mCursor || mRowCount <= 0) return false;
    LockRecord();
    return mDatabase && databaseErrorCodeGetter(mDatabase, 0) != 0;
}
