// The PopupMenu and ComboBox classes: rows of text, each with a row tag, of
// which one is chosen (ListIndex) and fires Change; a ComboBox's text can
// be typed as well. Rows given before the pane exists come from
// InitialValue; the binding to a DataControl, a list provider and the
// row-tag part serve data binding.
#include "Common/builtins/Variant.h"
#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ComboBoxControl.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/ControlRouter.h"
#include "Common/controls/TextLines.h"
#include "Common/database/DataBindClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"

#include <initializer_list>

// Connects the runtime's popup and combo box objects to the pane that holds their rows. The
// accessors and methods named in the class tables find the pane through ComboOf and pass the work
// on; without a pane they answer a neutral value, use the object's own record or do nothing.
// MakePane carries the recorded font, rows, index and data source over to a new pane, and the
// destructor cuts the ties again. A row-tag part is a separate object that reads the chosen row's
// tag through its popup and relays change notices to receivers of its own.
ObjectHookTemplate PopupMenuHooks[5] = {
    {0, "Change", nullptr, nullptr, nullptr, 0},
    {0, "MouseDown", "X As Integer, Y As Integer", "Boolean", nullptr, 0},
    {0, "MouseUp", "X As Integer, Y As Integer", "Boolean", nullptr, 0},
    {0, "GotFocus", nullptr, nullptr, nullptr, 0},
    {0, "LostFocus", nullptr, nullptr, nullptr, 0},
};

ObjectHookTemplate ComboBoxHooks[1] = {
    {0, "TextChanged", nullptr, nullptr, nullptr, 0},
};

namespace {

// An unchecked cast: the object must be a PopupMenu or ComboBox instance, which share one record
// layout. Null stays null.
ComboBoxControl* AsCombo(RuntimeObject* object)
{
    return reinterpret_cast<ComboBoxControl*>(object);
}

// Null stands for no object as well as for an object that has no pane, so one test in the callers
// covers both.
ComboBox* ComboOf(RuntimeObject* object)
{
    return object ? AsCombo(object)->pane : nullptr;
}

// MakePane fills the field with what newPopupMenu returns, which is what makes this downcast
// valid.
PopupMenu* PopupPaneOf(RuntimeObject* object)
{
    return object ? static_cast<PopupMenu*>(AsCombo(object)->pane) : nullptr;
}

// Row indexes outside the rows raise OutOfBoundsException.
bool RowInRange(ComboBox* pane, int32_t index)
{
    // With 3 rows, 0 to 2 pass while -1 and 3 raise. Callers test the result before they touch the
    // pane, so a bad index changes nothing.
    if (index >= 0 && index < pane->GetCount()) return true;
    RaiseOutOfBoundsException();
    return false;
}

// The font property: the pane's font while there is a pane, else the
// object's record; setting writes both and tells the pane.
int32_t GetFontPart(RuntimeObject* object, FontPart part)
{
    // A null object also ends up without a pane and would be read as a record, so the getters test
    // the object before they call this.
    PopupMenu* pane = PopupPaneOf(object);
    if (!pane) return GetControlFontPart(object, offsetof(ComboBoxControl, font), part);
    const FontStructure& font = pane->mFont;
    switch (part) {
    // The storage pointer travels in the integer result and RuntimeComboBoxTextFontGetter casts it
    // back, which relies on pointers that fit in 32 bits.
    case kTextFont: return (int32_t)(intptr_t)font.name.ExtractStringStorage();
    case kTextSize: return font.size;
    case kBold: return font.bold;
    case kItalic: return font.italic;
    case kUnderline: return font.underline;
    }
    return 0;
}

// Handed to SetControlFontPart as the step that brings a changed font to the pane. FontChanged is
// given no font, so mFont has to be set before it.
void ApplyComboFont(SubPane* pane, const FontStructure& font)
{
    PopupMenu* popup = static_cast<PopupMenu*>(pane);
    popup->mFont = font;
    popup->FontChanged();
}

// For kTextFont the value is a storage pointer cast to an integer; for the other parts it is the
// number or flag itself.
void SetFontPart(RuntimeObject* object, FontPart part, int32_t value)
{
    SetControlFontPart(object, offsetof(ComboBoxControl, font), part, value, ApplyComboFont);
}

void MakePane(RuntimeObject* object, bool editable)
{
    ComboBoxControl* combo = AsCombo(object);
    RuntimeControl& control = combo->control;
    PopupMenu* pane = newPopupMenu(combo, nullptr, combo->font.getFont(), static_cast<ContainerPane*>(control.mWindowPane),
                                   control.mTabPanelIndex, control.mBounds, editable);
    // Stored before any row is added, because RuntimeComboBoxAddRow finds the pane through this
    // field and would do nothing without it.
    combo->pane = pane;
    control.mPane = pane;
    MoveIntoInitialParent(&control);
    if (combo->initialValue) {
        SimpleVector<string> rows;
        SplitTextLines(string(combo->initialValue), rows);
        for (unsigned long i = 0; i < rows.count; ++i) RuntimeComboBoxAddRow(object, rows.items[i].GetStringStorage());
        // InitialValue is used up by the first pane. Clearing the field keeps the destructor from
        // releasing the same storage again.
        stringStorage::RemoveReference(combo->initialValue);
        combo->initialValue = nullptr;
    }
    // The recorded index can only be applied once the rows are there; -1 means that no row was
    // asked for. The second argument is false here, where the ListIndex setter passes true.
    if (combo->listIndex != -1) pane->SetSelection(combo->listIndex, false);
    pane->mDataControlName = string(combo->dataSource);
    pane->mBoundDataControl = nullptr;
    // Comes last, when the rows, the selection and the data control's name are all in place.
    pane->InitializeBinding();
}

bool IsRowTagPartOf(RuntimeObject* part, RuntimeObject* control)
{
    // The receiver list may hold objects of other classes, so the class is tested before the cast.
    // The last comparison leaves out a part that belongs to another popup but was added to this
    // one's list.
    return part && RuntimeObjectIsa(part, LookupObjectDefinition(PopupRowTagClass())) &&
           reinterpret_cast<PopupRowTagObject*>(part)->control == control;
}

}  // namespace

