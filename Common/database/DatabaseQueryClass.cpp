// The language class DatabaseQuery: an SQL text run as a SELECT on its
// Database, the result kept as a ScrollableCursor and offered to bound
// lists (listDataProvider, listDataNotifier); an action runs it again, and
// a string given to it becomes the text of its one parameter "%1", quoted,
// and runs it too. Every run fires QueryComplete.
#include "Common/builtins/StringFields.h"
#include "Common/database/DataBindClasses.h"
#include "Common/database/DatabaseClasses.h"
#include "Common/database/DatabaseMembers.h"
#include "Common/database/DatabaseObject.h"
#include "Common/database/NotifierHandler.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"

// A query object holds a Database, an SQL text and one parameter, and turns them into a scrollable
// cursor that bound lists read row by row. Results are made in databaseQueryRunQuery alone:
// RunQuery, PerformAction, setString and the first GetCount all lead there. A run drops the old
// result, selects, wraps the rows, tells the receivers to reload and then calls the event handler.
// GetCount and the run share two fields, ran and notificationDepth, so that a count can start the
// first run without sending a reload back to the list that is counting. GetRow starts no run, so
// it has rows only after one has taken place.
#define QZ_ACCESSOR(function) (void*)function, #function

extern "C" {
void scrollableCursorConstructor(RuntimeObject* object, RuntimeObject* source);
int32_t scrollableCursorGetCount(RuntimeObject* object);
RuntimeObject* scrollableCursorGetRow(RuntimeObject* object, int32_t row);
}

namespace {

struct DatabaseQueryObject {
    RuntimeObject header;
    DatabaseObject* database;  // counted
    stringStorage* sqlQuery;   // counted
    // Non-zero once a run or a count has taken place. Nothing here sets it back to 0, so a changed
    // SQLQuery takes effect only with the next explicit run.
    int16_t ran;
    // Above 0 while GetCount is running the query; the run then leaves out DataReload but still
    // fires QueryComplete.
    int16_t notificationDepth;
    RuntimeObject* result;  // ScrollableCursor, counted
    ListDataNotifierHandler receivers;
    stringStorage* parameter;  // counted
};
// The property accessors and the parameter setter reach fields by byte offset, so a field that
// moves must move knowingly. With 4-byte pointers the two 16-bit fields at 32 and 34 share one
// word, which puts result at 36.
static_assert(offsetof(DatabaseQueryObject, database) == 24 && offsetof(DatabaseQueryObject, sqlQuery) == 28 &&
                  offsetof(DatabaseQueryObject, ran) == 32 && offsetof(DatabaseQueryObject, notificationDepth) == 34 &&
                  offsetof(DatabaseQueryObject, result) == 36 && offsetof(DatabaseQueryObject, receivers) == 40 &&
                  offsetof(DatabaseQueryObject, parameter) == 44,
              "DatabaseQuery: Database, SQL, flags, result, receivers, parameter");

// RunQuery looks the handler up through entry 0, so QueryComplete has to stay first if hooks are
// added.
ObjectHookTemplate DatabaseQueryHooks[1] = {
    {0, "QueryComplete", nullptr, nullptr, nullptr, 0},
};

DatabaseQueryObject* AsQuery(RuntimeObject* object)
{
    return reinterpret_cast<DatabaseQueryObject*>(object);
}

// Database and result are copied out and their fields nulled before the objects are unlocked, so
// code that runs during a release finds null and not a dying object.
void DatabaseQueryDestructor(RuntimeObject* object)
{
    DatabaseQueryObject* query = AsQuery(object);
    RuntimeObject* database = reinterpret_cast<RuntimeObject*>(query->database);
    RuntimeObject* result = query->result;
    query->database = nullptr;
    query->result = nullptr;
    if (database) RuntimeUnlockObject(database);
    stringStorage::RemoveReference(query->sqlQuery);
    stringStorage::RemoveReference(query->parameter);
    query->sqlQuery = query->parameter = nullptr;
    if (result) RuntimeUnlockObject(result);
    query->receivers.Clear();
}

// The statement to run: every "%1" replaced by the parameter with its
// single quotes doubled, or removed without a parameter.
string Statement(DatabaseQueryObject* query)
{
    // Doubling comes before insertion, so only quotes inside the parameter are changed and the
    // statement's own quotes stay as written.
    const string parameter = query->parameter ? replaceAllB(string(query->parameter), string("'"), string("''"))
                                              : string("");
    // The quotes around the value belong to the SQL text: name = '%1' with the parameter O'Brien
    // becomes name = 'O''Brien'.
    return replaceAllB(string(query->sqlQuery), string("%1"), parameter);
}

}  // namespace

