// The language class DatabaseRecord: named column values, each a text with
// a column type code, that Database.InsertRecord adds as one row; also a
// read-only row for data binding (tupleInterface).
#include "Common/builtins/DateClass.h"
#include "Common/builtins/StringConversions.h"
#include "Common/database/DataBindClasses.h"
#include "Common/database/DatabaseClasses.h"
#include "Common/database/DatabaseMembers.h"
#include "Common/database/EngineInterface.h"
#include "Common/database/JPEGBytes.h"
#include "Common/database/SQLDateHelpers.h"
#include "Common/database/SQLQuoting.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/NumberFormatting.h"
#include "Universal/NumberText.h"
#include "Universal/ValueStrings.h"

namespace {

// A record is a linked list of named texts with type codes. The typed setters turn their value
// into text and pass it to Set; the getters fetch the text by name and convert it back without
// looking at the type code. That code matters when the row is inserted: databaseInsertRecord hands
// the list to the engine's own row operation, or builds an INSERT in which the code decides how
// each value is written. New columns go to the front, so positions and the INSERT both run from
// the newest column to the oldest. The record owns its columns and its destructor deletes them.
DatabaseRecordObject* AsRecord(RuntimeObject* object)
{
    return reinterpret_cast<DatabaseRecordObject*>(object);
}

// The first column of that name, without regard to case.
DatabaseRecordColumn* Find(RuntimeObject* record, stringStorage* name)
{
    // A null record is treated as one without columns, which lets the getters pass theirs on
    // unchecked.
    if (!record) return nullptr;
    const string wanted(name);
    for (DatabaseRecordColumn* column = AsRecord(record)->columns; column; column = column->next) {
        if (column->name.Compare(wanted) == 0) return column;
    }
    return nullptr;
}

// The column's text; the empty text when it is missing.
string ValueOf(RuntimeObject* record, stringStorage* name)
{
    // A missing column and one holding the empty text look the same to every caller.
    DatabaseRecordColumn* column = Find(record, name);
    return column ? column->value : string();
}

// A column keeps its place and its first type when set again; a new one
// goes to the front.
void Set(RuntimeObject* record, stringStorage* name, const string& value, int32_t type)
{
    if (!record) return;
    if (DatabaseRecordColumn* column = Find(record, name)) {
        // Only the text changes. A column first set as an Integer and then given "abc" through
        // Column still has the integer code, which is why InsertStatement tests the text of number
        // columns too.
        column->value = value;
        return;
    }
    DatabaseRecordObject* r = AsRecord(record);
    // Setting a and then b gives the list b, a. The braces fill next, name, value and type in that
    // order, so the old head becomes the new column's successor.
    r->columns = new DatabaseRecordColumn{r->columns, string(name), value, type};
}

void RecordDestructor(RuntimeObject* object)
{
    DatabaseRecordObject* record = AsRecord(object);
    while (DatabaseRecordColumn* column = record->columns) {
        // The head moves on before the delete, since the next pointer cannot be read from a freed
        // column.
        record->columns = column->next;
        delete column;
    }
}

// insert into T(a,b) values (x,y): names as they stand, numbers bare when
// they read as numbers, every other value quoted. False for a name that
// cannot stand unquoted.
bool InsertStatement(const string& table, const DatabaseRecordColumn* columns, string& statement)
{
    // Names go into the statement unquoted, so the table and each column must pass this test. The
    // output text is assigned only after all have passed and is untouched on false.
    if (!SQLPlainIdentifier(table)) return false;
    string names, values;
    for (const DatabaseRecordColumn* column = columns; column; column = column->next) {
        if (!SQLPlainIdentifier(column->name)) return false;
        // Dates, booleans, texts and binary values all take the quoted path; only the two number
        // codes may give a bare value.
        const bool number = column->type == kColumnInteger || column->type == kColumnDouble;
        const string value = number ? SQLNumberOrQuoted(column->value) : SQLQuotedValue(column->value);
        // Comparing with the head tells the first column, which gets no comma before it. Names and
        // values grow in the same pass, so they pair up by position: an Integer a of 5, then a
        // text b of x, gives (b,a) with x quoted and 5 bare.
        names = column == columns ? column->name : names + string(",") + column->name;
        values = column == columns ? value : values + string(",") + value;
    }
    statement = string("insert into ") + table + string("(") + names + string(") values (") + values + string(")");
    return true;
}

}  // namespace