extern "C" {

// A subclass's own CreatePane is hidden by its superclass's: the one
// PopupMenu's makes for a ComboBox is ComboBox's.
void PopupMenuCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    // A ComboBox passes as a PopupMenu too, since that is its superclass, so this test has to come
    // before the plain popup is made.
    if (RuntimeObjectIsa(object, LookupObjectDefinition(ComboBoxClass()))) {
        ComboBoxCreatePane(object);
        return;
    }
    MakePane(object, false);
}

// ComboBoxClass registers no CreatePane, so in these tables the way here leads through
// PopupMenuCreatePane.
void ComboBoxCreatePane(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (object) MakePane(object, true);
}

// Both classes name this function as their destructor. Released fields are set to null, so running
// it again on the same object finds nothing left to release.
void popupMenuDestructor(RuntimeObject* object)
{
    ComboBoxControl* combo = AsCombo(object);
    // A pane that outlives its control fires nothing.
    if (combo->pane) {
        combo->pane->mControl = nullptr;
        combo->pane->mBoundDataControl = nullptr;
        combo->pane = nullptr;
    }
    // The row-tag parts read this control, which they do not hold: those
    // that outlive it read nothing.
    for (NotifierHandler::Entry* e = combo->dataReceivers.head; e; e = e->next) {
        // Has to happen before dataReceivers is cleared below, as the list is the only way from
        // the popup to its parts.
        if (IsRowTagPartOf(e->receiver, object)) reinterpret_cast<PopupRowTagObject*>(e->receiver)->control = nullptr;
    }
    stringStorage::RemoveReference(combo->font.textFont);
    combo->font.textFont = nullptr;
    stringStorage::RemoveReference(combo->initialValue);
    combo->initialValue = nullptr;
    combo->dataReceivers.Clear();
    RuntimeUnlockObject(combo->listProvider);
    combo->listProvider = nullptr;
    stringStorage::RemoveReference(combo->dataSource);
    combo->dataSource = nullptr;
    stringStorage::RemoveReference(combo->dataField);
    combo->dataField = nullptr;
}

