#include "dbengine/storage/TovikSchema.h"

#include <memory>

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

}  // namespace

TovikSchema::TovikSchema(TovikFileAccess* fileAccess) : TovikTrans(fileAccess, string(kSchemaTableName))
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
    if (QtyRows() == 0)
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

TovikTrans* TovikSchema::LoadTable(const string& name, bool newTable)
{
    std::unique_ptr<TovikTrans> table(new TovikTrans(FileAccess(), name, newTable));
    SimpleVector<unsigned long> rowIDs;
    GetRowIDs(rowIDs);
    for (unsigned long i = 0; i < rowIDs.count; ++i) {
        const unsigned long rowID = rowIDs.items[i];
        TovikValue tableName, columnID, columnName, typeCode, defaultText;
        if (!GetValue(rowID, kTableNameColumn, tableName) || tableName.GetString().Compare(name) != 0)
            continue;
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
    SimpleVector<string> seen;
    seen.push_back(string(kSchemaTableName));
    SimpleVector<unsigned long> rowIDs;
    GetRowIDs(rowIDs);
    for (unsigned long i = 0; i < rowIDs.count; ++i) {
        TovikValue value;
        if (!GetValue(rowIDs.items[i], kTableNameColumn, value))
            continue;
        const string name = value.GetString();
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
