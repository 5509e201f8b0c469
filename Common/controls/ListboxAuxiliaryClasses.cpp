// The small classes that serve a list: the ListColumn snapshot of a
// column's width settings (live while its list has a pane), and the three
// data-binding parts a list hands out by name: whether a row is selected,
// the selected row's cell in one column, and the list's focus actions.
#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/ListboxClasses.h"
#include "Common/controls/RuntimeListbox.h"
#include "Common/database/DataBindClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/Array.h"
#include "Universal/NumberText.h"

#include <initializer_list>

namespace {

// The shape to which the looked-up DataChanged method is cast before the call: the receiver is its
// one argument and nothing comes back.
typedef void (*ReceiverMethod)(RuntimeObject* receiver);

// These values index the widthExpression and widthActual arrays of a column and also arrive as the
// which argument of the width accessors. The accessors check which against kWidth and kMaxWidth as
// the lowest and highest values, so the order matters.
enum WidthKind { kWidth, kMinWidth, kMaxWidth };

// A plain reinterpretation without a type or null check; callers test for null first where null
// can arrive.
ListColumnObject* AsColumn(RuntimeObject* object)
{
    return reinterpret_cast<ListColumnObject*>(object);
}

// A new part of the class holding the list (counted).
template <typename Part>
Part* NewPart(ObjectDefinition* partClass, RuntimeObject* list)
{
    // The class is passed through LookupObjectDefinition first, and the object is made from the
    // definition that this returns. When no object can be made the list stays unlocked, so a null
    // result leaves nothing to undo.
    RuntimeObject* object = RuntimeNewObject(LookupObjectDefinition(partClass));
    if (!object) return nullptr;
    Part* part = reinterpret_cast<Part*>(object);
    // The part keeps the list alive for as long as it exists. The destructor of each part class
    // gives this lock back, so a new part class made through here needs the same unlock in its own
    // destructor.
    RuntimeLockObject(list);
    part->list = list;
    return part;
}

// Both ends count as inside. Outside them the exception is raised and false comes back as ordinary
// control flow, so the caller has to return at once and must not go on to use the value.
bool InRange(int32_t value, int32_t first, int32_t last)
{
    if (value >= first && value <= last) return true;
    RaiseOutOfBoundsException();
    return false;
}

// The pane of the column's list when the column is live, or none.
RuntimeListbox* LivePane(ListColumnObject* column)
{
    // A column is live only when it has a list and that list currently has a pane. The question is
    // asked afresh on each access, so the same object can switch between the pane and its own
    // snapshot.
    return column->list ? ListboxPaneOf(column->list) : nullptr;
}

// Reads one of the three width texts from the pane. Any which other than the minimum and maximum
// falls to the plain width, so the accessors reject bad values before they come here.
string ExpressionOf(RuntimeListbox* pane, long column, int32_t which)
{
    switch (which) {
    case kMinWidth: return pane->GetMinColWidthExpression(column);
    case kMaxWidth: return pane->GetMaxColWidthExpression(column);
    default: return pane->GetColWidthExpression(column);
    }
}

// The counterpart of ExpressionOf for the widths as numbers, with the same fallback to the plain
// width.
int32_t ActualOf(RuntimeListbox* pane, long column, int32_t which)
{
    switch (which) {
    case kMinWidth: return pane->GetMinColWidthActual(column);
    case kMaxWidth: return pane->GetMaxColWidthActual(column);
    default: return pane->GetColWidthActual(column);
    }
}

// Writes one text to one column of the pane. It does no repositioning or redrawing itself; a
// caller that needs this follows with ColumnsMoved after its last column.
void SetExpression(RuntimeListbox* pane, long column, int32_t which, const string& text)
{
    switch (which) {
    case kMinWidth: pane->SetMinColWidthExpression(column, text); break;
    case kMaxWidth: pane->SetMaxColWidthExpression(column, text); break;
    default: pane->SetColWidthExpression(column, text); break;
    }
}

// Writes one numeric width to one column, again leaving any layout work to the caller.
void SetActual(RuntimeListbox* pane, long column, int32_t which, int32_t width)
{
    switch (which) {
    case kMinWidth: pane->SetMinColWidthActual(column, width); break;
    case kMaxWidth: pane->SetMaxColWidthActual(column, width); break;
    default: pane->SetColWidthActual(column, width); break;
    }
}

// The columns a live setter works on (every column for -1); false after a
// range error.
bool SetterColumns(RuntimeListbox* pane, int32_t index, long& first, long& last)
{
    // -1 is the lowest index accepted here because it stands for all columns. On failure first and
    // last stay unset, so the caller must not read them.
    if (!InRange(index, -1, pane->mColumnCount)) return false;
    // With three columns, index -1 gives 0 to 2 and index 1 gives 1 to 1. With no columns, -1
    // gives 0 to -1, so the caller's loop does not run although the result is true.
    first = index < 0 ? 0 : index;
    last = index < 0 ? pane->mColumnCount - 1 : index;
    // Keeps the loops below kListMaxColumns. A single index at or above that limit ends with last
    // below first, so no column is touched and no exception is raised.
    if (last >= kListMaxColumns) last = kListMaxColumns - 1;
    return true;
}

// After a width changed: the columns move, the heading follows.
void ColumnsMoved(RuntimeListbox* pane, RuntimeObject* list)
{
    // The positions are recomputed first because the heading and the redraw that follow depend on
    // where the columns now lie. The list is read as a ListboxControl to learn whether there is a
    // heading to refresh.
    pane->UpdateColumnPositions();
    if (reinterpret_cast<ListboxControl*>(list)->hasHeading) pane->UpdateHeaders();
    pane->Update();
}

// Whether a getter reads the list; false (and the snapshot to be read)
// when not live, false with `failed` after a range error.
bool LiveGetter(ListColumnObject* column, RuntimeListbox*& pane, bool& failed)
{
    // There are three outcomes: true means read the pane, false with failed clear means read the
    // snapshot, and false with failed set means return an empty value. The caller has to test
    // failed before it falls back to the snapshot.
    pane = LivePane(column);
    failed = false;
    if (!pane) return false;
    // The lower bound is 0 here, unlike in the setters: a live column with index -1 can be written
    // to all columns at once, but reading it raises the range error. An index within the column
    // count but at or above kListMaxColumns fails without an exception.
    if (InRange(column->index, 0, pane->mColumnCount) && column->index < kListMaxColumns) return true;
    failed = true;
    return false;
}

void ReplaceString(stringStorage*& field, stringStorage* value)
{
    // The new text gains its reference before the old one loses its own. If both are the same
    // storage with a single reference, the other order would free it before it is stored again.
    stringStorage::AddReference(value);
    stringStorage::RemoveReference(field);
    field = value;
}

// The selected row of the value provider's list, or -1.
int32_t SelectedRow(ListColumnValueProviderObject* part)
{
    // Without a pane the answer is -1 and the list is not asked, which callers treat the same as
    // no selection.
    return ListboxPaneOf(part->list) ? listSelectionGetter(part->list, 0) : -1;
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// The list's members that hand out these objects

RuntimeObject* listColumnGetter(RuntimeObject* control, int32_t index)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    // The range check comes before the object is made, so a bad index creates nothing and takes no
    // lock on the list.
    if (!pane || !InRange(index, -1, pane->mColumnCount)) return nullptr;
    ListColumnObject* column = NewPart<ListColumnObject>(ListColumnClass(), control);
    if (!column) return nullptr;
    column->index = index;
    // Index -1 names all columns and an index from kListMaxColumns up has no entry to read, so the
    // snapshot gets fixed texts: "0" for the width and minimum and "-1" for the maximum. The
    // object is still live and keeps its index, so its setters can work on the list.
    if (index < 0 || index >= kListMaxColumns) {
        column->widthExpression[kWidth] = string("0").ExtractStringStorage();
        column->widthExpression[kMinWidth] = string("0").ExtractStringStorage();
        column->widthExpression[kMaxWidth] = string("-1").ExtractStringStorage();
        column->widthActual[kMaxWidth] = -1;
        return &column->header;
    }
    column->userResizable = pane->mColumns[index].userResizable;
    for (int32_t which : {kWidth, kMinWidth, kMaxWidth}) {
        // The extracted storage goes straight into the field, and the column's destructor removes
        // that reference. No extra AddReference belongs here.
        column->widthExpression[which] = ExpressionOf(pane, index, which).ExtractStringStorage();
        column->widthActual[which] = ActualOf(pane, index, which);
    }
    return &column->header;
}

// Copies a whole column's settings into one column of the list, or into all of them for index -1.
// Without a pane it does nothing, and the index is checked before the value is checked for nil.
void listColumnSetter(RuntimeObject* control, int32_t index, RuntimeObject* value)
{
    QZ_ENTRY_FRAME();
    RuntimeListbox* pane = ListboxPaneOf(control);
    long first, last;
    if (!pane || !SetterColumns(pane, index, first, last)) return;
    if (!value) {
        RaiseNilObjectException();
        return;
    }
    // The source's own fields are read, not its live getters. A column taken from another list
    // therefore supplies the values from when it was fetched or last set through its accessors,
    // even if that list has changed since.
    ListColumnObject* source = AsColumn(value);
    for (long i = first; i <= last; ++i) {
        pane->mColumns[i].userResizable = source->userResizable;
        for (int32_t which : {kWidth, kMinWidth, kMaxWidth})
            SetExpression(pane, i, which, string(source->widthExpression[which]));
        // The numbers are written in a second pass, after all three texts, so the source's actual
        // widths are the last values the pane receives for this column.
        for (int32_t which : {kWidth, kMinWidth, kMaxWidth}) SetActual(pane, i, which, source->widthActual[which]);
    }
}

// Turns a name into a new part object tied to the list, and returns null for a name it does not
// know. Each call makes a separate part, so asking twice for the same name gives two objects.
RuntimeObject* listGetBoundPart(RuntimeObject* control, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    if (!control) return nullptr;
    const string text(name);
    RuntimeListbox* pane = ListboxPaneOf(control);
    static const char kValuePrefix[] = "columnValueProvider_";
    // The sizeof includes the closing zero byte, so one is taken off: 21 bytes give a prefix
    // length of 20.
    const long prefixLength = sizeof kValuePrefix - 1;
    if (text.Compare(string("gotFocusAction")) == 0 || text.Compare(string("lostFocusAction")) == 0) {
        ListboxActionObject* part = NewPart<ListboxActionObject>(ListboxActionClass(), control);
        // The kind is what FocusReceivers later uses to choose between the list's two receiver
        // sets: 1 for gaining focus, 0 for losing it.
        if (part) part->kind = text.Compare(string("gotFocusAction")) == 0 ? 1 : 0;
        return part ? &part->header : nullptr;
    }
    if (text.Compare(string("getSelectionProvider")) == 0) {
        auto* part = NewPart<ListSelectionProviderObject>(ListSelectionProviderClass(), control);
        // Registering with the pane is how the part hears of selection changes; its destructor
        // calls removeLSNR to undo it. If the list has no pane at this moment the part is still
        // returned, but it is not registered.
        if (part && pane) pane->addLSNR(&part->header);
        return part ? &part->header : nullptr;
    }
    // The length test guards the copy of the first 20 bytes from the name. A shorter name falls
    // through to the null result.
    if (text.Length() >= prefixLength) {
        string prefix;
        prefix.ConstructFromBuffer(text.CString(), prefixLength);
        // The copied bytes carry no encoding of their own, so the prefix takes that of the full
        // name before the two strings are compared.
        prefix.SetEncoding(text.GetEncoding());
        if (prefix.Compare(string(kValuePrefix)) == 0) {
            auto* part = NewPart<ListColumnValueProviderObject>(ListColumnValueProviderClass(), control);
            if (!part) return nullptr;
            // The column number is whatever follows the prefix, so "columnValueProvider_3" leaves
            // "3" and binds to column 3. It is not checked against the list's columns here; it is
            // passed as it is when a cell is read or written.
            part->column = (int32_t)uatol(text.CString() + prefixLength, text.Length() - prefixLength);
            // The receiver array is made before the part is registered with the pane, so a
            // selection change that arrives afterwards finds it in place.
            part->receivers = new Array;
            if (pane) pane->addLSNR(&part->header);
            return &part->header;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// ListColumn

void listColumnConstructor(RuntimeObject* object)
{
    // A column starts without a list and so works from its own fields. In this code NewPart is
    // what later makes it live, by setting the list.
    AsColumn(object)->list = nullptr;
}

// Releases the three texts and then the lock on the list that NewPart took. A column that never
// had a list skips the unlock.
void listColumnDestructor(RuntimeObject* object)
{
    ListColumnObject* column = AsColumn(object);
    for (stringStorage*& text : column->widthExpression) {
        stringStorage::RemoveReference(text);
        text = nullptr;
    }
    // The field is cleared before the unlock because the unlock may give up the last hold on the
    // list, and the column must not be left pointing to it.
    RuntimeObject* list = column->list;
    column->list = nullptr;
    if (list) RuntimeUnlockObject(list);
}

// Reads the pane while the column is live, otherwise the snapshot; after a range error the result
// is 0. The second parameter is unused because this property has no width kind.
int32_t listColUserResizableGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!object) return 0;
    ListColumnObject* column = AsColumn(object);
    RuntimeListbox* pane;
    bool failed;
    if (LiveGetter(column, pane, failed)) return pane->mColumns[column->index].userResizable;
    return failed ? 0 : column->userResizable;
}

// A live column changes the pane and then its own field, so the snapshot still holds the last
// value set once the pane is gone. A range error returns before either is changed.
void listColUserResizableSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    ListColumnObject* column = AsColumn(object);
    if (RuntimeListbox* pane = LivePane(column)) {
        long first, last;
        if (!SetterColumns(pane, column->index, first, last)) return;
        // Just the low byte of the value counts, and the pane stores it as 0 or 1: 257 becomes 1
        // and 256 becomes 0.
        for (long i = first; i <= last; ++i) pane->mColumns[i].userResizable = (uint8_t)value ? 1 : 0;
    }
    column->userResizable = (uint8_t)value;
}

stringStorage* listColWidthExpressionGetter(RuntimeObject* object, int32_t which)
{
    QZ_ENTRY_FRAME();
    // The kind is checked first because it indexes three-element arrays below.
    if (!object || which < kWidth || which > kMaxWidth) return nullptr;
    ListColumnObject* column = AsColumn(object);
    RuntimeListbox* pane;
    bool failed;
    if (LiveGetter(column, pane, failed)) return ExpressionOf(pane, column->index, which).ExtractStringStorage();
    if (failed) return nullptr;
    // The caller receives a reference of its own, so the returned text stays valid if the column
    // is destroyed or its field is replaced. The live path hands over the storage extracted from a
    // fresh string instead.
    stringStorage::AddReference(column->widthExpression[which]);
    return column->widthExpression[which];
}

// Sets one width text on the columns the index covers and then in the snapshot, which for a column
// without a pane is the whole effect. A range error leaves both unchanged.
void listColWidthExpressionSetter(RuntimeObject* object, int32_t which, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    if (!object || which < kWidth || which > kMaxWidth) return;
    ListColumnObject* column = AsColumn(object);
    if (RuntimeListbox* pane = LivePane(column)) {
        long first, last;
        if (!SetterColumns(pane, column->index, first, last)) return;
        for (long i = first; i <= last; ++i) SetExpression(pane, i, which, string(text));
        // The layout is redone once after the loop, not per column, and only for the plain width;
        // changing a minimum or maximum does not move the columns here.
        if (which == kWidth) ColumnsMoved(pane, column->list);
    }
    ReplaceString(column->widthExpression[which], text);
}

// Works as the text getter does, but a bad kind, a null object and a range error all give 0, which
// a caller cannot tell from a real width of 0.
int32_t listColWidthActualGetter(RuntimeObject* object, int32_t which)
{
    QZ_ENTRY_FRAME();
    if (!object || which < kWidth || which > kMaxWidth) return 0;
    ListColumnObject* column = AsColumn(object);
    RuntimeListbox* pane;
    bool failed;
    if (LiveGetter(column, pane, failed)) return ActualOf(pane, column->index, which);
    return failed ? 0 : column->widthActual[which];
}

// Follows the same order as the text setter: the pane's columns, the layout for the plain width,
// then the snapshot. The number is stored as given, without a limit.
void listColWidthActualSetter(RuntimeObject* object, int32_t which, int32_t width)
{
    QZ_ENTRY_FRAME();
    if (!object || which < kWidth || which > kMaxWidth) return;
    ListColumnObject* column = AsColumn(object);
    if (RuntimeListbox* pane = LivePane(column)) {
        long first, last;
        if (!SetterColumns(pane, column->index, first, last)) return;
        for (long i = first; i <= last; ++i) SetActual(pane, i, which, width);
        if (which == kWidth) ColumnsMoved(pane, column->list);
    }
    column->widthActual[which] = width;
}

// ---------------------------------------------------------------------------
// listSelectionProvider

void listSelectionProviderDestructor(RuntimeObject* object)
{
    auto* part = reinterpret_cast<ListSelectionProviderObject*>(object);
    // The pane is found through the list, so the part has to leave it before the list field is
    // cleared below. Otherwise the pane would keep a pointer to an object that is going away.
    if (RuntimeListbox* pane = ListboxPaneOf(part->list)) pane->removeLSNR(object);
    part->receivers.Clear();
    RuntimeObject* list = part->list;
    part->list = nullptr;
    if (list) RuntimeUnlockObject(list);
}

// Receivers are kept in a handler inside the part itself, which listSelectionChanged later tells
// of a change and the destructor clears.
void listSelectionAddDataNotificationReceiver(RuntimeObject* object, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    if (object) reinterpret_cast<ListSelectionProviderObject*>(object)->receivers.AddHandler(receiver);
}

void listSelectionRemoveDataNotificationReceiver(RuntimeObject* object, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    if (object) reinterpret_cast<ListSelectionProviderObject*>(object)->receivers.RemoveHandler(receiver);
}

// Asks the list for its selection at the time of the call and keeps no state: a row of 0 or more
// gives 1, and a negative result gives 0.
int32_t listSelectionGetBoolean(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return 0;
    return listSelectionGetter(reinterpret_cast<ListSelectionProviderObject*>(object)->list, 0) >= 0 ? 1 : 0;
}

// Does nothing, in a standard frame like every entry point.
void listSelectionSetBoolean(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
}

// Does nothing, in a standard frame like every entry point.
void listSelectionChanging(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
}

// Passes a selection change on to the subscribers as DataChanged. The new state is not sent along;
// a receiver gets it by calling getBoolean.
void listSelectionChanged(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (object) reinterpret_cast<ListSelectionProviderObject*>(object)->receivers.DataChanged();
}

// ---------------------------------------------------------------------------
// listColumnValueProvider

void listColumnValueProviderDestructor(RuntimeObject* object)
{
    auto* part = reinterpret_cast<ListColumnValueProviderObject*>(object);
    // As in the selection provider, leaving the pane comes first because the list field is still
    // needed to find it.
    if (RuntimeListbox* pane = ListboxPaneOf(part->list)) pane->removeLSNR(object);
    RuntimeObject* list = part->list;
    part->list = nullptr;
    if (list) RuntimeUnlockObject(list);
    if (Array* receivers = part->receivers) {
        // The field is cleared before the receivers are unlocked, since an unlock may run other
        // code. The add, remove and notify methods test this field and so stop using the array
        // from here on.
        part->receivers = nullptr;
        for (long i = 0; i < receivers->GetCount(); ++i)
            if (auto* receiver = static_cast<RuntimeObject*>(receivers->GetElement(i))) RuntimeUnlockObject(receiver);
        delete receivers;
    }
}

// Looks up the selected row on each call and returns that row's cell in the bound column, or null
// when no row is selected.
stringStorage* lcvpGetString(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return nullptr;
    auto* part = reinterpret_cast<ListColumnValueProviderObject*>(object);
    const int32_t row = SelectedRow(part);
    return row >= 0 ? listGetCell(part->list, row, part->column) : nullptr;
}

// Writes to the selected row as it is now, which may differ from the row last read. With no
// selection the text is dropped without an error.
void lcvpSetString(RuntimeObject* object, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    auto* part = reinterpret_cast<ListColumnValueProviderObject*>(object);
    const int32_t row = SelectedRow(part);
    if (row >= 0) listSetCell(part->list, row, part->column, text);
}

int32_t lcvpDataAvailable(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    // The comparison binds tighter than the and, which in turn binds tighter than the conditional,
    // so a null object gives 0 and SelectedRow is not called for it.
    return object && SelectedRow(reinterpret_cast<ListColumnValueProviderObject*>(object)) >= 0 ? 1 : 0;
}

// Each entry in the array holds one lock on its receiver. A receiver added twice gets two entries
// and two locks, and is called twice per change.
void lcvpAddDataNotificationReceiver(RuntimeObject* object, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    auto* part = reinterpret_cast<ListColumnValueProviderObject*>(object);
    if (!part || !part->receivers) return;
    if (receiver) RuntimeLockObject(receiver);
    part->receivers->AppendItem(receiver);
}

void lcvpRemoveDataNotificationReceiver(RuntimeObject* object, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    auto* part = reinterpret_cast<ListColumnValueProviderObject*>(object);
    if (!part || !part->receivers) return;
    Array* receivers = part->receivers;
    for (long i = 0; i < receivers->GetCount(); ++i) {
        if (receivers->GetElement(i) != receiver) continue;
        // The entry leaves the array before its lock is released, so the array does not hold a
        // pointer to a receiver that the unlock may destroy. The loop stops at the first match, so
        // a receiver added twice needs two removals.
        receivers->RemoveElement(i);
        if (receiver) RuntimeUnlockObject(receiver);
        return;
    }
}

// Does nothing, in a standard frame like every entry point.
void lcvpSelectionChanging(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
}

void lcvpSelectionChanged(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    auto* part = reinterpret_cast<ListColumnValueProviderObject*>(object);
    if (!part || !part->receivers) return;
    // The part stays while its receivers run; the count is read again on
    // every step, as a receiver may unsubscribe.
    RuntimeLockObject(object);
    // The receivers field is tested on each pass as well, because a call may have led to its being
    // cleared.
    for (long i = 0; part->receivers && i < part->receivers->GetCount(); ++i) {
        auto* receiver = static_cast<RuntimeObject*>(part->receivers->GetElement(i));
        if (!receiver) continue;
        // The method is looked up by name through the receiver's interface. A receiver for which
        // none is found is skipped, and the others are still called.
        auto method = reinterpret_cast<ReceiverMethod>(
            interfaceMethodProc(receiver, DataNotificationReceiverClass(), string("DataChanged")));
        if (!method) continue;
        // The receiver may unsubscribe inside its own DataChanged, which drops the array's lock on
        // it. This extra lock keeps it alive until the call has returned.
        RuntimeLockObject(receiver);
        method(receiver);
        RuntimeUnlockObject(receiver);
    }
    RuntimeUnlockObject(object);
}

// ---------------------------------------------------------------------------
// Sys$ListboxAction

void listboxActionDestructor(RuntimeObject* object)
{
    auto* part = reinterpret_cast<ListboxActionObject*>(object);
    RuntimeObject* list = part->list;
    part->list = nullptr;
    if (list) RuntimeUnlockObject(list);
}

// Picks the receiver set inside the list control that matches the part's kind. The pointer stays
// usable while the part exists, because the part keeps the list locked.
static ActionNotifierHandler* FocusReceivers(RuntimeObject* object)
{
    auto* part = reinterpret_cast<ListboxActionObject*>(object);
    if (!part || !part->list) return nullptr;
    ListboxControl* list = reinterpret_cast<ListboxControl*>(part->list);
    return part->kind == 1 ? &list->gotFocusReceivers : &list->lostFocusReceivers;
}

// The receiver is stored in the list, not in this part, so the subscription outlasts the action
// object and can be removed through another part of the same kind.
void lbaAddActionNotificationReceiver(RuntimeObject* object, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    if (ActionNotifierHandler* receivers = FocusReceivers(object)) receivers->AddHandler(receiver);
}

// Removes from the set that this part's kind selects, so a receiver added for gaining focus is not
// found through a part for losing it.
void lbaRemoveActionNotificationReceiver(RuntimeObject* object, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    if (ActionNotifierHandler* receivers = FocusReceivers(object)) receivers->RemoveHandler(receiver);
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class descriptions.

ObjectDefinition* ListColumnClass()
{
    static ObjectDefinition definition;
    // A filled class name marks the description as complete, which is why the name is assigned
    // last. Later calls return the same static object.
    if (!definition.className.IsEmpty()) return &definition;
    // The six width properties share two pairs of accessors, and the kind in each row tells them
    // which width is meant. MinWidthActual, for example, passes kMinWidth and so reads
    // widthActual[1]. The table is static because the definition goes on using it, and the count
    // given to FillInstances must match its rows.
    static ObjectInstanceTemplate properties[7] = {
        {0, "UserResizable", &booleanType, QZ_ACCESSOR(listColUserResizableGetter),
         QZ_ACCESSOR(listColUserResizableSetter), kWidth, 0},
        {0, "WidthExpression", &stringType, QZ_ACCESSOR(listColWidthExpressionGetter),
         QZ_ACCESSOR(listColWidthExpressionSetter), kWidth, 0},
        {0, "MinWidthExpression", &stringType, QZ_ACCESSOR(listColWidthExpressionGetter),
         QZ_ACCESSOR(listColWidthExpressionSetter), kMinWidth, 0},
        {0, "MaxWidthExpression", &stringType, QZ_ACCESSOR(listColWidthExpressionGetter),
         QZ_ACCESSOR(listColWidthExpressionSetter), kMaxWidth, 0},
        {0, "WidthActual", &integerType, QZ_ACCESSOR(listColWidthActualGetter), QZ_ACCESSOR(listColWidthActualSetter),
         kWidth, 0},
        {0, "MinWidthActual", &integerType, QZ_ACCESSOR(listColWidthActualGetter),
         QZ_ACCESSOR(listColWidthActualSetter), kMinWidth, 0},
        {0, "MaxWidthActual", &integerType, QZ_ACCESSOR(listColWidthActualGetter),
         QZ_ACCESSOR(listColWidthActualSetter), kMaxWidth, 0},
    };
    definition.objectSize = sizeof(ListColumnObject);
    definition.constructor = listColumnConstructor;
    definition.destructor = listColumnDestructor;
    definition.SetPropertyListHead(FillInstances(properties, 7));
    definition.staticRecords = 1;
    definition.className = string("ListColumn");
    return &definition;
}

namespace {

// Describes the single receiver argument that the subscribe and unsubscribe methods take; the
// calling class supplies the interface type.
ObjectParameterTemplate ReceiverParameter(ObjectDefinition* type)
{
    return {"receiver", type, 0, 0, {0, 0}, 0, {0, 0, 0, 0}};
}

}  // namespace

ObjectDefinition* ListSelectionProviderClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // The parameter tables and the method table are static so that they outlive this call, as the
    // finished definition refers to them. Adding and removing share one receiver table.
    static ObjectParameterTemplate receiver[1] = {ReceiverParameter(DataNotificationReceiverClass())};
    static ObjectParameterTemplate value[1] = {{"value", &booleanType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static PropertyMethod methods[6];
    SetUpMethod(methods[0], "addDataNotificationReceiver", receiver, 1, nullptr,
                QZ_ACCESSOR(listSelectionAddDataNotificationReceiver));
    SetUpMethod(methods[1], "removeDataNotificationReceiver", receiver, 1, nullptr,
                QZ_ACCESSOR(listSelectionRemoveDataNotificationReceiver));
    SetUpMethod(methods[2], "getBoolean", nullptr, 0, &booleanType, QZ_ACCESSOR(listSelectionGetBoolean));
    SetUpMethod(methods[3], "setBoolean", value, 1, nullptr, QZ_ACCESSOR(listSelectionSetBoolean));
    SetUpMethod(methods[4], "selectionChanging", nullptr, 0, nullptr, QZ_ACCESSOR(listSelectionChanging));
    SetUpMethod(methods[5], "selectionChanged", nullptr, 0, nullptr, QZ_ACCESSOR(listSelectionChanged));
    definition.objectSize = sizeof(ListSelectionProviderObject);
    definition.destructor = listSelectionProviderDestructor;
    // The count must equal the number of entries set up above, so a new method needs a larger
    // array, its own SetUpMethod call and a new count here.
    definition.methods = FillMethods(methods, 6);
    definition.staticRecords = 1;
    for (ObjectDefinition* implemented :
         {BooleanProviderClass(), DataNotifierClass(), ListSelectionNotificationReceiverClass()})
        definition.addInterface(implemented);
    definition.className = string("listSelectionProvider");
    return &definition;
}

ObjectDefinition* ListColumnValueProviderClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectParameterTemplate receiver[1] = {ReceiverParameter(DataNotificationReceiverClass())};
    static ObjectParameterTemplate text[1] = {{"Str", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    // The method names are part of the contract, since callers can find a method by its name, as
    // lcvpSelectionChanged does with DataChanged. Renaming one here would break such a lookup.
    static PropertyMethod methods[7];
    SetUpMethod(methods[0], "getString", nullptr, 0, &stringType, QZ_ACCESSOR(lcvpGetString));
    SetUpMethod(methods[1], "setString", text, 1, nullptr, QZ_ACCESSOR(lcvpSetString));
    SetUpMethod(methods[2], "addDataNotificationReceiver", receiver, 1, nullptr,
                QZ_ACCESSOR(lcvpAddDataNotificationReceiver));
    SetUpMethod(methods[3], "removeDataNotificationReceiver", receiver, 1, nullptr,
                QZ_ACCESSOR(lcvpRemoveDataNotificationReceiver));
    SetUpMethod(methods[4], "selectionChanging", nullptr, 0, nullptr, QZ_ACCESSOR(lcvpSelectionChanging));
    SetUpMethod(methods[5], "selectionChanged", nullptr, 0, nullptr, QZ_ACCESSOR(lcvpSelectionChanged));
    SetUpMethod(methods[6], "dataAvailable", nullptr, 0, &booleanType, QZ_ACCESSOR(lcvpDataAvailable));
    definition.objectSize = sizeof(ListColumnValueProviderObject);
    definition.destructor = listColumnValueProviderDestructor;
    definition.methods = FillMethods(methods, 7);
    definition.staticRecords = 1;
    for (ObjectDefinition* implemented : {ListSelectionNotificationReceiverClass(), StringProviderClass(),
                                          StringInterfaceClass(), DataNotifierClass(), DataAvailableProviderClass()})
        definition.addInterface(implemented);
    definition.className = string("listColumnValueProvider");
    return &definition;
}

ObjectDefinition* ListboxActionClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // The receiver type differs from that of the two providers: focus subscribers implement the
    // action notification interface, not the data one.
    static ObjectParameterTemplate receiver[1] = {ReceiverParameter(ActionNotificationReceiverClass())};
    static PropertyMethod methods[2];
    SetUpMethod(methods[0], "addActionNotificationReceiver", receiver, 1, nullptr,
                QZ_ACCESSOR(lbaAddActionNotificationReceiver));
    SetUpMethod(methods[1], "removeActionNotificationReceiver", receiver, 1, nullptr,
                QZ_ACCESSOR(lbaRemoveActionNotificationReceiver));
    definition.objectSize = sizeof(ListboxActionObject);
    definition.destructor = listboxActionDestructor;
    definition.methods = FillMethods(methods, 2);
    definition.staticRecords = 1;
    definition.addInterface(ActionSourceClass());
    definition.className = string("Sys$ListboxAction");
    return &definition;
}