stringStorage* RuntimeComboBoxTextFontGetter(RuntimeObject* object, int32_t)
{
    // Turns the integer from GetFontPart back into the storage pointer it was made from.
    return object ? (stringStorage*)(intptr_t)GetFontPart(object, kTextFont) : nullptr;
}

void RuntimeComboBoxTextFontSetter(RuntimeObject* object, int32_t, stringStorage* value)
{
    SetFontPart(object, kTextFont, (int32_t)(intptr_t)value);
}

int32_t RuntimeComboBoxTextSizeGetter(RuntimeObject* object, int32_t)
{
    return object ? GetFontPart(object, kTextSize) : 0;
}

void RuntimeComboBoxTextSizeSetter(RuntimeObject* object, int32_t, int32_t value)
{
    SetFontPart(object, kTextSize, value);
}

int32_t RuntimeComboBoxBoldGetter(RuntimeObject* object, int32_t)
{
    return object ? GetFontPart(object, kBold) : 0;
}

void RuntimeComboBoxBoldSetter(RuntimeObject* object, int32_t, int32_t value)
{
    SetFontPart(object, kBold, value);
}

int32_t RuntimeComboBoxItalicGetter(RuntimeObject* object, int32_t)
{
    return object ? GetFontPart(object, kItalic) : 0;
}

void RuntimeComboBoxItalicSetter(RuntimeObject* object, int32_t, int32_t value)
{
    SetFontPart(object, kItalic, value);
}

int32_t RuntimeComboBoxUnderlineGetter(RuntimeObject* object, int32_t)
{
    return object ? GetFontPart(object, kUnderline) : 0;
}

void RuntimeComboBoxUnderlineSetter(RuntimeObject* object, int32_t, int32_t value)
{
    SetFontPart(object, kUnderline, value);
}

int32_t RuntimeComboBoxCountGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    ComboBox* pane = ComboOf(object);
    // Without a pane the count is 0, even if InitialValue already holds lines: they become rows in
    // MakePane.
    return pane ? (int32_t)pane->GetCount() : 0;
}

int32_t RuntimeComboBoxSelectionGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    ComboBox* pane = ComboOf(object);
    return pane ? (int32_t)pane->Selection() : -1;
}

void RuntimeComboBoxSelectionSetter(RuntimeObject* object, int32_t, int32_t index)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    // Without a pane the index waits in listIndex until MakePane applies it: a stored 2 picks the
    // third row. The index is not checked against the rows here, so no exception is raised by this
    // function.
    if (ComboBox* pane = ComboOf(object))
        pane->SetSelection(index, true);
    else
        AsCombo(object)->listIndex = index;
}

stringStorage* RuntimeComboBoxTextGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    ComboBox* pane = ComboOf(object);
    return pane ? pane->GetText().ExtractStringStorage() : nullptr;
}

// Named in ComboBoxClass's table but not in PopupMenuClass's, where Text has no setter. Text given
// while there is no pane is dropped.
void RuntimeComboBoxTextSetter(RuntimeObject* object, int32_t, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    if (ComboBox* pane = ComboOf(object)) pane->SetText(string(text));
}

// The table entry for DataSource carries offset 0, so this getter supplies the field's offset
// itself. DataField instead has its offset in the table and uses stringGetter directly.
stringStorage* PopupDataSourceGetter(RuntimeObject* object, int32_t)
{
    return stringGetter(object, offsetof(ComboBoxControl, dataSource));
}

