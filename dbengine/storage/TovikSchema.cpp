#include "dbengine/storage/TovikSchema.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikTableFiles.h"
#include "dbengine/storage/TovikValue.h"

const char kSchemaTableName[] = "_schema";

namespace {

struct SchemaColumn {
    const char* name;
    TovikDataType type;
};

const SchemaColumn kSchemaColumns[] = {
    {"TableName", kTypeString}, {"ColumnID", kTypeInteger}, {"ColumnName", kTypeString},
    {"TypeCode", kTypeInteger}, {"Length", kTypeInteger},   {"NotNull", kTypeInteger},
    {"DefaultValue", kTypeString},
};
const unsigned long kSchemaColumnCount = sizeof kSchemaColumns / sizeof kSchemaColumns[0];

// A column's default from its schema text: never NULL.
TovikValue DefaultFromText(const string& text, long typeCode)
{
    TovikValue source;
    source.SetText(text, kTypeString);
    TovikValue value;
    switch (typeCode) {
    case kTypeInteger:
        value.SetInteger(source.GetInteger());
        break;
    case kTypeBoolean:
        value.SetBoolean(source.GetInteger() != 0);
        break;
    case kTypeDouble:
        value.SetDouble(source.GetDouble());
        break;
    case kTypeDate:
    case kTypeTime:
    case kTypeTimestamp:
    case kTypeBinary:
        value.SetText(text, (TovikDataType)typeCode);
        break;
    default:
        value = source;
        break;
    }
    return value;
}

// The type codes a column of a table can have.
bool IsColumnType(long typeCode)
{
    switch (typeCode) {
    case kTypeInteger:
    case kTypeString:
    case kTypeDouble:
    case kTypeDate:
    case kTypeTime:
    case kTypeTimestamp:
    case kTypeBoolean:
    case kTypeBinary:
        return true;
    default:
        return false;
    }
}

// A table's name as a schema row holds it; false when the row has none or
// (checked with `wholeRecord`, as it costs a reading of the record) its
// record cannot be read, so that the row may be any table's.
bool RowTableName(const TovikSchema& schema, unsigned long rowID, bool wholeRecord, string* name)
{
    TovikValue value;
    if ((wholeRecord && !schema.RowRecordReads(rowID)) ||
        !schema.GetValue(rowID, TovikSchema::kTableNameColumn, value) || value.IsNull())
        return false;
    *name = value.GetString();
    return !name->IsEmpty();
}

// What a statement that uses a table the damaged schema describes reports:
// "Error: Damaged files of table _schema, which describes tables A, B and
// C." (no tables named where none is known yet).
string SchemaDamageText(const SimpleVector<string>& tables)
{
    string text = string("Error: Damaged files of table ") + string(kSchemaTableName);
    for (unsigned long i = 0; i < tables.count; ++i) {
        if (i == 0)
            text += string(tables.count == 1 ? ", which describes table " : ", which describes tables ");
        else
            text += string(i + 1 == tables.count ? " and " : ", ");
        text += tables.items[i];
    }
    return text + string(".");
}

// True when the container holds no file of the schema: a new database,
// whose schema files are made.
bool HoldsNoSchema(TovikFileAccess* files)
{
    return files && !files->ContainsFile(string(kSchemaTableName) + string(kRecordSuffix)) &&
           !files->ContainsFile(string(kSchemaTableName) + string(kMapSuffix));
}

// True when the container holds nothing but the schema's files: a schema
// without rows there is a database whose making stopped before its first
// commit, made again. Elsewhere it lost its rows.
bool HoldsOnlySchemaFiles(TovikFileAccess* files)
{
    SimpleVector<string> names;
    if (files)
        files->FindFiles(string(), names);
    for (unsigned long i = 0; i < names.count; ++i) {
        const string& name = names.items[i];
        if (name.Compare(string(kSchemaTableName) + string(kRecordSuffix)) != 0 &&
            name.Compare(string(kSchemaTableName) + string(kMapSuffix)) != 0)
            return false;
    }
    return files != nullptr;
}

}  // namespace

