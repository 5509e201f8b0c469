// DatabaseQuery over a table of the older built-in database: the first
// count runs it once without reloading its receivers, runs reload them and
// fire QueryComplete, the parameter is quoted into every "%1", and a list
// bound with a listBinder sees the rows through the list interfaces.
#include "Common/database/DataBindClasses.h"
#include "Common/database/DatabaseClasses.h"
#include "Common/database/DatabaseMembers.h"
#include "Common/database/DatabaseObject.h"
#include "Common/database/DatabaseShutdownContext.h"
#include "Common/files/FolderItemEntryPoints.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "support/CompiledSubclass.h"
#include "support/EntryStrings.h"
#include "support/HeldObject.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

extern "C" {
// Runs queries against a small database file and checks the rows they give and the notifications
// they send. The fixture builds the file with three people and a query whose QueryComplete handler
// writes to a shared log. FakeList is a list object that writes to the same log when it is bound
// or told to reload, reading its rows back through the provider's interfaces. The tests compare
// the whole log as one string, so the order of events counts as much as their number.
RuntimeObject* newZEFADatabase(RuntimeObject* folderItem);
int32_t databaseQueryGetCount(RuntimeObject* query);
RuntimeObject* databaseQueryGetRow(RuntimeObject* query, int32_t row);
void databaseQueryRunQuery(RuntimeObject* query);
void databaseQueryAddLDNR(RuntimeObject* query, RuntimeObject* receiver);
void databaseQueryRemoveLDNR(RuntimeObject* query, RuntimeObject* receiver);
void databaseQuerySetParameter(RuntimeObject* query, stringStorage* text);
stringStorage* getDatabaseRecordIndString(RuntimeObject* record, int32_t index);
}

