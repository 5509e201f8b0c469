/* An application that works with Date objects the way compiled code does:
 * it creates them by class name, sets and reads their fields, texts, total
 * seconds and SQL forms through the accessors' entry points, compares them
 * and parses text with ParseDate. The zone comes from the environment. */
#include "runtime_image.h"

int printf(const char*, ...);

int dateFieldGetter(RuntimeObject*, int);
void dateFieldSetter(RuntimeObject*, int, int);
void* dateStringGetter(RuntimeObject*, int);
double dateTotalSecondsGetter(RuntimeObject*, int);
void dateTotalSecondsSetter(RuntimeObject*, int, double);
void* dateSQLDateTimeGetter(RuntimeObject*, int);
void dateSQLDateTimeSetter(RuntimeObject*, int, void*);
int DateCompare(RuntimeObject*, RuntimeObject*);
int parseDate(void*, RuntimeObject**);
void RuntimeUnlockString(void*);

QZ_STRING(kDate, "Date");
QZ_STRING(kParsed, "03/07/24");
QZ_STRING(kUnreadable, "tomorrow");
QZ_STRING(kSQLText, "2024-10-27 02:30:00");

static void PrintText(const char* label, void* text) {
  printf("%s %s\n", label, QZ_TEXT(text));
  RuntimeUnlockString(text);
}

void ImageMain(void) {
  RuntimeClass* dateClass;
  RuntimeObject* a;
  RuntimeObject* b;
  RuntimeObject* parsed = 0;
  RuntimeInit();

  dateClass = RuntimeLookupClass(QZ_STR(kDate));
  a = RuntimeNewObject(dateClass);
  b = RuntimeNewObject(dateClass);
  /* A time that does not exist in New York: kept as wall-clock time. */
  dateFieldSetter(a, 0, 2024);
  dateFieldSetter(a, 1, 3);
  dateFieldSetter(a, 2, 10);
  dateFieldSetter(a, 3, 2);
  dateFieldSetter(a, 4, 30);
  dateFieldSetter(a, 5, 0);
  PrintText("sql", dateSQLDateTimeGetter(a, 0));
  PrintText("long", dateStringGetter(a, 1));
  PrintText("time", dateStringGetter(a, 4));
  printf("seconds %.0f weekday %d yearday %d week %d\n", dateTotalSecondsGetter(a, 0), dateFieldGetter(a, 6),
         dateFieldGetter(a, 7), dateFieldGetter(a, 8));

  /* A time that happens twice in Berlin, set from SQL text. */
  dateSQLDateTimeSetter(b, 0, QZ_STR(kSQLText));
  printf("later %d earlier %d\n", DateCompare(b, a), DateCompare(a, b));
  printf("difference %.0f\n", dateTotalSecondsGetter(b, 0) - dateTotalSecondsGetter(a, 0));
  dateTotalSecondsSetter(b, 0, -1);
  PrintText("before the origin", dateSQLDateTimeGetter(b, 0));

  printf("parse unreadable %d nil %d\n", parseDate(QZ_STR(kUnreadable), &parsed), parsed == 0);
  printf("parse %d\n", parseDate(QZ_STR(kParsed), &parsed));
  PrintText("parsed", dateSQLDateTimeGetter(parsed, 0));

  RuntimeUnlockObject(parsed);
  RuntimeUnlockObject(b);
  RuntimeUnlockObject(a);
  RuntimeExit();
}
