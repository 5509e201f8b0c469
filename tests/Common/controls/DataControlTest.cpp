// The DataControl: the navigator's layout as a table of cases; under X, in
// one child process, a DataControl over a table of the older built-in
// database with edit fields, a check box and a list of our own bound to it:
// the button groups, moves and saves, Validate vetoes, refused saves,
// deletes, inserts and new records, encodings, the ReadOnly guard, bound
// controls and action parts outliving or outlived by the control, a
// screenshot, and clicks on the pane's buttons; then a real list box bound
// to a DataControl, and one bound to a DatabaseQuery through a list binder.
#include "Common/builtins/TextEncodingClass.h"
#include "Common/controls/CheckBoxControl.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/DataAwareClass.h"
#include "Common/controls/EditFieldControl.h"
#include "Common/controls/ListboxClasses.h"
#include "Common/database/DataBindClasses.h"
#include "Common/database/DataControl.h"
#include "Common/database/DatabaseClasses.h"
#include "Common/database/DatabaseMembers.h"
#include "Common/database/DatabaseObject.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/files/FolderItemEntryPoints.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RectControl.h"
#include "ControlFixtures.h"
#include "support/EntryStrings.h"
#include "support/GtkChecks.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

extern "C" RuntimeObject* newZEFADatabase(RuntimeObject* folderItem);
extern "C" RuntimeObject* openZEFADatabase(RuntimeObject* folderItem);
extern "C" void databaseQueryRunQuery(RuntimeObject* query);
extern "C" void databaseQuerySetParameter(RuntimeObject* query, stringStorage* text);

using namespace controltest;
using namespace panetest;