extern "C" {

// Without a Database or an SQL text, or when the select returns null, the result stays null and
// the count is 0; receivers and QueryComplete are still served, so a handler cannot take the event
// as a sign of success.
void databaseQueryRunQuery(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    // Receivers and the event handler may drop the last other reference to this object; the lock
    // keeps it alive until the final unlock.
    RuntimeLockObject(object);
    DatabaseQueryObject* query = AsQuery(object);
    // Set before anything is called, so a GetCount made by a receiver during the reload reads this
    // result and starts no second run.
    query->ran = 1;
    // The old rows go before the new select, so a failed run shows an empty list and not stale
    // rows.
    if (RuntimeObject* old = query->result) {
        query->result = nullptr;
        RuntimeUnlockObject(old);
    }
    if (query->database && query->sqlQuery) {
        const string statement = Statement(query);
        if (RuntimeObject* rows = databaseSQLSelect(query->database, statement.GetStringStorage())) {
            RuntimeObject* result = CreateInstance(ScrollableCursorClass());
            if (result) scrollableCursorConstructor(result, rows);
            // The reference from SQLSelect is given up here whether or not a cursor was made; the
            // new cursor's own reference passes to the result field.
            RuntimeUnlockObject(rows);
            query->result = result;
        }
    }
    // The result must be stored by now, since a receiver may ask for count and rows straight away.
    if (query->notificationDepth == 0) query->receivers.DataReload();
    if (void* handler = FindObjectCode(object, DatabaseQueryHooks[0].hook))
        CallEventHandlerFromRuntime<void>(handler, object);
    RuntimeUnlockObject(object);
}

int32_t databaseQueryGetCount(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return 0;
    DatabaseQueryObject* query = AsQuery(object);
    // The first count runs the query: notificationDepth goes from 0 to 1, the run skips
    // DataReload, and it returns to 0. Later counts only ask the stored cursor.
    if (!query->ran) {
        query->notificationDepth += 1;
        // Set even when the Database or the SQL text is missing; counts then give 0 until an
        // explicit run.
        query->ran = 1;
        if (query->database && query->sqlQuery) databaseQueryRunQuery(object);
        query->notificationDepth -= 1;
    }
    return query->result ? scrollableCursorGetCount(query->result) : 0;
}

RuntimeObject* databaseQueryGetRow(RuntimeObject* object, int32_t row)
{
    QZ_ENTRY_FRAME();
    if (!object || !AsQuery(object)->result) return nullptr;
    return scrollableCursorGetRow(AsQuery(object)->result, row);
}

void databaseQueryAddLDNR(RuntimeObject* object, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    if (object && receiver) AsQuery(object)->receivers.AddHandler(receiver);
}

void databaseQueryRemoveLDNR(RuntimeObject* object, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    if (object && receiver) AsQuery(object)->receivers.RemoveHandler(receiver);
}

void databaseQuerySetParameter(RuntimeObject* object, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    // The text is stored first because the run builds its statement from the field. No comparison
    // is made, so setting the same text again also runs the query.
    stringSetter(object, offsetof(DatabaseQueryObject, parameter), text);
    databaseQueryRunQuery(object);
}

}  // extern "C"

ObjectDefinition* DatabaseQueryClass()
{
    static ObjectDefinition definition;
    // The class name is filled in last and so marks the description as complete; later calls
    // return the same one.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[2] = {
        {0, "Database", nullptr, QZ_ACCESSOR(objGetter), QZ_ACCESSOR(objSetter), offsetof(DatabaseQueryObject, database),
         0},
        {0, "SQLQuery", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter),
         offsetof(DatabaseQueryObject, sqlQuery), 0},
    };
    properties[0].type = DatabaseClass();
    static ObjectParameterTemplate rowParameter[1] = {{"v", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate receiverParameter[1] = {{"receiver", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate stringParameter[1] = {{"Str", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    receiverParameter[0].parameterType = ListDataNotificationReceiverClass();
    static PropertyMethod methods[7];
    SetUpMethod(methods[0], "GetCount", nullptr, 0, &integerType, QZ_ACCESSOR(databaseQueryGetCount));
    SetUpMethod(methods[1], "GetRow", rowParameter, 1, TupleInterfaceClass(), QZ_ACCESSOR(databaseQueryGetRow));
    SetUpMethod(methods[2], "RunQuery", nullptr, 0, nullptr, QZ_ACCESSOR(databaseQueryRunQuery));
    SetUpMethod(methods[3], "addListDataNotificationReceiver", receiverParameter, 1, nullptr,
                QZ_ACCESSOR(databaseQueryAddLDNR));
    SetUpMethod(methods[4], "removeListDataNotificationReceiver", receiverParameter, 1, nullptr,
                QZ_ACCESSOR(databaseQueryRemoveLDNR));
    // PerformAction is bound to the same function as RunQuery, so an action behaves exactly like
    // an explicit run.
    SetUpMethod(methods[5], "PerformAction", nullptr, 0, nullptr, QZ_ACCESSOR(databaseQueryRunQuery));
    SetUpMethod(methods[6], "setString", stringParameter, 1, nullptr, QZ_ACCESSOR(databaseQuerySetParameter));

    definition.creatable = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(DatabaseQueryObject);
    definition.destructor = DatabaseQueryDestructor;
    FillHooks(&definition, DatabaseQueryHooks, 1);
    definition.SetPropertyListHead(FillInstances(properties, 2));
    definition.methods = FillMethods(methods, 7);
    definition.addInterface(ListDataProviderClass());
    definition.addInterface(ListDataNotifierClass());
    definition.addInterface(ActionNotificationReceiverClass());
    definition.addInterface(StringInterfaceClass());
    definition.className = string("DatabaseQuery");
    return &definition;
}
