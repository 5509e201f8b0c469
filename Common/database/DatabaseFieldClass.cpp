// The language classes DatabaseCursorField and DatabaseField (its subclass,
// the one Field and IdxField return): one column of whatever row the
// RecordSet is on. Getters read the row's pending edit of the column, else
// the engine's value; setters collect edits while the RecordSet is editing.
#include "Common/builtins/DateClass.h"
#include "Common/builtins/StringConversions.h"
#include "Common/builtins/Variant.h"
#include "Common/database/DataBindClasses.h"
#include "Common/database/DatabaseClasses.h"
#include "Common/database/EngineValues.h"
#include "Common/database/JPEGBytes.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/database/SQLDateHelpers.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/NumberFormatting.h"
#include "Universal/ValueStrings.h"

namespace {

// Walks the RecordSet's list of pending edits for this column, null if it has none.
// SetPendingValue replaces an existing edit instead of adding a second, so the first match is the
// only one.
editedField* EditOf(DatabaseCursorObject* cursor, int32_t column)
{
    for (editedField* edit = cursor->edits; edit; edit = edit->next) {
        if (edit->column == column) return edit;
    }
    return nullptr;
}

// The field's value through one of two readers: of the pending edit's text
// (when `fromEdit` is given), or of the engine's value. `empty` at EOF or
// BOF, on a closed RecordSet or without valueOp.
template <class Result>
Result ReadField(DatabaseFieldObject* field, Result empty, Result (*fromEdit)(const string&),
                 Result (*fromEngine)(const EngineValue&))
{
    DatabaseCursorObject* cursor = field ? field->cursor : nullptr;
    // These tests come before the search for an edit, so at EOF or BOF even a column with a
    // pending edit reads as empty.
    if (!cursor || cursor->eof || cursor->bof || !cursor->dbCursor || !cursor->cursorTable ||
        !cursor->cursorTable->valueOp)
        return empty;
    // A null fromEdit skips the search altogether, which is how NativeValue gets at the engine's
    // bytes while an edit is pending.
    editedField* edit = fromEdit ? EditOf(cursor, field->column) : nullptr;
    if (edit) return fromEdit(string(edit->value));
    ZIRUzaCursorDefinition* table = cursor->cursorTable;
    const void* data = nullptr;
    EngineValue value = {nullptr, 0, 0};
    // The engine hands out a pointer to its own data along with a type and a length. The presets
    // above stand if it fills nothing in.
    table->valueOp(cursor->dbCursor, field->column, &data, &value.type, &value.length);
    value.data = static_cast<const uint8_t*>(data);
    // The conversion must finish before releaseValueOp, after which the engine may reuse or free
    // the bytes; a reader passed as fromEngine therefore has to return a copy, not a view of them.
    Result result = fromEngine(value);
    if (table->releaseValueOp) table->releaseValueOp(cursor->dbCursor);
    return result;
}

// Replaces the column's edit, or puts a new one in front; dropped unless the
// RecordSet is editing. A null text stands for NULL.
void SetPendingValue(DatabaseFieldObject* field, const string& text)
{
    DatabaseCursorObject* cursor = field ? field->cursor : nullptr;
    // Setting a value outside Edit is silently ignored: no edit is kept and no error is set.
    if (!cursor || !cursor->editing) return;
    // The edit owns this reference. It is taken only after the editing test, so a dropped value
    // leaves none behind.
    stringStorage* value = text.ExtractStringStorage();
    if (editedField* edit = EditOf(cursor, field->column)) {
        stringStorage::RemoveReference(edit->value);
        edit->value = value;
        return;
    }
    cursor->edits = new editedField{cursor->edits, field->column, value};
}

// This and the next five functions turn an edit's text into one result type each. They share the
// signature ReadField expects, which lets every getter use the same reading path.
string EditText(const string& text)
{
    return text;
}

double EditDouble(const string& text)
{
    return StringVal(text.GetStringStorage());
}

bool EditBoolean(const string& text)
{
    return PendingTextBoolean(text);
}

RuntimeObject* EditVariant(const string& text)
{
    return stringToVariant(text.GetStringStorage());
}

RuntimeObject* EditDate(const string& text)
{
    return dbDateToQZDate(text);
}

RuntimeObject* EditPicture(const string& text)
{
    return PictureFromJPEGBytes(text);
}

// Bytes that EngineValuePictureBytes does not accept give no picture, the same null that ReadField
// returns for a field without a row.
RuntimeObject* EnginePicture(const EngineValue& value)
{
    string bytes;
    return EngineValuePictureBytes(value, bytes) ? PictureFromJPEGBytes(bytes) : nullptr;
}

// DataControl compares check box columns with these same two words, so changing them here would
// break that match.
string BooleanText(bool value)
{
    return string(value ? "true" : "false");
}

// Each field holds a reference on its RecordSet, which keeps the RecordSet alive as long as one of
// its fields is. The pointer is cleared first, because the unlock may destroy the RecordSet.
void FieldDestructor(RuntimeObject* object)
{
    DatabaseFieldObject* field = reinterpret_cast<DatabaseFieldObject*>(object);
    DatabaseCursorObject* cursor = field->cursor;
    field->cursor = nullptr;
    if (cursor) RuntimeUnlockObject(&cursor->header);
}

}  // namespace

