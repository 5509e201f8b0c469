// The class builders and registration functions of the database framework
// that start-up registers.
#pragma once

class ObjectDefinition;

ObjectDefinition* DatabaseClass();
ObjectDefinition* DatabaseCursorDeprecatedClass();  // DatabaseCursor
ObjectDefinition* DatabaseRecordSetClass();          // RecordSet
ObjectDefinition* DatabaseCursorFieldDeprecatedClass();  // DatabaseCursorField
ObjectDefinition* DatabaseCursorFieldClass();        // DatabaseField
ObjectDefinition* DatabaseRecordClass();
ObjectDefinition* ScrollableCursorClass();
ObjectDefinition* ZEFADatabaseOldFormatClass();
ObjectDefinition* DatabaseQueryClass();
ObjectDefinition* DataControlActionClass();
ObjectDefinition* DataControlClass();
void CreateDatabaseClasses();
void CreateDataBindClasses();