TovikSchema::TovikSchema(TovikFileAccess* fileAccess) : TovikSchema(fileAccess, HoldsNoSchema(fileAccess)) {}

TovikSchema::TovikSchema(TovikFileAccess* fileAccess, bool newDatabase)
    : TovikTrans(fileAccess, string(kSchemaTableName), false, newDatabase)
{
    if (!HasStorage())
        return;
    for (unsigned long i = 0; i < kSchemaColumnCount; ++i) {
        TovikColumnInfo* column = new TovikColumnInfo;
        column->name = string(kSchemaColumns[i].name);
        column->defaultValue.SetNull(kSchemaColumns[i].type);
        column->columnID = (uint32_t)(i + 1);
        columns.push_back(column);
    }
    if (LastColumnIDUsed() < kSchemaColumnCount)
        SetLastColumnIDUsed(kSchemaColumnCount);
    RepairIndexes();
    if (QtyRows() == 0 && (newDatabase || HoldsOnlySchemaFiles(fileAccess)))
        PopulateInitialSchema();
}

TovikSchema::~TovikSchema() {}

void TovikSchema::PopulateInitialSchema()
{
    for (unsigned long i = 0; i < kSchemaColumnCount; ++i)
        AddSchemaRow(string(kSchemaTableName), i + 1, string(kSchemaColumns[i].name), kSchemaColumns[i].type, 0, true,
                     string());
}

long TovikSchema::AddSchemaRow(const string& tableName,
                               unsigned long columnID,
                               const string& columnName,
                               long typeCode,
                               long length,
                               bool notNull,
                               const string& defaultText)
{
    TovikValue values[kSchemaColumnCount];
    values[0].SetText(tableName, kTypeString);
    values[1].SetInteger((long)columnID);
    values[2].SetText(columnName, kTypeString);
    values[3].SetInteger(typeCode);
    values[4].SetInteger(length);
    values[5].SetInteger(notNull ? 1 : 0);
    values[6].SetText(defaultText, kTypeString);
    TovikRow row;
    for (unsigned long i = 0; i < kSchemaColumnCount; ++i)
        row.push_back(new TovikValueWithID(values[i], i + 1));
    return AddRow(row, true);
}

bool TovikSchema::RowsShowDamage() const
{
    SimpleVector<unsigned long> rowIDs;
    GetRowIDs(rowIDs);
    // A row the listing could not see may be any table's.
    if (RowsMayBeMissing())
        return true;
    std::unordered_set<unsigned long> listed;
    // Each table's column IDs, by its name with its letters folded (names
    // compare without regard to case).
    std::unordered_map<std::string, std::unordered_set<unsigned long>> columnIDs;
    for (unsigned long i = 0; i < rowIDs.count; ++i) {
        const unsigned long rowID = rowIDs.items[i];
        string tableName;
        // Of two records that give one row ID only one is ever read.
        if (!listed.insert(rowID).second || !RowTableName(*this, rowID, true, &tableName))
            return true;
        TovikValue columnID, columnName, typeCode, length, notNull, defaultText;
        const bool whole = GetValue(rowID, kColumnIDColumn, columnID) && !columnID.IsNull() &&
                           GetValue(rowID, kColumnNameColumn, columnName) && !columnName.IsNull() &&
                           GetValue(rowID, kTypeCodeColumn, typeCode) && !typeCode.IsNull() &&
                           GetValue(rowID, kLengthColumn, length) && !length.IsNull() &&
                           GetValue(rowID, kNotNullColumn, notNull) && !notNull.IsNull() &&
                           GetValue(rowID, kDefaultValueColumn, defaultText) && !defaultText.IsNull();
        if (!whole || columnID.GetInteger() < 1 || columnName.GetString().IsEmpty() ||
            !IsColumnType(typeCode.GetInteger()) || (notNull.GetInteger() != 0 && notNull.GetInteger() != 1))
            return true;
        std::string folded(tableName.CString(), (size_t)tableName.Length());
        for (char& c : folded)
            if (c >= 'a' && c <= 'z')
                c = (char)(c - 'a' + 'A');
        if (!columnIDs[folded].insert((unsigned long)columnID.GetInteger()).second)
            return true;
    }
    return false;
}