namespace {

// ---------------------------------------------------------------------------
// Layout

QZ::Rect Bounds(int left, int top, int width, int height)
{
    return R(left, top, left + width, top + height);
}

TEST(DataControlLayout, ButtonsCaptionAndHits)
{
    struct WidthCase {
        int width, height, button;
    };
    for (const WidthCase& c : {WidthCase{300, 20, 20}, WidthCase{80, 20, 16}, WidthCase{400, 50, 35},
                               WidthCase{10, 20, 2}})
        EXPECT_EQ(DataControlButtonWidth(Bounds(10, 10, c.width, c.height)), c.button) << c.width << "x" << c.height;

    const QZ::Rect b = Bounds(10, 20, 300, 20);  // buttons 20 wide
    EXPECT_EQ(DataControlButtonRect(b, kNavFirst).left, 10);
    EXPECT_EQ(DataControlButtonRect(b, kNavPrevious).right, 50);
    EXPECT_EQ(DataControlButtonRect(b, kNavNext).left, 270);
    EXPECT_EQ(DataControlButtonRect(b, kNavLast).right, 310);
    const QZ::Rect frame = DataControlCaptionFrame(b);
    EXPECT_EQ(frame.left, 48);
    EXPECT_EQ(frame.right, 272);

    struct HitCase {
        int x, y;
        bool backward, forward;
        int32_t hit;
    };
    const HitCase hits[] = {
        {10, 20, true, true, kNavFirst},      // top left corner is inside
        {29, 39, true, true, kNavFirst},      {30, 30, true, true, kNavPrevious},
        {50, 30, true, true, kNavNone},       // the caption
        {270, 30, true, true, kNavNext},      {309, 30, true, true, kNavLast},
        {310, 30, true, true, kNavNone},      // right edge is outside
        {20, 40, true, true, kNavNone},       // bottom edge is outside
        {20, 30, false, true, kNavNone},      // a disabled group takes nothing
        {300, 30, true, false, kNavNone},
    };
    for (const HitCase& h : hits)
        EXPECT_EQ(DataControlHitTest(b, h.x, h.y, h.backward, h.forward), h.hit) << h.x << "," << h.y;

    // start = 10 + 40 + 5 = 55; the space ends at 310 - 40 - 5 = 265.
    EXPECT_EQ(DataControlCaptionX(b, 0, 50), 55);
    EXPECT_EQ(DataControlCaptionX(b, 1, 50), 55 + (270 - 55 - 50 - 5) / 2);
    EXPECT_EQ(DataControlCaptionX(b, 2, 50), 310 - 40 - 50 - 5);
    EXPECT_EQ(DataControlCaptionX(b, 1, 500), 55) << "a long caption starts at the left";
    EXPECT_EQ(DataControlCaptionX(b, 2, 500), 55);
    EXPECT_EQ(DataControlCaptionX(b, 7, 50), 55);
}

TEST(DataControlClass, DescribesItsMembersAndBindsEveryEntryName)
{
    ObjectDefinition* d = DataControlClass();
    EXPECT_EQ(d->super, RectControlClass());
    const std::vector<std::string> rows = PropertyRows(d);
    ASSERT_EQ(rows.size(), 19u);
    EXPECT_EQ(rows[0], "Caption:stringGetter:DataControlCaptionSetter");
    EXPECT_EQ(rows[11], "ControlBind:-:DataControlControlBindSetter");
    EXPECT_EQ(rows[18], "Encoding:DataControlEncodingGetter:DataControlEncodingSetter");
    EXPECT_EQ(HookRows(d), (std::vector<std::string>{"MoveNext()Boolean", "MovePrevious()Boolean",
                                                     "MoveFirst()Boolean", "MoveLast()Boolean",
                                                     "Reposition(index as integer)",
                                                     "Validate(action as integer)Boolean", "Insert()Boolean",
                                                     "Update()", "Delete()"}));
    ExpectEntryNamesResolve(d);
    ExpectEntryNamesResolve(DataControlActionClass());

    // Without a pane everything answers nothing.
    CompiledSubclass cls(DataControlClass());
    RuntimeObject* o = cls.New();
    EXPECT_EQ(DataControlRow(o), 0);
    EXPECT_EQ(DataControlFieldCount(o), 0);
    EXPECT_EQ(TakeText(DataControlGetField(o, 0)), "");
    EXPECT_EQ(GetEncodingFromTEObject(reinterpret_cast<RuntimeDataControl*>(o)->encoding), 0x08000100u);
    DataControlMoveNext(o);
    DataControlAddNewRecord(o);

    // Action parts by name, without regard to case.
    string upper("GETADDNEWACTION"), other("getSomething");
    RuntimeObject* part = DataControlGetBoundPart(o, upper.GetStringStorage());
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(supportsInterface(part, ActionNotificationReceiverClass()));
    EXPECT_EQ(DataControlGetBoundPart(o, other.GetStringStorage()), nullptr);
    // The part keeps the DataControl.
    RuntimeUnlockObject(o);
    DataControlActionPerformAction(part);
    RuntimeUnlockObject(part);
}

// ---------------------------------------------------------------------------
// Under X

bool sVeto[3];
bool sCancelMoves;

void Reposition(RuntimeObject*, int32_t row)
{
    Events() += "Reposition " + std::to_string(row) + ";";
}
int32_t Validate(RuntimeObject*, int32_t action)
{
    Events() += "Validate " + std::to_string(action) + ";";
    return action >= 0 && action < 3 && sVeto[action];
}
int32_t MoveEvent(RuntimeObject*)
{
    Events() += "Move;";
    return sCancelMoves;
}
void Updated(RuntimeObject*)
{
    Events() += "Update;";
}
void Deleted(RuntimeObject*)
{
    Events() += "Delete;";
}
int32_t Inserted(RuntimeObject*)
{
    Events() += "Insert;";
    return 0;
}

// A list of our own bound to the DataControl as list boxes are: a control
// with the DataSource and DataField of every bound control, rows, and a
// selection, reached through the list services.
struct FakeList {
    RuntimeControl control;
    stringStorage* dataSource;
    stringStorage* dataField;
    int32_t selected;
};
std::vector<std::string> sListRows = {"Ann", "Bob", "Cy", "Dee", "Eve"};

int32_t FakeCount(RuntimeObject*, int32_t)
{
    return (int32_t)sListRows.size();
}
stringStorage* FakeCell(RuntimeObject*, int32_t row, int32_t)
{
    return string(sListRows.at((size_t)row).c_str()).ExtractStringStorage();
}
int32_t FakeSelected(RuntimeObject* list, int32_t)
{
    return reinterpret_cast<FakeList*>(list)->selected;
}
stringStorage* FakeText(RuntimeObject* list, int32_t)
{
    const int32_t row = FakeSelected(list, 0);
    return string(row < 0 ? "" : sListRows.at((size_t)row).c_str()).ExtractStringStorage();
}
void FakeSelect(RuntimeObject* list, int32_t, int32_t row)
{
    reinterpret_cast<FakeList*>(list)->selected = row;
}

struct TestDatabase {
    std::string folder;
    std::string path;
    RuntimeObject* object = nullptr;
    DatabaseObject* db() { return reinterpret_cast<DatabaseObject*>(object); }
    void Exec(const std::string& sql)
    {
        databaseSQLExecute(db(), string(sql.c_str()).GetStringStorage());
        EXPECT_EQ(databaseErrorCodeGetter(db(), 0), 0) << sql << ": " << TakeText(databaseErrorStringGetter(db(), 0));
    }
    // The rows, "a,b,c;" each, in insertion order.
    std::string Rows(DatabaseObject* on = nullptr,
                     const char* sql = "SELECT name, city, active, tag FROM people ORDER BY id", int32_t columns = 4)
    {
        RuntimeObject* rs = databaseSQLSelect(on ? on : db(), string(sql).GetStringStorage());
        if (!rs) return "none";
        DatabaseCursorObject* cursor = reinterpret_cast<DatabaseCursorObject*>(rs);
        std::string out;
        while (!cursorEOFGetter(cursor, 0)) {
            for (int32_t i = 1; i <= columns; ++i) {
                RuntimeObject* field = cursorGetFieldByIndex(cursor, i);
                out += TakeText(cursorFieldStringValueGetter(reinterpret_cast<DatabaseFieldObject*>(field), 0));
                out += i < columns ? "," : ";";
                RuntimeUnlockObject(field);
            }
            cursorMoveNext(cursor);
        }
        RuntimeUnlockObject(rs);
        return out;
    }
};

struct Scene {
    NativeWindow* w;
    WindowObject* windowObject;
    TestDatabase* data;
    RuntimeControl* dc;
    RuntimeControl* name;
    RuntimeControl* city;
    RuntimeControl* active;
    FakeList* list;
    RuntimeControl* id;
    RuntimeObject* o() { return &dc->header; }
    DataControl* pane() { return static_cast<DataControl*>(dc->mPane); }
};

void Bind(RuntimeObject* o, const char* column)
{
    string source("dc"), field(column);
    stringSetter(o, 100, source.GetStringStorage());
    stringSetter(o, 104, field.GetStringStorage());
}

// A bound edit field with the white background a designed one has.
void BindEdit(RuntimeObject* o, const char* column)
{
    Bind(o, column);
    editBackColorSetter(o, 0, 0xFFFFFF);
}

void SetText(RuntimeControl* c, const char* text)
{
    editTextSetter(&c->header, 0, string(text).GetStringStorage());
}

std::string TextOf(RuntimeControl* c)
{
    return TakeText(editTextGetter(&c->header, 0));
}

std::string Groups(Scene& s)
{
    return std::string(s.pane()->mBackward ? "B" : "-") + (s.pane()->mForward ? "F" : "-");
}

void MovesAndGroups(Scene& s)
{
    EXPECT_EQ(DataControlRow(s.o()), 1);
    EXPECT_EQ(DataControlRowCount(s.o()), 3);
    EXPECT_EQ(TextOf(s.name), "Ann");
    EXPECT_EQ(TextOf(s.city), "Oslo");
    EXPECT_EQ(s.list->selected, 0);
    EXPECT_EQ(checkBoxValueGetter(&s.active->header, 0), 1);
    EXPECT_EQ(Groups(s), "-F");
    Events().clear();
    DataControlMoveNext(s.o());
    EXPECT_EQ(Groups(s), "BF");
    EXPECT_EQ(TextOf(s.name), "Bob");
    EXPECT_EQ(checkBoxValueGetter(&s.active->header, 0), 0) << "\"1\" is not true";
    DataControlMoveNext(s.o());
    EXPECT_EQ(Groups(s), "B-");
    EXPECT_EQ(Events(), "Reposition 2;Reposition 3;");
    DataControlMovePrev(s.o());
    EXPECT_EQ(TextOf(s.name), "Bob");
    DataControlMoveFirst(s.o());
    EXPECT_EQ(TextOf(s.name), "Ann");
    DataControlMoveLast(s.o());
    EXPECT_EQ(TextOf(s.name), "Cy");
    EXPECT_EQ(DataControlRow(s.o()), 3);
    EXPECT_EQ(DataControlFieldCount(s.o()), 5);
    EXPECT_EQ(TakeText(DataControlGetField(s.o(), 1)), "city");
    EXPECT_EQ(TakeText(DataControlGetField(s.o(), 5)), "");
    EXPECT_EQ(TakeText(DataControlGetField(s.o(), -1)), "");
}

void SavesAndVetoes(Scene& s)
{
    // On the last row MoveNext saves and stays; Update after the write.
    SetText(s.city, "Rome");
    Events().clear();
    DataControlMoveNext(s.o());
    EXPECT_EQ(Events(), "Validate 1;Update;");
    EXPECT_EQ(DataControlRow(s.o()), 3);
    EXPECT_EQ(s.data->Rows(), "Ann,Oslo,true,Ann;Bob,Bergen,1,Bob;Cy,Rome,false,Cy;");

    // A case-only change is a change; the check box bound to "1" is never
    // written back. The written row keeps its place: the DataControl stands
    // on the same row number, and shows it again.
    DataControlMoveTo(s.o(), 2);
    SetText(s.name, "BOB");
    DataControlUpdateRecord(s.o());
    EXPECT_EQ(s.data->Rows(), "Ann,Oslo,true,Ann;BOB,Bergen,1,Bob;Cy,Rome,false,Cy;");
    EXPECT_EQ(DataControlRow(s.o()), 2);
    EXPECT_EQ(TextOf(s.name), "BOB");

    // A veto writes nothing and leaves the edit in the control.
    sVeto[kValidUpdate] = true;
    SetText(s.city, "Nowhere");
    Events().clear();
    DataControlUpdateRecord(s.o());
    EXPECT_EQ(Events(), "Validate 1;");
    EXPECT_EQ(TextOf(s.city), "Nowhere");
    EXPECT_EQ(s.data->Rows(), "Ann,Oslo,true,Ann;BOB,Bergen,1,Bob;Cy,Rome,false,Cy;");
    sVeto[kValidUpdate] = false;

    // The list's selection is saved too, with the edit the veto left; the
    // check box holds False over "1" and writes nothing.
    s.list->selected = 3;
    checkBoxValueSetter(&s.active->header, 0, 0);
    DataControlMoveFirst(s.o());
    EXPECT_EQ(s.data->Rows(), "Ann,Oslo,true,Ann;BOB,Nowhere,1,Dee;Cy,Rome,false,Cy;");
    EXPECT_EQ(TextOf(s.name), "Ann");
    checkBoxValueSetter(&s.active->header, 0, 0);  // Ann's "true" becomes "false"
    DataControlUpdateRecord(s.o());
    EXPECT_EQ(s.data->Rows(), "Ann,Oslo,false,Ann;BOB,Nowhere,1,Dee;Cy,Rome,false,Cy;");
}

std::string ErrorOf(Scene& s)
{
    return std::to_string(databaseErrorCodeGetter(s.data->db(), 0)) + " " +
           TakeText(databaseErrorStringGetter(s.data->db(), 0));
}

// A save the engine refuses (a number column given "abc") is no save: no
// Update, no commit, and no move, so that the edits stay in the controls
// for the user to put right or take back, and the error stays on the
// Database. Each move and Update tries the save again.
void RefusedSaves(Scene& s)
{
    DataControlMoveFirst(s.o());
    ASSERT_EQ(TextOf(s.name), "Ann");
    const std::string stored = s.data->Rows();
    SetText(s.id, "abc");
    SetText(s.city, "Paris");
    const std::vector<std::pair<const char*, std::function<void()>>> tries = {
        {"MoveNext", [&] { DataControlMoveNext(s.o()); }},
        {"MoveLast", [&] { DataControlMoveLast(s.o()); }},
        {"MoveTo", [&] { DataControlMoveTo(s.o(), 3); }},
        {"Update", [&] { DataControlUpdateRecord(s.o()); }},
        {"the update part", [&] {
             RuntimeObject* part = DataControlGetBoundPart(s.o(), string("getUpdateAction").GetStringStorage());
             DataControlActionPerformAction(part);
             RuntimeUnlockObject(part);
         }},
    };
    for (const auto& attempt : tries) {
        SCOPED_TRACE(attempt.first);
        Events().clear();
        attempt.second();
        EXPECT_EQ(Events(), "Validate 1;");
        EXPECT_EQ(ErrorOf(s), "2003 Invalid number format");
        EXPECT_EQ(DataControlRow(s.o()), 1);
        EXPECT_EQ(TextOf(s.name), "Ann");
        EXPECT_EQ(TextOf(s.city), "Paris");
        EXPECT_EQ(TextOf(s.id), "abc");
        EXPECT_EQ(s.data->Rows(), stored);
    }
    // Put right, the edit is saved whole (the refused one left nothing
    // pending in the RecordSet), and the move goes on.
    SetText(s.id, "1");
    Events().clear();
    DataControlMoveNext(s.o());
    EXPECT_EQ(Events(), "Validate 1;Update;Reposition 2;");
    EXPECT_EQ(ErrorOf(s), "0 ");
    EXPECT_EQ(s.data->Rows(), "Ann,Paris,false,Ann;BOB,Nowhere,1,Dee;Cy,Rome,false,Cy;");
    // Taken back, nothing is left to save.
    DataControlMoveFirst(s.o());
    SetText(s.city, "Oslo");
    SetText(s.id, "abc");
    SetText(s.id, "1");
    DataControlUpdateRecord(s.o());
    EXPECT_EQ(s.data->Rows(), stored);
    Events().clear();
    DataControlMoveNext(s.o());
    EXPECT_EQ(Events(), "Reposition 2;");
}

void Encodings(Scene& s)
{
    RuntimeObject* macRoman = GetEncodingObjectFromCode(kEncodingMacRoman);
    objSetter(s.o(), offsetof(RuntimeDataControl, encoding), macRoman);
    RuntimeUnlockObject(macRoman);
    DataControlMoveTo(s.o(), 3);
    ASSERT_EQ(TextOf(s.name), "Cy");
    SetText(s.city, "Z\xC3\xBCrich");  // UTF-8
    DataControlUpdateRecord(s.o());
    // Stored as Mac Roman bytes (u with diaeresis is 0x9F there) ...
    EXPECT_EQ(s.data->Rows(), "Ann,Oslo,false,Ann;BOB,Nowhere,1,Dee;Cy,Z\x9F" "rich,false,Cy;");
    // ... and read back as Mac Roman text.
    EXPECT_EQ(TextOf(s.city), "Z\xC3\xBCrich");
    RuntimeObject* utf8 = GetEncodingObjectFromCode(0x08000100);
    objSetter(s.o(), offsetof(RuntimeDataControl, encoding), utf8);
    RuntimeUnlockObject(utf8);
}

void ReadOnlyGuard(Scene& s)
{
    DataControlReadOnlySetter(s.o(), 0, 1);
    EXPECT_EQ(editReadOnlyGetter(&s.name->header, 0), 1);
    EXPECT_EQ(controlEnabledGetter(&s.active->header, 0), 0);
    EXPECT_EQ(s.list->control.mEnabled, 0);
    string insert("getAddNewAction"), remove("getDeleteAction");
    RuntimeObject* insertPart = DataControlGetBoundPart(s.o(), insert.GetStringStorage());
    RuntimeObject* deletePart = DataControlGetBoundPart(s.o(), remove.GetStringStorage());
    Events().clear();
    DataControlActionPerformAction(insertPart);
    DataControlActionPerformAction(deletePart);
    DataControlDeleteRecord(s.o());
    DataControlNewRecord(s.o());
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(s.data->Rows(), "Ann,Oslo,false,Ann;BOB,Nowhere,1,Dee;Cy,Z\x9F" "rich,false,Cy;");
    DataControlReadOnlySetter(s.o(), 0, 0);
    EXPECT_EQ(editReadOnlyGetter(&s.name->header, 0), 0);
    EXPECT_EQ(controlEnabledGetter(&s.active->header, 0), 1);

    // Through the parts once writable: delete the last row.
    DataControlMoveLast(s.o());
    Events().clear();
    DataControlActionPerformAction(deletePart);
    EXPECT_EQ(Events(), "Validate 2;Reposition 2;Delete;");
    EXPECT_EQ(DataControlRow(s.o()), 2);
    EXPECT_EQ(Groups(s), "B-");
    EXPECT_EQ(s.data->Rows(), "Ann,Oslo,false,Ann;BOB,Nowhere,1,Dee;");
    RuntimeUnlockObject(insertPart);
    RuntimeUnlockObject(deletePart);
}

void InsertsAndNewRecords(Scene& s)
{
    DataControlNewRecord(s.o());
    EXPECT_EQ(TextOf(s.name), "");
    EXPECT_EQ(s.list->selected, -1);
    EXPECT_EQ(Groups(s), "--");
    EXPECT_EQ(DataControlRow(s.o()), 0);
    SetText(s.name, "Fay");
    SetText(s.city, "Lima");
    SetText(s.id, "9");
    checkBoxValueSetter(&s.active->header, 0, 1);
    s.list->selected = 4;

    sVeto[kValidInsert] = true;
    DataControlAddNewRecord(s.o());
    EXPECT_EQ(s.data->Rows(), "Ann,Oslo,false,Ann;BOB,Nowhere,1,Dee;");
    sVeto[kValidInsert] = false;
    Events().clear();
    DataControlAddNewRecord(s.o());
    EXPECT_EQ(Events(), "Validate 0;Insert;");
    EXPECT_EQ(s.data->Rows(), "Ann,Oslo,false,Ann;BOB,Nowhere,1,Dee;Fay,Lima,true,Eve;");
    EXPECT_EQ(TextOf(s.name), "") << "cleared after the insert";
    EXPECT_EQ(DataControlRow(s.o()), 0) << "no cursor until the next RunQuery";
    DataControlMoveNext(s.o());
    EXPECT_EQ(DataControlRow(s.o()), 0);

    DataControlRunQuery(s.o());
    EXPECT_EQ(DataControlRow(s.o()), 1);
    EXPECT_EQ(DataControlRowCount(s.o()), 3);
    DataControlMoveTo(s.o(), 10);
    EXPECT_EQ(DataControlRow(s.o()), 4) << "past the end";
    DataControlMoveTo(s.o(), 1);
}

void Query(Scene& s, const char* where)
{
    const std::string sql = std::string("SELECT name, city, active, tag, id FROM people") + where;
    DataControlQuerySetter(s.o(), 0, string(sql.c_str()).GetStringStorage());
    DataControlRunQuery(s.o());
}

bool AtEnd(Scene& s)
{
    RuntimeObject* cursor = DataControlGetCursor(s.o());
    const bool end = !cursor || cursorEOFGetter(reinterpret_cast<DatabaseCursorObject*>(cursor), 0);
    if (cursor) RuntimeUnlockObject(cursor);
    return end;
}

// A result without rows has no row to show or to save into.
void EmptyResults(Scene& s)
{
    // The only row deleted, what it held is not left showing.
    s.data->Exec("INSERT INTO people (name, city, active, tag, id) VALUES ('Gus', 'Rio', 'true', 'Eve', 99)");
    Query(s, " WHERE id = 99");
    EXPECT_EQ(TextOf(s.name), "Gus");
    DataControlDeleteRecord(s.o());
    EXPECT_TRUE(AtEnd(s));
    EXPECT_EQ(TextOf(s.name), "");
    EXPECT_EQ(TextOf(s.city), "");

    // Moves over an empty result stay at its end and leave the controls as
    // they are: nothing is read from, compared with or written to a row.
    Query(s, " WHERE id = 1000");
    EXPECT_TRUE(AtEnd(s));
    EXPECT_EQ(DataControlRowCount(s.o()), 0);
    SetText(s.name, "typed");
    checkBoxValueSetter(&s.active->header, 0, 1);
    Events().clear();
    s.pane()->MoveTo(0);
    EXPECT_TRUE(AtEnd(s));
    DataControlMoveTo(s.o(), 3);
    EXPECT_TRUE(AtEnd(s));
    EXPECT_EQ(DataControlRow(s.o()), 1);
    DataControlUpdateRecord(s.o());
    DataControlMoveNext(s.o());
    EXPECT_TRUE(AtEnd(s));
    EXPECT_EQ(Events(), "Reposition 1;");
    EXPECT_EQ(TextOf(s.name), "typed");
    EXPECT_EQ(checkBoxValueGetter(&s.active->header, 0), 1);
    EXPECT_EQ(s.data->Rows(), "Ann,Oslo,false,Ann;BOB,Nowhere,1,Dee;Fay,Lima,true,Eve;");

    Query(s, "");
    EXPECT_EQ(TextOf(s.name), "Ann");
}

// Bound controls going first: their nodes are passed by.
void ControlsGoingFirst(Scene& s)
{
    CompiledSubclass editClass(EditClass());
    RuntimeControl* extra = NewControl(editClass, s.w, s.windowObject, "extra", R(20, 200, 200, 224),
                                       [](RuntimeObject* o) { BindEdit(o, "city"); });
    EXPECT_EQ(TextOf(extra), "Oslo");
    ReleaseControl(extra);  // still listed with the DataControl
    Settle();
    DataControlMoveNext(s.o());
    DataControlMovePrev(s.o());
    EXPECT_EQ(TextOf(s.city), "Oslo");
}

void DrawnAndClicked(Scene& s)
{
    DataControlCaptionSetter(s.o(), 0, string("People of the table").GetStringStorage());
    Settle();
    EXPECT_TRUE(SaveWindowPNG(GTK_WIDGET(s.w->mGtkWindow), QZ_SCREENSHOT_DIR "/data_control.png"));
    GdkPixbuf* shown = WindowPicture(GTK_WIDGET(s.w->mGtkWindow));
    // The caption box is white around dark caption text; the buttons are
    // drawn in more than one colour.
    const QZ::Rect frame = DataControlCaptionFrame(s.pane()->mBounds);
    EXPECT_GT(DarkPixels(PixelsIn(shown, frame.left + 3, frame.top + 3, 100, 16)), 10);
    const QZ::Rect next = DataControlButtonRect(s.pane()->mBounds, kNavNext);
    const std::vector<uint32_t> button = PixelsIn(shown, next.left, next.top, next.right - next.left,
                                                  next.bottom - next.top);
    EXPECT_GT(std::set<uint32_t>(button.begin(), button.end()).size(), 3u);
    // The bound controls show the row's values: the name field is white
    // around the dark text of "Ann", and the check box has its caption.
    ASSERT_EQ(TextOf(s.name), "Ann");
    const std::vector<uint32_t> name = PixelsOver(shown, s.name->mPane->mWidget);
    ASSERT_FALSE(name.empty());
    EXPECT_GT(std::count(name.begin(), name.end(), 0xFFFFFFu), (long)name.size() / 2);
    EXPECT_GT(DarkPixels(name), 10);
    EXPECT_GT(DarkPixels(PixelsOver(shown, s.active->mPane->mWidget)), 20);
    g_object_unref(shown);

    // Clicks on the buttons: next, next, first; the press and release at
    // the same place (window coordinates of the button's middle).
    GtkWidget* widget = s.pane()->mWidget;
    auto clickOn = [&](int32_t which, int dx = 0) {
        const QZ::Rect r = DataControlButtonRect(s.pane()->mBounds, which);
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        Click(s.w, widget, x, y, x + dx, y);
    };
    EXPECT_EQ(DataControlRow(s.o()), 1);
    Events().clear();
    clickOn(kNavNext);
    EXPECT_EQ(DataControlRow(s.o()), 2);
    clickOn(kNavLast);
    EXPECT_EQ(DataControlRow(s.o()), 3);
    clickOn(kNavFirst);
    EXPECT_EQ(DataControlRow(s.o()), 1);
    EXPECT_EQ(Events(), "Move;Reposition 2;Move;Reposition 3;Move;Reposition 1;");
    // Released off the button: nothing.
    clickOn(kNavNext, 200);
    EXPECT_EQ(DataControlRow(s.o()), 1);
    EXPECT_EQ(s.pane()->mPressedButton, kNavNone);
    // A True answer keeps the row; the method still moves.
    sCancelMoves = true;
    clickOn(kNavNext);
    EXPECT_EQ(DataControlRow(s.o()), 1);
    DataControlMoveNext(s.o());
    EXPECT_EQ(DataControlRow(s.o()), 2);
    sCancelMoves = false;
}

// A real list box bound by its DataSource and DataField: its selection
// follows the current row by the first cell, a row picked in it is saved on
// the move, and ReadOnly disables it.
void RealListFollowsTheRows(TestDatabase& data)
{
    data.Exec("CREATE TABLE pets (name varchar(20), kind varchar(20))");
    data.Exec("INSERT INTO pets (name, kind) VALUES ('Rex', 'dog')");
    data.Exec("INSERT INTO pets (name, kind) VALUES ('Tom', 'cat')");
    data.Exec("INSERT INTO pets (name, kind) VALUES ('Zed', 'emu')");
    auto pets = [&] { return data.Rows(nullptr, "SELECT name, kind FROM pets ORDER BY name", 2); };

    auto* w = new NativeWindow("pets", R(100, 100, 560, 400));
    WindowObject windowObject;
    CompiledSubclass dcClass(DataControlClass());
    CompiledSubclass editClass(EditClass());
    CompiledSubclass listClass(ListboxClass());
    static RuntimeObject* sDatabase;
    sDatabase = data.object;
    RuntimeControl* dc = NewControl(dcClass, w, &windowObject, "dc", R(20, 20, 420, 44), [](RuntimeObject* o) {
        DataControlDBSetter(o, 0, sDatabase);
        DataControlTableNameSetter(o, 0, string("pets").GetStringStorage());
        DataControlQuerySetter(o, 0, string("SELECT name, kind FROM pets").GetStringStorage());
    });
    RuntimeControl* name = NewControl(editClass, w, &windowObject, "name", R(20, 60, 200, 84),
                                      [](RuntimeObject* o) { BindEdit(o, "name"); });
    RuntimeControl* listControl = NewControl(listClass, w, &windowObject, "kinds", R(220, 60, 400, 200),
                                             [](RuntimeObject* o) {
                                                 ListboxDataSourceSetter(o, 0, string("dc").GetStringStorage());
                                                 ListboxDataFieldSetter(o, 0, string("kind").GetStringStorage());
                                             });
    RuntimeObject* list = &listControl->header;
    for (const char* kind : {"cat", "dog", "emu", "yak"}) RuntimeListAddRow(list, string(kind).GetStringStorage());
    w->Show();
    Settle();
    DataControlRunQuery(&dc->header);
    RuntimeObject* o = &dc->header;

    // Rex (dog), Tom (cat), Zed (emu).
    EXPECT_EQ(TextOf(name), "Rex");
    EXPECT_EQ(listSelectionGetter(list, 0), 1) << "dog";
    DataControlMoveNext(o);
    EXPECT_EQ(TextOf(name), "Tom");
    EXPECT_EQ(listSelectionGetter(list, 0), 0) << "cat";
    DataControlMoveLast(o);
    EXPECT_EQ(listSelectionGetter(list, 0), 2) << "emu";

    // Picked in the list, saved by the move away.
    listSelectionSetter(list, 0, 3);
    DataControlMoveFirst(o);
    EXPECT_EQ(pets(), "Rex,dog;Tom,cat;Zed,yak;");
    EXPECT_EQ(listSelectionGetter(list, 0), 1);
    DataControlMoveLast(o);
    EXPECT_EQ(TextOf(name), "Zed");
    EXPECT_EQ(listSelectionGetter(list, 0), 3) << "yak, as saved";

    // ReadOnly disables the list; cleared, it is enabled again.
    DataControlReadOnlySetter(o, 0, 1);
    EXPECT_EQ(controlEnabledGetter(list, 0), 0);
    DataControlReadOnlySetter(o, 0, 0);
    EXPECT_EQ(controlEnabledGetter(list, 0), 1);

    ReleaseControl(listControl);
    ReleaseControl(name);
    ReleaseControl(dc);
    w->Close();
    Settle();
}

// A real list box bound to a DatabaseQuery through a list binder shows the
// query's rows and cells after every run, and after the parameter changes.
void QueryFillsARealList(TestDatabase& data)
{
    addIntrinsicClass(DatabaseQueryClass());
    CompiledSubclass queryClass(DatabaseQueryClass());
    RuntimeObject* query = queryClass.New();
    objSetter(query, 24, data.object);
    stringSetter(query, 28, string("SELECT name, kind FROM pets WHERE kind <> '%1' ORDER BY name").GetStringStorage());

    auto* w = new NativeWindow("query", R(100, 100, 560, 400));
    CompiledSubclass listClass(ListboxClass());
    RuntimeControl* listControl = NewControl(listClass, w, nullptr, "rows", R(20, 20, 400, 300),
                                             [](RuntimeObject* o) { listColumnCountSetter(o, 0, 2); });
    RuntimeObject* list = &listControl->header;
    w->Show();
    Settle();
    RuntimeObject* binder = CreateInstance(ListBinderClass());
    listBinderBind(binder, query, list);
    auto shown = [&] {
        std::string out;
        for (int32_t row = 0; row < listCountGetter(list, 0); ++row)
            out += TakeText(listGetCell(list, row, 0)) + "," + TakeText(listGetCell(list, row, 1)) + ";";
        return out;
    };
    EXPECT_EQ(shown(), "Rex,dog;Tom,cat;Zed,yak;") << "bound, the list's count ran the query";
    data.Exec("INSERT INTO pets (name, kind) VALUES ('Amy', 'cat')");
    databaseQueryRunQuery(query);
    EXPECT_EQ(shown(), "Amy,cat;Rex,dog;Tom,cat;Zed,yak;");
    databaseQuerySetParameter(query, string("cat").GetStringStorage());
    EXPECT_EQ(shown(), "Rex,dog;Zed,yak;");
    listSelectionSetter(list, 0, 1);
    EXPECT_EQ(TakeText(listTextGetter(list, 0)), "Zed");

    // Closed, the list lets go of the query, which held it as a receiver.
    RuntimeUnlockObject(binder);
    RuntimeLockObject(list);
    ReleaseControl(listControl);
    w->Close();
    Settle();
    EXPECT_EQ(reinterpret_cast<ListboxControl*>(list)->boundList, nullptr);
    databaseQueryRunQuery(query);
    RuntimeUnlockObject(list);
    RuntimeUnlockObject(query);
}

void DataControlUnderX()
{
    GTKHelper::Init();
    char folder[] = "/tmp/datacontrolXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    TestDatabase data;
    data.folder = folder;
    data.path = data.folder + "/people.db";
    RuntimeObject* item = FolderItemFromPath(data.path.c_str());
    data.object = newZEFADatabase(item);
    ASSERT_NE(data.object, nullptr);
    data.Exec("CREATE TABLE people (name varchar(40), city varchar(40), active varchar(10), tag varchar(10), id integer)");
    data.Exec("INSERT INTO people (name, city, active, tag, id) VALUES ('Ann', 'Oslo', 'true', 'Ann', 1)");
    data.Exec("INSERT INTO people (name, city, active, tag, id) VALUES ('Bob', 'Bergen', '1', 'Bob', 2)");
    data.Exec("INSERT INTO people (name, city, active, tag, id) VALUES ('Cy', 'Cork', 'false', 'Cy', 3)");

    DataControlListServices() = BoundListServices{FakeCount, FakeCell, FakeText, FakeSelected, FakeSelect};

    auto* w = new NativeWindow("records", R(100, 100, 560, 400));
    WindowObject windowObject;
    CompiledSubclass dcClass(DataControlClass());
    Handle(dcClass, DataControlHooks[0], (void*)MoveEvent);
    Handle(dcClass, DataControlHooks[2], (void*)MoveEvent);
    Handle(dcClass, DataControlHooks[3], (void*)MoveEvent);
    Handle(dcClass, DataControlHooks[4], (void*)Reposition);
    Handle(dcClass, DataControlHooks[5], (void*)Validate);
    Handle(dcClass, DataControlHooks[6], (void*)Inserted);
    Handle(dcClass, DataControlHooks[7], (void*)Updated);
    Handle(dcClass, DataControlHooks[8], (void*)Deleted);
    CompiledSubclass editClass(EditClass());
    CompiledSubclass checkClass(CheckBoxClass());
    static RuntimeObject* sDatabase;
    sDatabase = data.object;
    RuntimeControl* dc = NewControl(dcClass, w, &windowObject, "dc", R(20, 20, 420, 44), [](RuntimeObject* o) {
        DataControlDBSetter(o, 0, sDatabase);
        DataControlTableNameSetter(o, 0, string("people").GetStringStorage());
        DataControlQuerySetter(o, 0, string("SELECT name, city, active, tag, id FROM people").GetStringStorage());
    });
    RuntimeControl* name = NewControl(editClass, w, &windowObject, "name", R(20, 60, 200, 84),
                                      [](RuntimeObject* o) { BindEdit(o, "name"); });
    RuntimeControl* city = NewControl(editClass, w, &windowObject, "city", R(20, 90, 200, 114),
                                      [](RuntimeObject* o) { BindEdit(o, "city"); });
    RuntimeControl* active = NewControl(checkClass, w, &windowObject, "active", R(20, 120, 200, 144),
                                        [](RuntimeObject* o) {
                                            Bind(o, "active");
                                            checkBoxTitleSetter(o, 0, string("Active").GetStringStorage());
                                        });
    RuntimeControl* id = NewControl(editClass, w, &windowObject, "id", R(220, 60, 300, 84),
                                    [](RuntimeObject* o) { BindEdit(o, "id"); });
    CompiledSubclass listClass(RectControlClass(), sizeof(FakeList) - sizeof(RuntimeControl));
    FakeList* list = reinterpret_cast<FakeList*>(listClass.New());
    list->control.mEnabled = 1;
    list->selected = -1;
    Bind(&list->control.header, "tag");
    DataControlAddBindControl(&dc->header, &list->control.header, kListBoxBinding);
    w->Show();
    Settle();
    // The run that the application's Open would start.
    DataControlRunQuery(&dc->header);

    Scene s{w, &windowObject, &data, dc, name, city, active, list, id};
    MovesAndGroups(s);
    SavesAndVetoes(s);
    RefusedSaves(s);
    Encodings(s);
    ReadOnlyGuard(s);
    InsertsAndNewRecords(s);
    EmptyResults(s);
    ControlsGoingFirst(s);
    DrawnAndClicked(s);

    // An action part outlives the control and its pane.
    RuntimeObject* part = DataControlGetBoundPart(s.o(), string("getUpdateAction").GetStringStorage());
    DataControlDelBindControl(&dc->header, &list->control.header, kListBoxBinding);
    RuntimeUnlockObject(&list->control.header);
    ReleaseControl(name);
    ReleaseControl(city);
    ReleaseControl(active);
    ReleaseControl(id);
    ReleaseControl(dc);
    w->Close();
    Settle();
    DataControlActionPerformAction(part);
    RuntimeUnlockObject(part);

    // The list box's own services from here on.
    DataControlListServices() = BoundListServices{listCountGetter, listGetCell, listTextGetter, listSelectionGetter,
                                                  listSelectionSetter};
    RealListFollowsTheRows(data);
    QueryFillsARealList(data);

    // Reopened, the file holds what was saved.
    RuntimeUnlockObject(data.object);
    RuntimeObject* reopened = openZEFADatabase(item);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(data.Rows(reinterpret_cast<DatabaseObject*>(reopened)), "Ann,Oslo,false,Ann;BOB,Nowhere,1,Dee;Fay,Lima,true,Eve;");
    RuntimeUnlockObject(reopened);
    RuntimeUnlockObject(item);
}

TEST(DataControlDeathTest, UnderX)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(DataControlUnderX), ::testing::ExitedWithCode(0), "");
}

}  // namespace
