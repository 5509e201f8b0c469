// One open database of the engine: its table list and the texts that the
// clock functions return. The clock is refreshed before every statement, so
// CURRENT_DATE and its kin give the statement's start time for every row.
#pragma once

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"
#include "dbengine/storage/TovikTable.h"

class TovikDatabase {
public:
    TovikDatabase() {}
    // Deletes the tables from the last to the first.
    virtual ~TovikDatabase();
    TovikDatabase(const TovikDatabase&) = delete;
    TovikDatabase& operator=(const TovikDatabase&) = delete;

    // Refreshes the clock texts from the current local date and time.
    void UpdateClock();
    // The same from given fields: the date is the unpadded year, "-", the
    // month and "-" the day in two digits; the time hour, minute and second
    // in two digits joined by ":"; the timestamp the date, a blank and the
    // time.
    void SetClock(long year, long month, long day, long hour, long minute, long second);

    const string& CurrentDate() const { return mCurrentDate; }
    const string& CurrentTime() const { return mCurrentTime; }
    const string& CurrentTimestamp() const { return mCurrentTimestamp; }

    // The open tables, owned, in load or creation order.
    SimpleVector<TovikTable*> tables;

private:
    string mCurrentDate;
    string mCurrentTime;
    string mCurrentTimestamp;
};
