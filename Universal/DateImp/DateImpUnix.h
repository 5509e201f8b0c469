// DateImp on a `tm` record (full year in tm_year, month 0-11).
#pragma once

#include <time.h>

#include "Universal/DateImp/DateImp.h"

class DateImpUnix final : public DateImp {
public:
    DateImpUnix();

    void Update() override;
    void AutoInit() override;
    void SetLongField(DateField field, long value) override;
    long GetLongField(DateField field) override;
    string GetDateString(DateFormat format) override;
    double GetTotalSeconds() override;
    void SetTotalSeconds(double seconds) override;
    bool ParseDate(const string& text) override;

    bool initialised;  // the fields hold a date
    bool dirty;        // a field was set; month and day still to normalise
    tm fields;
};