void PopupDataSourceSetter(RuntimeObject* object, int32_t, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    // The pane goes along and may be null. A name set that early reaches the pane later, when
    // MakePane copies dataSource into it.
    DataAwareClass::SetDataSource(object, offsetof(ComboBoxControl, dataSource), name, ComboOf(object));
}

void PopupDataFieldSetter(RuntimeObject* object, int32_t, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    DataAwareClass::SetDataField(object, offsetof(ComboBoxControl, dataField), name, ComboOf(object));
}

void RuntimeComboBoxEmpty(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (ComboBox* pane = ComboOf(object)) pane->ResetContent();
}

void RuntimeComboBoxAddRow(RuntimeObject* object, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    // The row starts without a tag (null item data). The lines of InitialValue and the rows of
    // BindList are added through here as well.
    if (ComboBox* pane = ComboOf(object)) pane->AddItem(string(text), nullptr);
}

void RuntimeComboBoxAddSeparator(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (ComboBox* pane = ComboOf(object)) pane->AddSeparator();
}

void RuntimeComboBoxRemoveRow(RuntimeObject* object, int32_t index)
{
    QZ_ENTRY_FRAME();
    ComboBox* pane = ComboOf(object);
    // The pane is tested first, so without one even a bad index raises nothing. RowInRange then
    // keeps RemoveItem from seeing an index outside the rows.
    if (pane && RowInRange(pane, index)) pane->RemoveItem(index);
}

stringStorage* RuntimeComboBoxGetRow(RuntimeObject* object, int32_t index)
{
    QZ_ENTRY_FRAME();
    ComboBox* pane = ComboOf(object);
    if (!pane || !RowInRange(pane, index)) return nullptr;
    return pane->GetPopupItem(index).ExtractStringStorage();
}

void RuntimeComboBoxInsertRow(RuntimeObject* object, int32_t row, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    // Unlike RemoveRow and List, this does not go through RowInRange; the row number reaches the
    // pane as given.
    if (ComboBox* pane = ComboOf(object)) pane->InsertItem(row, string(text), nullptr);
}

stringStorage* RuntimeComboBoxGetString(RuntimeObject* object)
{
    // The string provider's value is the Text property. The 0 fills the accessor's second
    // parameter, which the getter ignores.
    return RuntimeComboBoxTextGetter(object, 0);
}

void popupAddDNR(RuntimeObject* object, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    // Outside receivers and the popup's own row-tag parts share this list, which is why the
    // destructor has to tell them apart.
    if (object) AsCombo(object)->dataReceivers.AddHandler(receiver);
}

void popupRemoveDNR(RuntimeObject* object, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    if (object) AsCombo(object)->dataReceivers.RemoveHandler(receiver);
}

int32_t popupDataAvailable(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    ComboBox* pane = ComboOf(object);
    // Data is available while a row is chosen: row 0 counts, -1 does not, and neither does a popup
    // without a pane.
    return pane && pane->Selection() >= 0 ? 1 : 0;
}

