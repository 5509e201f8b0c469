// The date unit test of the built-in test list: the fixed points of the
// calendar and the 1904 origin of the total seconds.
#include "Universal/DateImp/DateCalendar.h"
#include "Universal/DateImp/DateImpUnix.h"
#include "Universal/UnitTest.h"

namespace {

class DateUnitTest : public UnitTest {
public:
    DateUnitTest() { RegisterTestCase(this); }

    void Run() override
    {
        tm date = {};
        LoadDateStruct(&date, 1904, 1, 1);
        if (DateToDayNumber(&date) != 695058) _Error("1904-01-01 is not day 695058", __FILE__, __LINE__);
        if (DayOfWeek(&date) != 5) _Error("1904-01-01 is not a Friday", __FILE__, __LINE__);
        LoadDateStruct(&date, 1582, 10, 15);
        if (DateToDayNumber(&date) != 577738) _Error("the Gregorian calendar starts late", __FILE__, __LINE__);
        DateImpUnix moment;
        moment.SetTotalSeconds(86400);
        if (moment.GetLongField(DateImp::kDay) != 2) _Error("a day after the origin is not 2 January", __FILE__,
                                                             __LINE__);
    }
};

DateUnitTest sDateUnitTest;

}  // namespace

void ForceLinkOfDateUnitTest() {}
