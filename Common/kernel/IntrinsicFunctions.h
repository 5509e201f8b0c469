// The language's global functions (Left, Val, Rnd, MsgBox, ...): one record
// per declaration, registered at start-up in a fixed order. Registering a
// record binds its implementation under its entry name in the dynamic
// entry-point table, which is how compiled code reaches it; the records
// stay available by registration index and by name (the plug-in interface
// hands plug-ins global functions by declaration).
#pragma once

#include "Common/kernel/ObjectDefinition.h"

const long kIntrinsicFunctionCount = 206;

// Use flags of the records: every kind of application, the desktop (GUI)
// runtime only, console functions.
enum : int32_t { kAnyApplication = 4, kDesktopOnly = 0, kConsoleOnly = 0x804 };

// Registers the table's records, on the first call only: the table is
// built, and its entry names bound, on first use.
void CreateIntrinsicFunctions();
// AddIntrinsicFunction on each record, in array order.
void AddIntrinsicFunctions(PropertyMethod* records, long count);
// Appends the record to the registry and binds its entry names.
void AddIntrinsicFunction(PropertyMethod* record);
// The number of registered records (the table is registered first).
long CountIntrinsicFunctions();
// The record at a registration index, 0 <= index < CountIntrinsicFunctions().
PropertyMethod* GetIntrinsicFunction(long index);
// The first record in registration order whose name matches without regard
// to case, or null: an overloaded name finds its first form, and a plain
// form always comes before its Extends form.
PropertyMethod* GetIntrinsicFunction(const string& name);
// The table itself, in registration order (kIntrinsicFunctionCount records).
PropertyMethod* IntrinsicFunctionTable();
// The entry name and function of the table's record `index` (its first
// implementation; the second is empty in every record), known without
// filling the table, whose types name classes that filling builds.
const char* IntrinsicFunctionEntryName(long index);
void* IntrinsicFunctionImplementation(long index);