void popupBindList(RuntimeObject* object, RuntimeObject* provider)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    ComboBoxControl* combo = AsCombo(object);
    // The new provider is locked before the old one is unlocked. Binding the same provider again
    // would otherwise drop what may be its last reference before it is taken anew.
    RuntimeLockObject(provider);
    RuntimeUnlockObject(combo->listProvider);
    combo->listProvider = provider;
    ComboBox* pane = combo->pane;
    // Binding null ends here: the old provider has been let go and the rows stay as they are.
    if (!pane || !provider) return;
    pane->ResetContent();
    void* getCount = InterfaceMethod(provider, ListDataProviderClass(), "GetCount");
    void* getRow = InterfaceMethod(provider, ListDataProviderClass(), "GetRow");
    // The old rows are already gone, so a provider that lacks either method leaves the popup
    // empty.
    if (!getCount || !getRow) return;
    // The provider's calls run compiled code, which may drop the control.
    RuntimeLockObject(object);
    const int32_t count = CallEventHandler<int32_t>(getCount, provider);
    // Provider rows are numbered from 1, popup rows from 0. The test reads combo->pane afresh
    // because a provider call may have cost the control its pane, and the local `pane` would then
    // be stale.
    for (int32_t i = 1; i <= count && combo->pane; ++i) {
        RuntimeObject* row = CallEventHandler<RuntimeObject*>(getRow, provider, i);
        // A missing row leaves no gap: if the second of three is null, the third becomes popup row
        // 1.
        if (!row) continue;
        void* fieldCount = InterfaceMethod(row, TupleInterfaceClass(), "FieldCount");
        void* getString = InterfaceMethod(row, TupleInterfaceClass(), "getIndString");
        // A row that cannot tell its field count is taken to have one field, so it gives a text
        // and no tag.
        const int32_t fields = fieldCount ? CallEventHandler<int32_t>(fieldCount, row) : 1;
        if (getString && fields >= 1 && combo->pane) {
            // The count before the append is the index the new row will get: with 2 rows in place
            // it is 2. The loop counter would not do, since rows may have been skipped.
            const long n = combo->pane->GetCount();
            stringStorage* first = CallEventHandler<stringStorage*>(getString, row, (int32_t)1);
            // The getString call may have removed the pane, which is no problem here because
            // RuntimeComboBoxAddRow looks it up again and does nothing without it.
            RuntimeComboBoxAddRow(object, first);
            stringStorage::RemoveReference(first);
            // The second field becomes the row's tag, wrapped as a variant; further fields are not
            // read.
            if (fields > 1 && combo->pane) {
                stringStorage* second = CallEventHandler<stringStorage*>(getString, row, (int32_t)2);
                RuntimeObject* tag = stringToVariant(second);
                setPopupRowTag(object, (int32_t)n, tag);
                // Drops this function's own reference; the pane keeps one for the tag it stored.
                RuntimeUnlockObject(tag);
                stringStorage::RemoveReference(second);
            }
        }
        RuntimeUnlockObject(row);
    }
    // Must stay the last step: this may release the control for good, and `combo` points into it.
    RuntimeUnlockObject(object);
}

RuntimeObject* getPopupRowTag(RuntimeObject* object, int32_t index)
{
    QZ_ENTRY_FRAME();
    ComboBox* pane = ComboOf(object);
    if (!pane || !RowInRange(pane, index)) return nullptr;
    RuntimeObject* tag = static_cast<RuntimeObject*>(pane->GetItemData(index));
    // The caller receives a reference of its own. RuntimeComboBoxGetRowTag, in contrast, returns
    // the pane's pointer without locking it.
    RuntimeLockObject(tag);
    return tag;
}

// The assigning half of RowTag. A bad index raises, unlike in RuntimeComboBoxSetRowTag, which
// leaves the index to the pane.
void setPopupRowTag(RuntimeObject* object, int32_t index, RuntimeObject* tag)
{
    QZ_ENTRY_FRAME();
    ComboBox* pane = ComboOf(object);
    if (pane && RowInRange(pane, index)) pane->SetItemData(index, tag);
}

RuntimeObject* popupGetBoundPart(RuntimeObject* object, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    // "RowTagProvider" is the one part a popup offers; another name gets null and raises nothing.
    if (!object || string(name) != string("RowTagProvider")) return nullptr;
    RuntimeObject* part = CreateInstance(PopupRowTagClass());
    if (!part) return nullptr;
    // The link back to the popup is not locked, so a part does not keep its popup alive. The
    // popup's destructor clears it in turn.
    reinterpret_cast<PopupRowTagObject*>(part)->control = object;
    // As a receiver of the popup the part gets its change notices, and popupRowTagDataChanged
    // passes them on to the part's own receivers.
    AsCombo(object)->dataReceivers.AddHandler(part);
    return part;
}

