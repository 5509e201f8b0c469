// Runs arbitrary SELECT text over two small tables: parsing, binding to the
// tables as the statement runner binds, the join, WHERE, grouping,
// aggregates, HAVING, DISTINCT and ORDER BY, then reads every result value.
// A failed internal check is a finding: it aborts, as does a result with
// other columns than the query's outputs, or other rows on a second run.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "Universal/FailedAssertion.h"
#include "Universal/TextEncodings.h"
#include "dbengine/QueryBuilding.h"

namespace {

void AbortOnAlert(short, const char*, long, const char*, const char*)
{
    abort();
}

// a (_rowid, n Integer, s String, d Date, x Double) with four rows and
// b (_rowid, n Integer, t String) with three, made once.
Tables& FuzzTables()
{
    static RowsTable a("a", {{"n", kTypeInteger}, {"s", kTypeString}, {"d", kTypeDate},
                             {"x", kTypeDouble}});
    static RowsTable b("b", {{"n", kTypeInteger}, {"t", kTypeString}});
    static Tables tables;
    if (tables.all.empty()) {
        a.Add(1, {Int(-2147483647L - 1), Text("ab"), TypedText("2004-01-31", kTypeDate), Dbl(0.5)});
        a.Add(2, {Int(0), Text("A"), Null(kTypeDate), Dbl(-1e300)});
        a.Add(5, {Int(-1), Text("NULL"), TypedText("1999-12-31", kTypeDate), Dbl(0)});
        a.Add(9, {Int(2147483647), Text("\xC3\xA9", kEncodingUTF8), TypedText("x", kTypeDate),
                  Null(kTypeDouble)});
        b.Add(3, {Int(7), Text("c")});
        b.Add(4, {Int(0), Text("bc")});
        b.Add(6, {Null(kTypeInteger), Text("")});
        tables.all = {&a, &b};
    }
    return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gFailedAssertionSeam = AbortOnAlert;
    std::string text(reinterpret_cast<const char*>(data), size);
    TovikQuery* query = BuildQuery(FuzzTables(), text.c_str());
    // More than three FROM tables would only multiply the same rows.
    if (!query || query->tables.count > 3) {
        delete query;
        return 0;
    }
    TovikTempTable* result = query->RunQuery();
    // One column per output (but the sort keys no result column holds);
    // the same query on the same tables gives the same rows again (the
    // clock's functions may give another time).
    if (query->hiddenOutputs > query->outputs.count ||
        result->QtyColumns() != (long)(query->outputs.count - query->hiddenOutputs))
        abort();
    const bool clock = strcasestr(text.c_str(), "current") != nullptr;
    TovikTempTable* again = query->RunQuery();
    if (again->QtyRows() != result->QtyRows()) abort();
    for (long r = 0; r < result->QtyRows(); ++r) {
        for (long c = 0; c < result->QtyColumns(); ++c) {
            TovikValue value, repeated;
            result->GetValue((unsigned long)r, c, value);
            again->GetValue((unsigned long)r, c, repeated);
            if (value.IsNull() != repeated.IsNull() || value.GetType() != repeated.GetType()) abort();
            if (!clock && value.GetSaveString().CompareWithCase(repeated.GetSaveString()) != 0) abort();
        }
    }
    delete again;
    delete result;
    delete query;
    return 0;
}