extern "C" {

stringStorage* cursorFieldNameGetter(DatabaseFieldObject* field, int32_t)
{
    QZ_ENTRY_FRAME();
    DatabaseCursorObject* cursor = field ? field->cursor : nullptr;
    // Neither EOF nor BOF is tested, since a column keeps its name when there is no current row.
    if (!cursor || !cursor->dbCursor || !cursor->cursorTable) return nullptr;
    if (cursor->cursorTable->columnNameOp) return cursor->cursorTable->columnNameOp(cursor->dbCursor, field->column);
    // Columns count from 0 but the made-up names from 1: column 0 becomes field1.
    return (string("field") + ultoa(field->column + 1)).ExtractStringStorage();
}

stringStorage* cursorFieldStringValueGetter(DatabaseFieldObject* field, int32_t)
{
    QZ_ENTRY_FRAME();
    return ReadField(field, string(), EditText, EngineValueText).ExtractStringStorage();
}

void cursorFieldStringValueSetter(DatabaseFieldObject* field, int32_t, stringStorage* value)
{
    QZ_ENTRY_FRAME();
    SetPendingValue(field, string(value));
}

double cursorFieldDoubleValueGetter(DatabaseFieldObject* field, int32_t)
{
    QZ_ENTRY_FRAME();
    return ReadField(field, 0.0, EditDouble, EngineValueDouble);
}

// An edit holds only a string, so the setter of each type converts its value first, and a getter
// of another type parses that string back.
void cursorFieldDoubleValueSetter(DatabaseFieldObject* field, int32_t, double value)
{
    QZ_ENTRY_FRAME();
    SetPendingValue(field, doubleStr(value, -1, 20));
}

int32_t cursorFieldIntegerValueGetter(DatabaseFieldObject* field, int32_t)
{
    QZ_ENTRY_FRAME();
    // Goes through DoubleValue, so pending edits and engine values take the same route and only
    // the last step makes an integer.
    return FPToInt(cursorFieldDoubleValueGetter(field, 0));
}

void cursorFieldIntegerValueSetter(DatabaseFieldObject* field, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    SetPendingValue(field, ultoa(value));
}

stringStorage* cursorFieldNativeValueGetter(DatabaseFieldObject* field, int32_t)
{
    QZ_ENTRY_FRAME();
    // The engine's bytes, whatever is pending.
    return ReadField<string>(field, string(), nullptr, EngineValueBytes).ExtractStringStorage();
}

RuntimeObject* cursorFieldDateValueGetter(DatabaseFieldObject* field, int32_t)
{
    QZ_ENTRY_FRAME();
    // The result type is spelled out because the compiler cannot deduce it from nullptr.
    return ReadField<RuntimeObject*>(field, nullptr, EditDate, EngineValueDate);
}

void cursorFieldDateValueSetter(DatabaseFieldObject* field, int32_t, RuntimeObject* date)
{
    QZ_ENTRY_FRAME();
    // A null date changes nothing, so an earlier edit of the column survives. To store NULL, a
    // caller assigns Nil to Value instead.
    if (date) SetPendingValue(field, QZDateToDBDate(date));
}

RuntimeObject* cursorFieldMactPictGetter(DatabaseFieldObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

void cursorFieldMactPictSetter(DatabaseFieldObject* field, int32_t, RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    SetPendingValue(field, string());
}

RuntimeObject* cursorFieldJPEGGetter(DatabaseFieldObject* field, int32_t)
{
    QZ_ENTRY_FRAME();
    return ReadField<RuntimeObject*>(field, nullptr, EditPicture, EnginePicture);
}

void cursorFieldJPEGSetter(DatabaseFieldObject* field, int32_t, RuntimeObject* picture)
{
    QZ_ENTRY_FRAME();
    SetPendingValue(field, JPEGBytesOfPicture(picture));
}

int32_t CursorFieldBooleanValueGetter(DatabaseFieldObject* field, int32_t)
{
    QZ_ENTRY_FRAME();
    return ReadField(field, false, EditBoolean, EngineValueBoolean);
}

void CursorFieldBooleanValueSetter(DatabaseFieldObject* field, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    // Only the low byte counts as the Boolean: 257 is 0x101 and gives true, while 256 is 0x100 and
    // gives false.
    SetPendingValue(field, BooleanText((value & 0xFF) != 0));
}

RuntimeObject* CursorFieldValueGetter(DatabaseFieldObject* field, int32_t)
{
    QZ_ENTRY_FRAME();
    return ReadField<RuntimeObject*>(field, nullptr, EditVariant, EngineValueVariant);
}

// Chooses the text form by the variant's type, matching what the typed setters store, so a column
// reads back the same whichever property set it.
void CursorFieldValueSetter(DatabaseFieldObject* field, int32_t, RuntimeObject* value)
{
    QZ_ENTRY_FRAME();
    string text;
    switch (VarType(value)) {
    case VariantObject::kNil:
    // The text stays null for both, so assigning an object that is not a date clears the column
    // rather than leaving it unchanged.
    case VariantObject::kObject: break;  // NULL
    case VariantObject::kInteger: text = ultoa(variantToInt(value)); break;
    case VariantObject::kDouble: text = doubleStr(variantToDouble(value), -1, 20); break;
    case VariantObject::kDate: {
        RuntimeObject* date = VariantToDate(value);
        // A variant that yields no date leaves the text null and so stores NULL, unlike DateValue,
        // which ignores a null date.
        if (date) text = QZDateToDBDate(date);
        // VariantToDate returned a counted reference; it is given back once the text has been
        // made.
        RuntimeUnlockObject(date);
        break;
    }
    case VariantObject::kBoolean: text = BooleanText(variantToBoolean(value) != 0); break;
    // Strings and the remaining types take their general string form, whose reference OwningString
    // takes over.
    default: text = OwningString(variantToString(value)); break;
    }
    SetPendingValue(field, text);
}

// Takes the general object type and casts it, then follows the path of StringValue, so a pending
// edit is seen here too.
stringStorage* databaseCursorFieldGetString(RuntimeObject* field)
{
    QZ_ENTRY_FRAME();
    return cursorFieldStringValueGetter(reinterpret_cast<DatabaseFieldObject*>(field), 0);
}

void databaseCursorFieldSetString(RuntimeObject* field, stringStorage* value)
{
    QZ_ENTRY_FRAME();
    SetPendingValue(reinterpret_cast<DatabaseFieldObject*>(field), string(value));
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class descriptions.

ObjectDefinition* DatabaseCursorFieldDeprecatedClass()
{
    static ObjectDefinition definition;
    // A name that is set marks a finished description, as it is assigned last.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[10] = {
        {0, "Name", &stringType, (void*)cursorFieldNameGetter, "cursorFieldNameGetter", nullptr, nullptr, 0, 0},
        {0, "StringValue", &stringType, (void*)cursorFieldStringValueGetter, "cursorFieldStringValueGetter",
         (void*)cursorFieldStringValueSetter, "cursorFieldStringValueSetter", 0, 0},
        {0, "DoubleValue", &doubleType, (void*)cursorFieldDoubleValueGetter, "cursorFieldDoubleValueGetter",
         (void*)cursorFieldDoubleValueSetter, "cursorFieldDoubleValueSetter", 0, 0},
        {0, "IntegerValue", &integerType, (void*)cursorFieldIntegerValueGetter, "cursorFieldIntegerValueGetter",
         (void*)cursorFieldIntegerValueSetter, "cursorFieldIntegerValueSetter", 0, 0},
        {0, "NativeValue", &stringType, (void*)cursorFieldNativeValueGetter, "cursorFieldNativeValueGetter", nullptr,
         nullptr, 0, 0},
        {0, "DateValue", nullptr, (void*)cursorFieldDateValueGetter, "cursorFieldDateValueGetter",
         (void*)cursorFieldDateValueSetter, "cursorFieldDateValueSetter", 0, 0},
        {0, "MacPictValue", nullptr, (void*)cursorFieldMactPictGetter, "cursorFieldMactPictGetter",
         (void*)cursorFieldMactPictSetter, "cursorFieldMactPictSetter", 0, 0},
        {0, "JPEGValue", nullptr, (void*)cursorFieldJPEGGetter, "cursorFieldJPEGGetter", (void*)cursorFieldJPEGSetter,
         "cursorFieldJPEGSetter", 0, 0},
        {0, "BooleanValue", &booleanType, (void*)CursorFieldBooleanValueGetter, "CursorFieldBooleanValueGetter",
         (void*)CursorFieldBooleanValueSetter, "CursorFieldBooleanValueSetter", 0, 0},
        {0, "Value", nullptr, (void*)CursorFieldValueGetter, "CursorFieldValueGetter", (void*)CursorFieldValueSetter,
         "CursorFieldValueSetter", 0, 0},
    };
    // These types come from other builders, so they are filled in by position: 5 is DateValue, 6
    // MacPictValue, 7 JPEGValue and 9 Value. Moving a row of the table means changing these
    // indices as well.
    properties[5].type = DateClass();
    properties[6].type = PictureClass();
    properties[7].type = PictureClass();
    properties[9].type = VariantClass();
    static ObjectParameterTemplate stringParameters[1] = {{"v", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static PropertyMethod methods[2];
    SetUpMethod(methods[0], "getString", nullptr, 0, &stringType, (void*)databaseCursorFieldGetString,
                "databaseCursorFieldGetString");
    SetUpMethod(methods[1], "setString", stringParameters, 1, nullptr, (void*)databaseCursorFieldSetString,
                "databaseCursorFieldSetString");

    // Unlike Database, this class does not set creatable: a field without a RecordSet would read
    // as empty and drop whatever is set.
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(DatabaseFieldObject);
    definition.destructor = FieldDestructor;
    definition.SetPropertyListHead(FillInstances(properties, 10));
    definition.methods = FillMethods(methods, 2);
    definition.addInterface(StringProviderClass());
    definition.className = string("DatabaseCursorField");
    return &definition;
}

ObjectDefinition* DatabaseCursorFieldClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // Calling the builder makes sure the superclass is complete before it is linked, whatever the
    // order of registration. The properties and methods are described there, and none are added
    // here.
    definition.super = DatabaseCursorFieldDeprecatedClass();
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    // The same structure as the superclass, so the accessors can cast an object of either class to
    // DatabaseFieldObject.
    definition.objectSize = sizeof(DatabaseFieldObject);
    definition.className = string("DatabaseField");
    return &definition;
}