// Row text and row data for the runtime's own callers; a row that is not
// there changes nothing and reads nil.
void RuntimeComboBoxSetRow(RuntimeObject* object, int32_t index, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    ComboBox* pane = ComboOf(object);
    if (pane && index >= 0 && index < pane->GetCount()) pane->ChangeItem(index, string(text));
}

RuntimeObject* RuntimeComboBoxGetRowTag(RuntimeObject* object, int32_t index)
{
    QZ_ENTRY_FRAME();
    ComboBox* pane = ComboOf(object);
    return pane ? static_cast<RuntimeObject*>(pane->GetItemData(index)) : nullptr;
}

void RuntimeComboBoxSetRowTag(RuntimeObject* object, int32_t index, RuntimeObject* tag)
{
    QZ_ENTRY_FRAME();
    // The pane holds what it stores, so that removing the row lets it go
    // once.
    if (ComboBox* pane = ComboOf(object)) pane->SetItemData(index, tag);
}

// ---------------------------------------------------------------------------
// The row-tag part

stringStorage* popupRowTagGetString(RuntimeObject* part)
{
    QZ_ENTRY_FRAME();
    RuntimeObject* control = part ? reinterpret_cast<PopupRowTagObject*>(part)->control : nullptr;
    // A part whose popup is gone has a null control, which ComboOf turns into a null pane, so it
    // answers null. No chosen row and a row without a tag give the same answer.
    ComboBox* pane = ComboOf(control);
    if (!pane) return nullptr;
    const long row = pane->Selection();
    if (row < 0) return nullptr;
    RuntimeObject* tag = static_cast<RuntimeObject*>(pane->GetItemData(row));
    return tag ? variantToString(tag) : nullptr;
}

void popupRowTagAddDNR(RuntimeObject* part, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    // This is the part's own list, apart from the popup's: receivers added here hear of changes
    // through the part.
    if (part) reinterpret_cast<PopupRowTagObject*>(part)->dataReceivers.AddHandler(receiver);
}

void popupRowTagRemoveDNR(RuntimeObject* part, RuntimeObject* receiver)
{
    QZ_ENTRY_FRAME();
    if (part) reinterpret_cast<PopupRowTagObject*>(part)->dataReceivers.RemoveHandler(receiver);
}

int32_t popupRowTagDataAvailable(RuntimeObject* part)
{
    QZ_ENTRY_FRAME();
    // Asks whether a row is chosen, not whether it has a tag, so this may be 1 while getString
    // answers null. A cleared control gives 0.
    return part ? popupDataAvailable(reinterpret_cast<PopupRowTagObject*>(part)->control) : 0;
}

void popupRowTagDataChanged(RuntimeObject* part)
{
    QZ_ENTRY_FRAME();
    // The second link of the chain: the popup notifies the part, and the part notifies whoever is
    // bound to the tag.
    if (part) reinterpret_cast<PopupRowTagObject*>(part)->dataReceivers.DataChanged();
}