extern "C" {

stringStorage* getDatabaseRecordColumn(RuntimeObject* record, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    // The type code is not consulted: a column set through DoubleColumn gives its number's text
    // here.
    return ValueOf(record, name).ExtractStringStorage();
}

void setDatabaseRecordColumn(RuntimeObject* record, stringStorage* name, stringStorage* value)
{
    QZ_ENTRY_FRAME();
    Set(record, name, string(value), kColumnText);
}

double getDatabaseRecordDoubleColumn(RuntimeObject* record, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    return StringVal(ValueOf(record, name).GetStringStorage());
}

void setDatabaseRecordDoubleColumn(RuntimeObject* record, stringStorage* name, double value)
{
    QZ_ENTRY_FRAME();
    // The record keeps the text and not the double, so a later read can return only what this text
    // holds.
    Set(record, name, doubleStr(value, -1, 20), kColumnDouble);
}

int32_t getDatabaseRecordIntegerColumn(RuntimeObject* record, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    // Read as uatol reads it, but in 64 bits: a number an Integer cannot
    // hold is refused rather than handed out as its low 32 bits.
    const int64_t number = uatoll(ValueOf(record, name).CString());
    // Both ends of the range are allowed: 2147483647 passes, while 3000000000 raises; its low 32
    // bits would read as -1294967296.
    if (number < INT32_MIN || number > INT32_MAX) {
        RaiseExceptionClassWMessage(OutOfBoundsExceptionClass(),
                                    string("The number in column ") + string(name) +
                                        string(" is beyond what an Integer holds."),
                                    0);
        return 0;
    }
    return (int32_t)number;
}

void setDatabaseRecordIntegerColumn(RuntimeObject* record, stringStorage* name, int32_t value)
{
    QZ_ENTRY_FRAME();
    Set(record, name, ultoa(value), kColumnInteger);
}

RuntimeObject* getDatabaseRecordDateColumn(RuntimeObject* record, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    return dbDateToQZDate(ValueOf(record, name));
}

void setDatabaseRecordDateColumn(RuntimeObject* record, stringStorage* name, RuntimeObject* date)
{
    QZ_ENTRY_FRAME();
    // A null date changes nothing: a column already there keeps its value, and no new one is made.
    if (date) Set(record, name, QZDateToDBDate(date), kColumnDate);
}

RuntimeObject* getDatabaseRecordMacPictColumn(RuntimeObject*, stringStorage*)
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

void setDatabaseRecordMacPictColumn(RuntimeObject* record, stringStorage* name, RuntimeObject* picture)
{
    QZ_ENTRY_FRAME();
    if (picture) Set(record, name, string(), kColumnText);
}

RuntimeObject* getDatabaseRecordJPEGColumn(RuntimeObject* record, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    // The stored bytes are decoded on each call; the record keeps no picture object.
    return PictureFromJPEGBytes(ValueOf(record, name));
}

void setDatabaseRecordJPEGColumn(RuntimeObject* record, stringStorage* name, RuntimeObject* picture)
{
    QZ_ENTRY_FRAME();
    // The JPEG bytes are held in the same string field as any text and carry the text code, so a
    // built INSERT quotes them like text. A null picture leaves the record as it was.
    if (picture) Set(record, name, JPEGBytesOfPicture(picture), kColumnText);
}

stringStorage* GetDatabaseRecordBlobColumn(RuntimeObject* record, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    return ValueOf(record, name).ExtractStringStorage();
}

void SetDatabaseRecordBlobColumn(RuntimeObject* record, stringStorage* name, stringStorage* value)
{
    QZ_ENTRY_FRAME();
    // Stored just as Column stores it, apart from the type code. A built INSERT treats both codes
    // alike; the difference reaches only an engine that inserts rows itself.
    Set(record, name, string(value), kColumnBinary);
}

int32_t GetDatabaseRecordBooleanColumn(RuntimeObject* record, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    // Matches the word the setter writes; a missing column or a text such as "1" reads as false.
    return ValueOf(record, name) == "true";
}

void SetDatabaseRecordBooleanColumn(RuntimeObject* record, stringStorage* name, int32_t value)
{
    QZ_ENTRY_FRAME();
    // Only the low byte decides, so 256, whose low byte is 0, is stored as "false".
    Set(record, name, string((value & 0xFF) ? "true" : "false"), kColumnBoolean);
}

int32_t getDatabaseRecordFieldCount(RuntimeObject* record)
{
    QZ_ENTRY_FRAME();
    int32_t count = 0;
    // Counted afresh by walking the list, so a loop over all positions costs a walk for each call.
    for (DatabaseRecordColumn* column = record ? AsRecord(record)->columns : nullptr; column; column = column->next)
        ++count;
    return count;
}

stringStorage* getDatabaseRecordIndString(RuntimeObject* record, int32_t index)
{
    QZ_ENTRY_FRAME();
    // Positions start at 1 with the newest column. An index of 0, a negative one or one past the
    // count matches nothing and gives null. Adding a column moves the others up by one, so
    // positions hold only while no new column is set.
    int32_t position = 1;
    for (DatabaseRecordColumn* column = record ? AsRecord(record)->columns : nullptr; column;
         column = column->next, ++position) {
        if (position == index) return column->value.ExtractStringStorage();
    }
    return nullptr;
}

void databaseInsertRecord(DatabaseObject* database, stringStorage* table, RuntimeObject* record)
{
    QZ_ENTRY_FRAME();
    // Tested before the engine is asked for, so a null record neither connects the Database nor
    // clears its earlier error.
    if (!record) return;
    // On null the Database already carries the not-connected error, so nothing more is reported
    // here.
    ZIRUzaEngineDefinition* engine = EngineForMember(database, true);
    if (!engine) return;
    DatabaseRecordColumn* columns = AsRecord(record)->columns;
    // An engine with its own row operation gets the table name and the column list as they are,
    // type codes included; the name test applies only to a built INSERT. The list still belongs to
    // the record.
    if (engine->insertRowOp) {
        engine->insertRowOp(database->dbDatabase, table, columns);
        return;
    }
    string statement;
    if (!InsertStatement(string(table), columns, statement)) {
        // Nothing has been sent to the engine at this point; the refusal is recorded on the
        // Database, where the application reads it.
        ZEFADatabaseSetError(database, kRefusedStatement, "Invalid column/table name");
        return;
    }
    // This call clears the Database's error before it runs, so the error found afterwards belongs
    // to the INSERT.
    databaseSQLExecute(database, statement.GetStringStorage());
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class description.

ObjectDefinition* DatabaseRecordClass()
{
    static ObjectDefinition definition;
    // A filled class name means the description is complete, so it must remain the last field set
    // below.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectParameterTemplate nameParameters[1] = {{"Name", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate indexParameters[1] = {{"v", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    // Joins the reading and the assigning function of one language name, so that the loop below
    // can bind both to a single method entry.
    struct Assignable {
        const char* name;
        PropertyType* type;
        void* getter;
        const char* getterName;
        void* setter;
        const char* setterName;
    };
    const Assignable assignable[8] = {
        {"Column", &stringType, (void*)getDatabaseRecordColumn, "getDatabaseRecordColumn",
         (void*)setDatabaseRecordColumn, "setDatabaseRecordColumn"},
        {"DoubleColumn", &doubleType, (void*)getDatabaseRecordDoubleColumn, "getDatabaseRecordDoubleColumn",
         (void*)setDatabaseRecordDoubleColumn, "setDatabaseRecordDoubleColumn"},
        {"IntegerColumn", &integerType, (void*)getDatabaseRecordIntegerColumn, "getDatabaseRecordIntegerColumn",
         (void*)setDatabaseRecordIntegerColumn, "setDatabaseRecordIntegerColumn"},
        {"DateColumn", DateClass(), (void*)getDatabaseRecordDateColumn, "getDatabaseRecordDateColumn",
         (void*)setDatabaseRecordDateColumn, "setDatabaseRecordDateColumn"},
        {"MacPictColumn", PictureClass(), (void*)getDatabaseRecordMacPictColumn, "getDatabaseRecordMacPictColumn",
         (void*)setDatabaseRecordMacPictColumn, "setDatabaseRecordMacPictColumn"},
        {"JPEGColumn", PictureClass(), (void*)getDatabaseRecordJPEGColumn, "getDatabaseRecordJPEGColumn",
         (void*)setDatabaseRecordJPEGColumn, "setDatabaseRecordJPEGColumn"},
        {"BlobColumn", &stringType, (void*)GetDatabaseRecordBlobColumn, "GetDatabaseRecordBlobColumn",
         (void*)SetDatabaseRecordBlobColumn, "SetDatabaseRecordBlobColumn"},
        {"BooleanColumn", &booleanType, (void*)GetDatabaseRecordBooleanColumn, "GetDatabaseRecordBooleanColumn",
         (void*)SetDatabaseRecordBooleanColumn, "SetDatabaseRecordBooleanColumn"},
    };
    static PropertyMethod methods[10];
    for (int i = 0; i < 8; ++i) {
        const Assignable& a = assignable[i];
        SetUpMethod(methods[i], a.name, nameParameters, 1, a.type, a.getter, a.getterName);
        // SetUpMethod is given the getter only; the setter and its entry name go into the second
        // implementation by hand, and without them the column could not be assigned.
        methods[i].implementations[1].function = a.setter;
        methods[i].implementations[1].entryName = a.setterName;
    }
    // The two read-only methods follow the eight assignable ones, so a new table row means
    // changing the loop bound, these indexes, the array size and the count given to FillMethods
    // together.
    SetUpMethod(methods[8], "FieldCount", nullptr, 0, &integerType, (void*)getDatabaseRecordFieldCount,
                "getDatabaseRecordFieldCount");
    SetUpMethod(methods[9], "getIndString", indexParameters, 1, &stringType, (void*)getDatabaseRecordIndString,
                "getDatabaseRecordIndString");

    definition.nonGUI = 1;
    definition.creatable = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(DatabaseRecordObject);
    definition.destructor = RecordDestructor;
    definition.methods = FillMethods(methods, 10);
    definition.addInterface(TupleInterfaceClass());
    definition.className = string("DatabaseRecord");
    return &definition;
}
