/* An application that boxes values into Variants and works with them
 * through the entry points compiled code binds by name: the boxing and
 * unboxing rows, VarType, IsNull, IsNumeric, CStr, and the Variant class's
 * operators, equality and hash; then Val, Str and Trim, and the line
 * endings of EndOfLine with ReplaceLineEndings. */
#include "runtime_image.h"

/* Boxes an integer, a double, three texts and a colour, then prints what type tests, conversions
   and operators make of them; a second part does the same for number parsing, trimming and line
   endings. Nothing is checked here: the printed lines are the result. RuntimeInit comes before the
   first boxing and RuntimeExit after the last unlock. */
int printf(const char*, ...);

RuntimeObject* intToVariant(int);
RuntimeObject* doubleToVariant(double);
RuntimeObject* stringToVariant(void*);
RuntimeObject* booleanToVariant(int);
RuntimeObject* colorToVariant(int);
int variantToInt(RuntimeObject*);
double variantToDouble(RuntimeObject*);
int variantToBoolean(RuntimeObject*);
void* variantToString(RuntimeObject*);
int VarType(RuntimeObject*);
int IsNull(RuntimeObject*);
int RuntimeIsNumeric(RuntimeObject*);
int VariantHash(RuntimeObject*);
int VariantEqual(RuntimeObject*, RuntimeObject*);
int VariantCompare(RuntimeObject*, RuntimeObject*);
RuntimeObject* VariantAdd(RuntimeObject*, RuntimeObject*);
RuntimeObject* VariantMultiply(RuntimeObject*, RuntimeObject*);
RuntimeObject* VariantAddRight(RuntimeObject*, RuntimeObject*);
void* runCStr(RuntimeObject*);
void RuntimeUnlockString(void*);
double StringVal(void*);
void* StringStr(double);
void* runTrim(void*);
RuntimeObject* RuntimeGetEndOfLineObject(void);
void* getWin32EndOfLine(RuntimeObject*, int);
void* RuntimeEndOfLine(RuntimeObject*);
void* RuntimeReplaceLineEndings(void*, void*);
int strlen(const char*);

QZ_STRING(kTwelve, "12.9");
QZ_STRING(kA, "a");
QZ_STRING(kAB, "ab");
QZ_STRING(kTrue, "TRUE");
QZ_STRING(kHex, "&hFF");
QZ_STRING(kPadded, " \tx y\t ");
/* Holds all three kinds of line ending: CR LF, CR and LF. With two-byte endings the result has 4 +
   3 * 2 = 10 bytes if CR LF counts as one ending, and 12 if it counts as two. */
QZ_STRING(kLines, "a\r\nb\rc\nd");

/* Takes over the text's reference, so a call's result can be passed straight in. A null text
   prints as empty. */
static void PrintText(const char* label, void* text) {
  printf("%s %s\n", label, text ? QZ_TEXT(text) : "");
  RuntimeUnlockString(text);
}

void ImageMain(void) {
  RuntimeObject* one;
  RuntimeObject* half;
  RuntimeObject* twelve;
  RuntimeObject* a;
  RuntimeObject* ab;
  RuntimeObject* yes;
  RuntimeObject* color;
  RuntimeObject* sum;
  RuntimeObject* joined;
  RuntimeObject* product;
  RuntimeInit();

  one = intToVariant(1);
  half = doubleToVariant(0.5);
  twelve = stringToVariant(QZ_STR(kTwelve));
  a = stringToVariant(QZ_STR(kA));
  ab = stringToVariant(QZ_STR(kAB));
  yes = stringToVariant(QZ_STR(kTrue));
  color = colorToVariant(255);
  printf("types %d %d %d %d %d %d\n", VarType(0), VarType(one), VarType(half), VarType(twelve),
         VarType(booleanToVariant(1)), VarType(color));
  /* Both numeric tests are given texts, so a difference between them comes from the content, not
     the type. */
  printf("null %d %d numeric %d %d\n", IsNull(0), IsNull(one), RuntimeIsNumeric(twelve), RuntimeIsNumeric(a));
  printf("twelve as integer %d, TRUE as boolean %d\n", variantToInt(twelve), variantToBoolean(yes));
  PrintText("color", variantToString(color));
  PrintText("half", variantToString(half));
  PrintText("cstr", runCStr(half));

  /* An integer plus a double: two decimals show whether the half survived. */
  sum = VariantAdd(one, half);
  printf("sum type %d value %.2f\n", VarType(sum), variantToDouble(sum));
  /* The order of a and 1 in the printed text shows which argument ends up on the left. */
  joined = VariantAddRight(a, one);
  PrintText("joined", variantToString(joined));
  product = VariantMultiply(one, twelve);
  printf("product type %d\n", VarType(product));
  printf("equal %d compare %d hash %d %d\n", VariantEqual(one, one), VariantCompare(0, one), VariantHash(one),
         VariantHash(ab));

  {
    RuntimeObject* eol = RuntimeGetEndOfLineObject();
    void* windows = getWin32EndOfLine(eol, 0);
    void* platform = RuntimeEndOfLine(eol);
    void* lines = RuntimeReplaceLineEndings(QZ_STR(kLines), windows);
    /* &h marks hexadecimal, so FF is 255, and 255 / 4 = 63.75 gives StringStr a fraction to write. */
    void* str = StringStr(StringVal(QZ_STR(kHex)) / 4);
    void* trimmed = runTrim(QZ_STR(kPadded));
    /* The brackets make any space or tab left at the ends visible. */
    printf("val %.0f str %s trim [%s]\n", StringVal(QZ_STR(kHex)), QZ_TEXT(str), QZ_TEXT(trimmed));
    RuntimeUnlockString(trimmed);
    /* Line endings are unreadable when printed, so they appear as numbers: a length, the code of
       the first character, and the length of the converted text. */
    printf("line endings %d %d, replaced %d bytes\n", strlen(QZ_TEXT(windows)), QZ_TEXT(platform)[0],
           strlen(QZ_TEXT(lines)));
    RuntimeUnlockString(str);
    RuntimeUnlockString(lines);
    RuntimeUnlockString(platform);
    RuntimeUnlockString(windows);
    RuntimeUnlockObject(eol);
  }

  /* Each named Variant is unlocked once, in the reverse of the order in which they were made. */
  RuntimeUnlockObject(product);
  RuntimeUnlockObject(joined);
  RuntimeUnlockObject(sum);
  RuntimeUnlockObject(color);
  RuntimeUnlockObject(yes);
  RuntimeUnlockObject(ab);
  RuntimeUnlockObject(a);
  RuntimeUnlockObject(twelve);
  RuntimeUnlockObject(half);
  RuntimeUnlockObject(one);
  RuntimeExit();
}