namespace {

// The handlers are plain functions reached through method tables and have no test object at hand,
// so they share this log. SetUp empties it, and the tests clear it between steps.
std::string& Events()
{
    static std::string log;
    return log;
}

void QueryComplete(RuntimeObject*)
{
    Events() += "complete;";
}

// A list of our own: a listDataNotificationReceiver and ListInterface
// that, bound to a provider, lists its rows on every reload.
struct FakeList {
    // Must stay first: the same pointer is used as a RuntimeObject and, after a cast, as a
    // FakeList.
    RuntimeObject header;
    RuntimeObject* provider;  // counted
};

// Reads the first column of rows 1 to n and ends each with ";". Three rows give "Ann;O'Neil;B;",
// and the callers add one more ";", which is why the expected logs show two in a row. GetCount may
// itself run the query, so a listing can put events in the log.
std::string Listing(RuntimeObject* provider)
{
    void* count = InterfaceMethod(provider, ListDataProviderClass(), "GetCount");
    void* row = InterfaceMethod(provider, ListDataProviderClass(), "GetRow");
    if (!count || !row) return "no provider";
    std::string out;
    const int32_t n = CallEventHandler<int32_t>(count, provider);
    for (int32_t i = 1; i <= n; ++i) {
        HeldObject tuple(CallEventHandler<RuntimeObject*>(row, provider, i));
        void* cell = InterfaceMethod(tuple, TupleInterfaceClass(), "getIndString");
        out += cell ? TakeText(CallEventHandler<stringStorage*>(cell, tuple.object, (int32_t)1)) + ";" : "?;";
    }
    return out;
}

void ListReload(RuntimeObject* list)
{
    Events() += "reload " + Listing(reinterpret_cast<FakeList*>(list)->provider) + ";";
}

void ListBind(RuntimeObject* list, RuntimeObject* provider)
{
    FakeList* l = reinterpret_cast<FakeList*>(list);
    // Takes the reference that the provider field holds; the test that binds a list gives it back.
    RuntimeLockObject(provider);
    l->provider = provider;
    void* add = InterfaceMethod(provider, ListDataNotifierClass(), "addListDataNotificationReceiver");
    // Registering before the first listing would expose a reload sent by the first count. The
    // expected log has none.
    if (add) CallEventHandler<void>(add, provider, list);
    // The listing is finished before its text is appended, so a "complete;" caused by GetCount
    // lands ahead of "bound".
    Events() += "bound " + Listing(provider) + ";";
}

void Nothing(RuntimeObject*, int32_t) {}

RuntimeClass* FakeListClass()
{
    // Built on first use and then shared by all tests in the process.
    static RuntimeClass* cls;
    if (cls) return cls;
    cls = RuntimeNewClass(nullptr, 0, 2, 0, 0, 0);
    // Covers provider as well as the header.
    cls->instanceSize = sizeof(FakeList);
    struct Method {
        const char* name;
        void* function;
    };
    // Fills one interface entry: the class it stands for, then a table with one function and name
    // per method, both written at the same index before it moves on.
    auto fill = [](RuntimeInterfaceEntry& entry, ObjectDefinition* d, std::initializer_list<Method> methods) {
        entry.interfaceClass = LookupObjectDefinition(d);
        entry.methodCount = (int32_t)methods.size();
        entry.methodTable = RuntimeNewVtable(entry.methodCount);
        int32_t i = 0;
        for (const Method& m : methods) {
            entry.methodTable[i].function = m.function;
            entry.methodTable[i++].name = string(m.name).ExtractStringStorage();
        }
    };
    fill(cls->interfaces()[0], ListDataNotificationReceiverClass(),
         {{"listDataInsertedRow", (void*)Nothing}, {"listDataRemovedRow", (void*)Nothing},
          {"listDataReload", (void*)ListReload}});
    fill(cls->interfaces()[1], ListInterfaceClass(), {{"BindList", (void*)ListBind}});
    return cls;
}

class DatabaseQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        Events().clear();
        // A writable array, since mkdtemp replaces the X's in place with the name it made.
        char folder[] = "/tmp/databasequeryXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        path = std::string(folder) + "/q.db";
        HeldObject item(FolderItemFromPath(path.c_str()));
        database = newZEFADatabase(item);
        ASSERT_NE(database, nullptr);
        // The doubled quote stores the name O'Neil. The row B, B matches on both name and city,
        // which lets the parameter test see that one row is counted once.
        for (const char* sql : {"CREATE TABLE people (name varchar(40), city varchar(40))",
                                "INSERT INTO people (name, city) VALUES ('Ann', 'Oslo')",
                                "INSERT INTO people (name, city) VALUES ('O''Neil', 'Cork')",
                                "INSERT INTO people (name, city) VALUES ('B', 'B')"})
            databaseSQLExecute(db(), string(sql).GetStringStorage());
        ASSERT_EQ(databaseErrorCodeGetter(db(), 0), 0);
        // Set on the class, so the extra queries the tests make with queryClass.New() log their
        // completion too.
        queryClass.Handle(0, (void*)QueryComplete);
        query = queryClass.New();
    }
    void TearDown() override
    {
        // The query goes before the database it refers to, and the file is deleted before its
        // folder because rmdir accepts only an empty one.
        RuntimeUnlockObject(query);
        RuntimeUnlockObject(database);
        delete getDBShutdownContext();
        unlink(path.c_str());
        rmdir(path.substr(0, path.rfind('/')).c_str());
    }
    DatabaseObject* db() { return reinterpret_cast<DatabaseObject*>(database); }
    // Writes the query's fields by byte offset, the database at 24 and the SQL text at 28. This
    // does not run the query.
    void Set(const char* sql)
    {
        objSetter(query, 24, database);
        stringSetter(query, 28, string(sql).GetStringStorage());
    }
    // Gives the first column of a row, or "none" when the query returns no object for that number.
    std::string Row(int32_t row)
    {
        HeldObject tuple(databaseQueryGetRow(query, row));
        return tuple.object ? TakeText(getDatabaseRecordIndString(tuple, 1)) : "none";
    }

    std::string path;
    RuntimeObject* database = nullptr;
    // A fixture member, so it is destroyed after TearDown has released the query made from it.
    CompiledSubclass queryClass{DatabaseQueryClass()};
    RuntimeObject* query = nullptr;
};