void popupRowTagDestructor(RuntimeObject* part)
{
    // Just the receivers are let go. The popup is not released, as the part never locked it.
    reinterpret_cast<PopupRowTagObject*>(part)->dataReceivers.Clear();
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class descriptions.

ObjectDefinition* PopupMenuClass()
{
    static ObjectDefinition definition;
    // A class name that is not empty marks the definition as built, so later calls return the same
    // one. The tables are static because the definition goes on using them.
    if (!definition.className.IsEmpty()) return &definition;
    // An entry's offset is passed to its accessors: stringGetter and stringSetter need it to find
    // the field, while the popup's own accessors ignore it. ListCount and Text have no setter.
    static ObjectInstanceTemplate properties[11] = {
        {0, "TextFont", &stringType, QZ_ACCESSOR(RuntimeComboBoxTextFontGetter),
         QZ_ACCESSOR(RuntimeComboBoxTextFontSetter), 0, 0},
        {0, "TextSize", &integerType, QZ_ACCESSOR(RuntimeComboBoxTextSizeGetter),
         QZ_ACCESSOR(RuntimeComboBoxTextSizeSetter), 0, 0},
        {0, "Bold", &booleanType, QZ_ACCESSOR(RuntimeComboBoxBoldGetter), QZ_ACCESSOR(RuntimeComboBoxBoldSetter), 0,
         0},
        {0, "Italic", &booleanType, QZ_ACCESSOR(RuntimeComboBoxItalicGetter),
         QZ_ACCESSOR(RuntimeComboBoxItalicSetter), 0, 0},
        {0, "Underline", &booleanType, QZ_ACCESSOR(RuntimeComboBoxUnderlineGetter),
         QZ_ACCESSOR(RuntimeComboBoxUnderlineSetter), 0, 0},
        {0, "ListCount", &integerType, QZ_ACCESSOR(RuntimeComboBoxCountGetter), nullptr, nullptr, 0, 0},
        {0, "ListIndex", &integerType, QZ_ACCESSOR(RuntimeComboBoxSelectionGetter),
         QZ_ACCESSOR(RuntimeComboBoxSelectionSetter), 0, 0},
        {0, "Text", &stringType, QZ_ACCESSOR(RuntimeComboBoxTextGetter), nullptr, nullptr, 0, 0},
        {0x80, "InitialValue", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter),
         offsetof(ComboBoxControl, initialValue), 0},
        {0, "DataSource", &stringType, QZ_ACCESSOR(PopupDataSourceGetter), QZ_ACCESSOR(PopupDataSourceSetter), 0, 0},
        {0, "DataField", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(PopupDataFieldSetter),
         offsetof(ComboBoxControl, dataField), 0},
    };
    static ObjectParameterTemplate textParameters[1] = {{"Text", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate indexParameters[1] = {{"Index", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate insertParameters[2] = {
        {"row", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"str", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate receiverParameters[1] = {{"receiver", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    receiverParameters[0].parameterType = DataNotificationReceiverClass();
    static ObjectParameterTemplate providerParameters[1] = {{"data", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    providerParameters[0].parameterType = ListDataProviderClass();
    static ObjectParameterTemplate partParameters[1] = {{"v", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    // The size has to agree with the count given to FillMethods below; a new method means raising
    // both.
    static PropertyMethod methods[13];
    SetUpMethod(methods[0], "DeleteAllRows", nullptr, 0, nullptr, QZ_ACCESSOR(RuntimeComboBoxEmpty));
    SetUpMethod(methods[1], "AddRow", textParameters, 1, nullptr, QZ_ACCESSOR(RuntimeComboBoxAddRow));
    SetUpMethod(methods[2], "AddSeparator", nullptr, 0, nullptr, QZ_ACCESSOR(RuntimeComboBoxAddSeparator));
    SetUpMethod(methods[3], "RemoveRow", indexParameters, 1, nullptr, QZ_ACCESSOR(RuntimeComboBoxRemoveRow));
    SetUpMethod(methods[4], "List", indexParameters, 1, &stringType, QZ_ACCESSOR(RuntimeComboBoxGetRow));
    SetUpMethod(methods[5], "InsertRow", insertParameters, 2, nullptr, QZ_ACCESSOR(RuntimeComboBoxInsertRow));
    SetUpMethod(methods[6], "getString", nullptr, 0, &stringType, QZ_ACCESSOR(RuntimeComboBoxGetString));
    SetUpMethod(methods[7], "addDataNotificationReceiver", receiverParameters, 1, nullptr, QZ_ACCESSOR(popupAddDNR));
    SetUpMethod(methods[8], "removeDataNotificationReceiver", receiverParameters, 1, nullptr,
                QZ_ACCESSOR(popupRemoveDNR));
    SetUpMethod(methods[9], "dataAvailable", nullptr, 0, &booleanType, QZ_ACCESSOR(popupDataAvailable));
    SetUpMethod(methods[10], "BindList", providerParameters, 1, nullptr, QZ_ACCESSOR(popupBindList));
    SetUpMethod(methods[11], "RowTag", indexParameters, 1, VariantClass(), QZ_ACCESSOR(getPopupRowTag));
    // RowTag can be read and assigned. SetUpMethod gets the reading function, and the assigning
    // one is entered by hand as the second implementation.
    methods[11].implementations[1].function = (void*)setPopupRowTag;
    methods[11].implementations[1].entryName = "setPopupRowTag";
    SetUpMethod(methods[12], "getBoundPart", partParameters, 1, ObjectClass(), QZ_ACCESSOR(popupGetBoundPart));

    definition.super = RectControlClass();
    definition.objectSize = sizeof(ComboBoxControl);
    definition.destructor = popupMenuDestructor;
    SetCreatePane(&definition, PopupMenuCreatePane);
    FillHooks(&definition, PopupMenuHooks, 5);
    definition.SetPropertyListHead(FillInstances(properties, 11));
    definition.methods = FillMethods(methods, 13);
    definition.staticRecords = 1;
    for (ObjectDefinition* implemented : {StringProviderClass(), DataNotifierClass(), DataAvailableProviderClass(),
                                          ListInterfaceClass(), BindingPartInterfaceClass()})
        definition.addInterface(implemented);
    // Set last, since it is what the test at the top takes as the sign of a finished definition.
    definition.className = string("PopupMenu");
    return &definition;
}

// Adds a writable Text and the TextChanged event; rows, fonts and binding come from PopupMenu
// through `super`. No fields are added, so the object size is the same.
ObjectDefinition* ComboBoxClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[1] = {
        {0, "Text", &stringType, QZ_ACCESSOR(RuntimeComboBoxTextGetter), QZ_ACCESSOR(RuntimeComboBoxTextSetter), 0,
         0},
    };
    definition.super = PopupMenuClass();
    definition.objectSize = sizeof(ComboBoxControl);
    definition.destructor = popupMenuDestructor;
    FillHooks(&definition, ComboBoxHooks, 1);
    definition.SetPropertyListHead(FillInstances(properties, 1));
    definition.staticRecords = 1;
    definition.className = string("ComboBox");
    return &definition;
}

// Describes the object that popupGetBoundPart creates. It is a receiver towards the popup, through
// dataChanged, and a notifier and string provider towards whatever is bound to the row tag, so its
// method table serves both sides.
ObjectDefinition* PopupRowTagClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectParameterTemplate receiverParameters[1] = {{"receiver", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    receiverParameters[0].parameterType = DataNotificationReceiverClass();
    static PropertyMethod methods[5];
    SetUpMethod(methods[0], "getString", nullptr, 0, &stringType, QZ_ACCESSOR(popupRowTagGetString));
    SetUpMethod(methods[1], "addDataNotificationReceiver", receiverParameters, 1, nullptr,
                QZ_ACCESSOR(popupRowTagAddDNR));
    SetUpMethod(methods[2], "removeDataNotificationReceiver", receiverParameters, 1, nullptr,
                QZ_ACCESSOR(popupRowTagRemoveDNR));
    SetUpMethod(methods[3], "dataAvailable", nullptr, 0, &booleanType, QZ_ACCESSOR(popupRowTagDataAvailable));
    SetUpMethod(methods[4], "dataChanged", nullptr, 0, nullptr, QZ_ACCESSOR(popupRowTagDataChanged));
    definition.objectSize = sizeof(PopupRowTagObject);
    definition.destructor = popupRowTagDestructor;
    definition.methods = FillMethods(methods, 5);
    definition.staticRecords = 1;
    for (ObjectDefinition* implemented :
         {StringProviderClass(), DataNotifierClass(), DataAvailableProviderClass(), DataNotificationReceiverClass()})
        definition.addInterface(implemented);
    definition.className = string("sys$popupRowTag");
    return &definition;
}
