// The members of RecordSet (DatabaseCursor) and DatabaseField
// (DatabaseCursorField), as compiled code binds them by entry name. A closed
// RecordSet keeps its EOF and BOF; every member that would reach the engine
// then does nothing and gives its empty value.
#pragma once

#include <stdint.h>

#include "Common/database/DatabaseObject.h"

// Where the column's value of the current row is stored and the condition
// that selects the row (rowKeyOp with the 1-based index less one); false
// when the engine cannot say or the RecordSet is closed.
bool cursorGetFieldKey(DatabaseCursorObject* cursor, int32_t index, const char** name, int32_t* nameLength,
                       const char** condition, int32_t* conditionLength);
// Drops the pending edits, releasing their values.
void DiscardEdits(DatabaseCursorObject* cursor);

extern "C" {
int32_t cursorBOFGetter(DatabaseCursorObject* cursor, int32_t parameter);
int32_t cursorEOFGetter(DatabaseCursorObject* cursor, int32_t parameter);
int32_t cursorFieldCount(DatabaseCursorObject* cursor, int32_t parameter);
void cursorMoveNext(DatabaseCursorObject* cursor);
void CursorMovePrev(DatabaseCursorObject* cursor);
void CursorMoveFirst(DatabaseCursorObject* cursor);
void CursorMoveLast(DatabaseCursorObject* cursor);
RuntimeObject* cursorGetFieldByName(DatabaseCursorObject* cursor, stringStorage* name);
RuntimeObject* cursorGetFieldByIndex(DatabaseCursorObject* cursor, int32_t index);  // 1-based
void cursorDeleteRecord(DatabaseCursorObject* cursor);
void cursorEdit(DatabaseCursorObject* cursor);
void cursorUpdate(DatabaseCursorObject* cursor);
void cursorClose(DatabaseCursorObject* cursor);
int32_t RecordSetRecordCount(DatabaseCursorObject* cursor);
int32_t RecordSetColumnType(DatabaseCursorObject* cursor, int32_t index);  // 0-based

stringStorage* cursorFieldNameGetter(DatabaseFieldObject* field, int32_t parameter);
stringStorage* cursorFieldStringValueGetter(DatabaseFieldObject* field, int32_t parameter);
void cursorFieldStringValueSetter(DatabaseFieldObject* field, int32_t parameter, stringStorage* value);
double cursorFieldDoubleValueGetter(DatabaseFieldObject* field, int32_t parameter);
void cursorFieldDoubleValueSetter(DatabaseFieldObject* field, int32_t parameter, double value);
int32_t cursorFieldIntegerValueGetter(DatabaseFieldObject* field, int32_t parameter);
void cursorFieldIntegerValueSetter(DatabaseFieldObject* field, int32_t parameter, int32_t value);
stringStorage* cursorFieldNativeValueGetter(DatabaseFieldObject* field, int32_t parameter);
RuntimeObject* cursorFieldDateValueGetter(DatabaseFieldObject* field, int32_t parameter);
void cursorFieldDateValueSetter(DatabaseFieldObject* field, int32_t parameter, RuntimeObject* date);
RuntimeObject* cursorFieldMactPictGetter(DatabaseFieldObject* field, int32_t parameter);
void cursorFieldMactPictSetter(DatabaseFieldObject* field, int32_t parameter, RuntimeObject* picture);
RuntimeObject* cursorFieldJPEGGetter(DatabaseFieldObject* field, int32_t parameter);
void cursorFieldJPEGSetter(DatabaseFieldObject* field, int32_t parameter, RuntimeObject* picture);
int32_t CursorFieldBooleanValueGetter(DatabaseFieldObject* field, int32_t parameter);
void CursorFieldBooleanValueSetter(DatabaseFieldObject* field, int32_t parameter, int32_t value);
RuntimeObject* CursorFieldValueGetter(DatabaseFieldObject* field, int32_t parameter);
void CursorFieldValueSetter(DatabaseFieldObject* field, int32_t parameter, RuntimeObject* value);
// The StringProvider methods, called as methods of plain objects.
stringStorage* databaseCursorFieldGetString(RuntimeObject* field);
void databaseCursorFieldSetString(RuntimeObject* field, stringStorage* value);
}