void TovikSchema::MarkRowsDamaged()
{
    MarkDescriptionDamaged(SchemaDamageText(mDamagedTables));
}

TovikTrans* TovikSchema::LoadTable(const string& name, bool newTable)
{
    std::unique_ptr<TovikTrans> table(new TovikTrans(FileAccess(), name, newTable));
    SimpleVector<unsigned long> rowIDs;
    GetRowIDs(rowIDs);
    for (unsigned long i = 0; i < rowIDs.count; ++i) {
        const unsigned long rowID = rowIDs.items[i];
        string tableName;
        // (Damage the rows show was judged by LoadAllTables: a row whose
        // record cannot be read then names no table.)
        if (!RowTableName(*this, rowID, DescriptionDamaged(), &tableName) || tableName.Compare(name) != 0)
            continue;
        TovikValue columnID, columnName, typeCode, defaultText;
        GetValue(rowID, kColumnIDColumn, columnID);
        GetValue(rowID, kColumnNameColumn, columnName);
        GetValue(rowID, kTypeCodeColumn, typeCode);
        GetValue(rowID, kDefaultValueColumn, defaultText);
        TovikColumnInfo* column = new TovikColumnInfo;
        column->columnID = (uint32_t)columnID.GetInteger();
        column->name = columnName.GetString();
        column->defaultValue = DefaultFromText(defaultText.GetString(), typeCode.GetInteger());
        table->columns.push_back(column);
        if (column->columnID > table->LastColumnIDUsed())
            table->SetLastColumnIDUsed(column->columnID);
    }
    if (table->columns.count == 0)
        return nullptr;
    // Before the indexes are repaired: nothing is written from columns a
    // damaged schema may describe wrongly.
    if (DescriptionDamaged()) {
        SimpleVector<string> described;
        described.push_back(table->Name());
        table->MarkDescriptionDamaged(SchemaDamageText(described));
        bool named = false;
        for (unsigned long i = 0; i < mDamagedTables.count && !named; ++i)
            named = mDamagedTables.items[i].Compare(table->Name()) == 0;
        if (!named)
            mDamagedTables.push_back(table->Name());
        MarkRowsDamaged();
    }
    table->RepairIndexes();
    return table.release();
}

void TovikSchema::ReloadTable(TovikTrans** place)
{
    TovikTrans* old = *place;
    const string name = old->Name();
    const unsigned long lastRowID = old->LastRowIDUsed();
    const unsigned long lastColumnID = old->LastColumnIDUsed();
    const bool newTable = old->IsNewTable();
    delete old;
    TovikTrans* table = LoadTable(name, newTable);
    *place = table;
    if (!table)
        return;
    if (table->LastRowIDUsed() < lastRowID)
        table->SetLastRowIDUsed(lastRowID);
    if (table->LastColumnIDUsed() < lastColumnID)
        table->SetLastColumnIDUsed(lastColumnID);
}

void TovikSchema::LoadAllTables(SimpleVector<TovikTable*>& tables)
{
    mDamagedTables.resize(0);
    MarkDescriptionDamaged(string());
    if (RowsShowDamage())
        MarkRowsDamaged();
    SimpleVector<string> seen;
    seen.push_back(string(kSchemaTableName));
    SimpleVector<unsigned long> rowIDs;
    GetRowIDs(rowIDs);
    for (unsigned long i = 0; i < rowIDs.count; ++i) {
        string name;
        if (!RowTableName(*this, rowIDs.items[i], DescriptionDamaged(), &name))
            continue;
        bool known = false;
        for (unsigned long k = 0; k < seen.count && !known; ++k)
            known = seen.items[k].Compare(name) == 0;
        if (known)
            continue;
        seen.push_back(name);
        if (TovikTrans* table = LoadTable(name))
            tables.push_back(table);
    }
}
