// The descriptions of the database classes as compiled code binds them:
// names, superclasses, sizes, members and the entry names of every member.
#include "Common/database/DataBindClasses.h"
#include "Common/database/DatabaseClasses.h"
#include "Common/database/DatabaseObject.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/RelocEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks that each database class found by name is the same definition its accessor function
// returns, with the expected superclass, object size and members. Members turns a definition into
// text, properties first and then methods, so one vector comparison covers names, parameters,
// order and whether a member can be assigned. A trailing "=" marks a property with a setter or a
// method with a second implementation. The test creates the classes, walks a table of expectations
// and resolves the members' entry names to compare function pointers. The interface checks at the
// end stand outside that table.
std::vector<std::string> Members(ObjectDefinition* d)
{
    std::vector<std::string> names;
    for (InstanceVariable* p = d->GetPropertyListHead(); p; p = p->Next())
        names.push_back(std::string(p->name.CString()) + (p->setter ? "=" : ""));
    for (ObjectMethod* m = d->methods; m; m = m->Next())
        names.push_back(std::string(m->name.CString()) + "(" + m->BuildPrototypeParams().CString() + ")" +
                        (m->record.implementations[1].function ? "=" : ""));
    return names;
}

TEST(DatabaseDescriptions, ClassesAndTheirMembersAsCompiledCodeSeesThem)
{
    // Comes before the table, whose rows hold pointers to the definitions.
    CreateDatabaseClasses();
    struct Expected {
        ObjectDefinition* definition;
        const char* name;
        ObjectDefinition* super;
        int32_t size;
        // Holds what the class itself declares, not what it inherits: RecordSet has an empty list
        // although its superclass DatabaseCursor has fifteen members.
        std::vector<std::string> members;
    };
    const Expected classes[] = {
        {DatabaseClass(), "Database", nullptr, 72,
         {"Error", "ErrorCode", "ErrorMessage", "DatabaseName=", "Host=", "Password=", "UserName=", "SQLExecute(sqlString As String)",
          "SQLSelect(sqlString As String)", "InsertRecord(tableName As String, dbRecord As DatabaseRecord)",
          "TableSchema()", "FieldSchema(v As String)", "Commit()", "Rollback()", "Property(v As String)", "Close()",
          "Connect()"}},
        {DatabaseCursorDeprecatedClass(), "DatabaseCursor", nullptr, 52,
         {"BOF", "EOF", "FieldCount", "MoveNext()", "Field(Name As String)", "IdxField(Index As Integer)", "DeleteRecord()", "Edit()",
          "Update()", "Close()", "MovePrevious()", "MoveFirst()", "MoveLast()", "RecordCount()", "ColumnType(Index As Integer)"}},
        {DatabaseRecordSetClass(), "RecordSet", DatabaseCursorDeprecatedClass(), 52, {}},
        {DatabaseCursorFieldDeprecatedClass(), "DatabaseCursorField", nullptr, 32,
         {"Name", "StringValue=", "DoubleValue=", "IntegerValue=", "NativeValue", "DateValue=", "MacPictValue=",
          "JPEGValue=", "BooleanValue=", "Value=", "getString()", "setString(v As String)"}},
        {DatabaseCursorFieldClass(), "DatabaseField", DatabaseCursorFieldDeprecatedClass(), 32, {}},
        {DatabaseRecordClass(), "DatabaseRecord", nullptr, 28,
         {"Column(Name As String)=", "DoubleColumn(Name As String)=", "IntegerColumn(Name As String)=",
          "DateColumn(Name As String)=", "MacPictColumn(Name As String)=", "JPEGColumn(Name As String)=",
          "BlobColumn(Name As String)=", "BooleanColumn(Name As String)=", "FieldCount()",
          "getIndString(v As Integer)"}},
        {ScrollableCursorClass(), "ScrollableCursor", nullptr, 32,
         {"ScrollableCursor(cursor As RecordSet)", "GetCount()", "GetRow(v As Integer)"}},
        {ZEFADatabaseOldFormatClass(), "ZEFADatabaseOldFormat", DatabaseClass(), 76,
         {"DatabaseFile=", "Connect()", "CreateDatabaseFile()"}},
    };
    for (const Expected& e : classes) {
        ObjectDefinition* d = e.definition;
        // Compares pointers, so a second definition under the same name would fail here.
        EXPECT_EQ(d, getIntrinsicClass(string(e.name))) << e.name;
        EXPECT_EQ(e.super, d->super) << e.name;
        EXPECT_EQ(e.size, d->objectSize) << e.name;
        EXPECT_EQ(e.members, Members(d)) << e.name;
        // Every member's entry names bind to its functions.
        auto bound = [&](const char* entry, void* function) {
            // An accessor or implementation without an entry name is passed over.
            if (!entry) return;
            const RelocEntry* row = resolveRelocEntry(string(entry));
            // The fatal assertion leaves only the lambda, so a missing name is reported and the
            // loops go on to the next member.
            ASSERT_NE(nullptr, row) << entry;
            EXPECT_EQ(function, row->code) << entry;
        };
        for (InstanceVariable* p = d->GetPropertyListHead(); p; p = p->Next()) {
            // stringGetter and stringSetter are shared accessors, so they are not looked up under
            // a property's entry name. Getter and setter are judged apart: a property with the
            // shared getter and its own setter still has that setter checked.
            if (p->getter != (void*)stringGetter) bound(p->getterName, p->getter);
            if (p->setter != (void*)stringSetter) bound(p->setterName, p->setter);
        }
        // Covers the plain call and also the assigning form, which Members shows as "=".
        for (ObjectMethod* m = d->methods; m; m = m->Next())
            for (const MethodImplementation& i : m->record.implementations) bound(i.entryName, i.function);
    }
    // Fatal, because the next check reads through this pointer.
    ASSERT_NE(nullptr, ScrollableCursorClass()->interfaces);
    EXPECT_EQ(ListDataProviderClass(), ScrollableCursorClass()->interfaces->interface);
    ObjectDefinitionInterface* implemented = DatabaseCursorFieldDeprecatedClass()->interfaces;
    ASSERT_NE(nullptr, implemented);
    EXPECT_EQ(StringProviderClass(), implemented->interface);
    EXPECT_EQ(TupleInterfaceClass(), DatabaseRecordClass()->interfaces->interface);
    // The std::string on the left makes this a comparison of text, where the loop compared
    // definitions by pointer.
    EXPECT_EQ(std::string("ScrollableCursor"), getIntrinsicClass(string("ScrollableCursor"))->className.CString());
    EXPECT_EQ(std::string("ZEFADatabaseOldFormat"),
              getIntrinsicClass(string("ZEFADatabaseOldFormat"))->className.CString());
}

}  // namespace