TEST_F(DatabaseQuery, FirstCountRunsOnceWithoutReloading)
{
    HeldObject receiver(RuntimeNewObject(FakeListClass()));
    reinterpret_cast<FakeList*>(receiver.object)->provider = query;  // not counted: the query outlives it
    databaseQueryAddLDNR(query, receiver);
    // This call uses up the automatic run although there is no database to ask. The count after
    // Set therefore stays 0 until RunQuery is called.
    EXPECT_EQ(databaseQueryGetCount(query), 0) << "no Database yet";
    Set("SELECT name FROM people");
    EXPECT_EQ(databaseQueryGetCount(query), 0) << "the first count ran already";
    EXPECT_EQ(Events(), "");
    databaseQueryRunQuery(query);
    databaseQueryRunQuery(query);
    // Each run reloads the receivers first and then fires QueryComplete, and the second run
    // repeats both.
    EXPECT_EQ(Events(), "reload Ann;O'Neil;B;;complete;reload Ann;O'Neil;B;;complete;");
    EXPECT_EQ(databaseQueryGetCount(query), 3);
    // Rows are numbered from 1, so with three rows both 0 and 4 lie outside.
    EXPECT_EQ(Row(0), "none");
    EXPECT_EQ(Row(1), "Ann");
    EXPECT_EQ(Row(4), "none");
    databaseQueryRemoveLDNR(query, receiver);
    Events().clear();
    databaseQueryRunQuery(query);
    EXPECT_EQ(Events(), "complete;");

    // A fresh query's first count runs it: QueryComplete, no reload.
    HeldObject other(queryClass.New());
    objSetter(other, 24, database);
    stringSetter(other, 28, string("SELECT name FROM people").GetStringStorage());
    // The receiver is registered here so that a reload would show in the log. Only "complete;" is
    // expected.
    databaseQueryAddLDNR(other, receiver);
    Events().clear();
    EXPECT_EQ(databaseQueryGetCount(other), 3);
    EXPECT_EQ(Events(), "complete;");
}

TEST_F(DatabaseQuery, TheParameterIsQuotedIntoEveryPlaceholder)
{
    Set("SELECT name FROM people WHERE name = '%1' OR city = '%1'");
    databaseQuerySetParameter(query, string("B").GetStringStorage());
    EXPECT_EQ(databaseQueryGetCount(query), 1);
    EXPECT_EQ(Row(1), "B");
    Events().clear();
    // Setting the parameter runs the query by itself; no count is asked for before the log is
    // compared.
    databaseQuerySetParameter(query, string("B").GetStringStorage());
    EXPECT_EQ(Events(), "complete;") << "the same text runs it again";
    databaseQuerySetParameter(query, string("O'Neil").GetStringStorage());
    EXPECT_EQ(databaseQueryGetCount(query), 1);
    EXPECT_EQ(Row(1), "O'Neil");
    // A quote cannot end the literal early.
    databaseQuerySetParameter(query, string("x' OR name <> '").GetStringStorage());
    EXPECT_EQ(databaseQueryGetCount(query), 0);

    // Without a parameter the placeholders go: nothing matches ''.
    HeldObject other(queryClass.New());
    objSetter(other, 24, database);
    stringSetter(other, 28, string("SELECT name FROM people WHERE name = '%1' OR city = '%1'").GetStringStorage());
    databaseQueryRunQuery(other);
    EXPECT_EQ(databaseQueryGetCount(other), 0);
    // Shows that the 0 above comes from a statement that ran, not from one that failed.
    EXPECT_EQ(databaseErrorCodeGetter(db(), 0), 0);

    // A failing statement leaves no result and no exception.
    Set("SELECT nothing FROM nowhere");
    databaseQueryRunQuery(query);
    EXPECT_EQ(databaseQueryGetCount(query), 0);
    EXPECT_EQ(Row(1), "none");
}

TEST_F(DatabaseQuery, ABoundListShowsTheRowsOfEveryRun)
{
    addIntrinsicClass(DatabaseQueryClass());
    // With no parameter the condition is city <> '', which all three rows meet. After setString
    // with "Oslo" it drops Ann and leaves O'Neil and B.
    Set("SELECT name FROM people WHERE city <> '%1'");
    HeldObject list(RuntimeNewObject(FakeListClass()));
    HeldObject binder(CreateInstance(ListBinderClass()));
    listBinderBind(binder, query, list);
    EXPECT_EQ(Events(), "complete;bound Ann;O'Neil;B;;") << "the list's first count ran the query";
    Events().clear();
    // An action (a push button's, through an actionBinder) and a string (an
    // edit field's, through a stringBinder) run it again.
    void* perform = InterfaceMethod(query, ActionNotificationReceiverClass(), "PerformAction");
    void* set = InterfaceMethod(query, StringInterfaceClass(), "setString");
    ASSERT_NE(perform, nullptr);
    ASSERT_NE(set, nullptr);
    CallEventHandler<void>(perform, query);
    CallEventHandler<void>(set, query, string("Oslo").GetStringStorage());
    EXPECT_EQ(Events(), "reload Ann;O'Neil;B;;complete;reload O'Neil;B;;complete;");
    RuntimeObject* provider = reinterpret_cast<FakeList*>(list.object)->provider;
    // The field is cleared before the reference taken in ListBind is released, so the list is not
    // left with a pointer it no longer holds a count for.
    reinterpret_cast<FakeList*>(list.object)->provider = nullptr;
    RuntimeUnlockObject(provider);
}

}  // namespace
