/* A test image that sets the initial properties of a control the way
 * compiled code does, with _SetProperties byte strings, and calls global
 * functions bound by name through the global-function registry. Its control
 * class subclasses RectControl and adds properties of its own whose setter
 * word 1 selects the generic setter of their type. Every check reports
 * through the host's HostCheck; HostNote marks the steps between which the
 * host prints the alerts each step raised. */
#include "qzimage.h"
#include "qzobjects.h"

/* Runtime entry points. */
void RuntimeMassPropertySetter(RuntimeObject*, void*);
int intGetter(RuntimeObject*, int);
int boolGetter(RuntimeObject*, int);
int shortGetter(RuntimeObject*, int);
float singleGetter(RuntimeObject*, int);
double doubleGetter(RuntimeObject*, int);
void* stringGetter(RuntimeObject*, int);
void RuntimeUnlockString(void*);
int ctlPosGetter(RuntimeObject*, int);
int controlVisibleGetter(RuntimeObject*, int);
int controlLockLeftGetter(RuntimeObject*, int);

/* Global functions, bound by their entry names. */
double RuntimeSqrt(double);
double RuntimePow(double, double);
double RuntimeAbs(double);
double RuntimeFloor(double);
long RuntimeSign(double);
long BitwiseXor(long, long);
double rnd(void);
void* StringDBCSLeft(void*, int);
int StringDBCSLen(void*);
void* StringDBCSMid2(void*, int);
int StringExtendsInStr(void*, int, void*);

/* The host's entry points. */
void HostCheck(int holds, const char* what);
void HostNote(const char* text);
void HostDone(void);

typedef struct {
  void* linkName;
  int parameter;
  void* getter;
  void* setter;
} Property;

typedef struct qzStaticStringHeader Text;

/* The gauge's own fields, after the 100-byte control record. */
enum { kRatio = 100, kScale = 108, kTint = 112, kCount = 116, kLabel = 120, kGuard = 124, kGaugeSize = 132 };
enum { kOwnProperties = 5 };
#define GUARD 0x5A5A5A5A

QZ_STRING(kRectControlName, "RectControl");
QZ_STRING(kRatioLink, "Ratio%d");
QZ_STRING(kScaleLink, "Scale%f");
QZ_STRING(kTintLink, "Tint%c");
QZ_STRING(kCountLink, "Count%i");
QZ_STRING(kLabelLink, "Label%s");
QZ_STRING(kHello, "hello");

/* Properties 0-24 are Control's and RectControl's: 0 Name, 3 MouseX
 * (read-only), 10 MouseCursor (an object), 11 Visible, 12-15 Left, Top,
 * Width, Height, 19 LockLeft; 25-29 the gauge's Ratio, Scale, Tint, Count
 * and Label. Every number is written as a three-digit octal escape. */
QZ_STRING(kInitialValues,
          "\000\000\000\000\000\006Kn\303\266pf"   /* Name = "Knöpf" (UTF-8) */
          "\000\014\000\000\000\012"               /* Left = 10 */
          "\000\015\000\000\000\024"               /* Top = 20 */
          "\000\016\000\000\000\036"               /* Width = 30 */
          "\000\017\000\000\000\050"               /* Height = 40 */
          "\000\013\000"                           /* Visible = False */
          "\000\023\007"                           /* LockLeft = True (any non-zero byte) */
          "\000\031\100\004\000\000\000\000\000\000" /* Ratio = 2.5 */
          "\000\032\277\300\000\000"               /* Scale = -1.5 */
          "\000\033\377\200\000"                   /* Tint = &cFF8000 */
          "\000\034\377\377\377\371"               /* Count = -7 */
          "\000\035\000\000\000\000");             /* Label = "" */
QZ_STRING(kLabelValue, "\000\035\000\000\000\002hi");
/* Index 30 is past the table; nothing after it is read. */
QZ_STRING(kIndexPastTable, "\000\036\001\000\013\001");
/* MouseX has no setter; the Visible record after it is not read. */
QZ_STRING(kReadOnly, "\000\003\000\000\000\001\000\013\001");
/* MouseCursor's type letter is none of the value letters: reading goes on
 * right after its index, with the Visible record. */
QZ_STRING(kObjectProperty, "\000\012\000\013\001");
QZ_STRING(kShortDouble, "\000\031\100\024\000");
QZ_STRING(kShortText, "\000\035\000\000\000\020ab");
QZ_STRING(kHugeText, "\000\035\377\377\377\377x");
QZ_STRING(kLoneByte, "\000");
QZ_STRING(kShortColor, "\000\033\001\002");

static int TextIs(void* storage, const char* bytes, int length, unsigned int encoding) {
  Text* text = (Text*)storage;
  int i;
  if (length == 0) return text == 0;
  if (!text || text->length != length || text->encoding != encoding) return 0;
  for (i = 0; i < length; ++i)
    if ((unsigned char)QZ_TEXT(text)[i] != (unsigned char)bytes[i]) return 0;
  return 1;
}

static RuntimeClass* GaugeClass(void) {
  RuntimeClass* base = RuntimeLookupClass(QZ_STR(kRectControlName));
  int first = base->propertyCount;
  RuntimeClass* gauge = RuntimeNewClass(base, base->methodCount, base->interfaceCount, base->eventCount,
                                        base->staticCount, first + kOwnProperties);
  Property* own = (Property*)gauge->propertyTable + first;
  void* const links[kOwnProperties] = {QZ_STR(kRatioLink), QZ_STR(kScaleLink), QZ_STR(kTintLink),
                                       QZ_STR(kCountLink), QZ_STR(kLabelLink)};
  const int offsets[kOwnProperties] = {kRatio, kScale, kTint, kCount, kLabel};
  int i;
  HostCheck(first == 25, "Control and RectControl have 25 properties");
  gauge->instanceSize = kGaugeSize;
  for (i = 0; i < kOwnProperties; ++i) {
    own[i].linkName = links[i];
    own[i].parameter = offsets[i];
    own[i].getter = (void*)1;
    own[i].setter = (void*)1;
  }
  return gauge;
}

static int Untouched(RuntimeObject* gauge) {
  return intGetter(gauge, kGuard) == GUARD && intGetter(gauge, kGuard + 4) == GUARD;
}

static void SetProperties(void) {
  RuntimeObject* gauge = RuntimeNewObject(GaugeClass());
  void* name;
  HostCheck(intGetter(gauge, 40) == (int)0x80000000, "a new control is in no array");
  HostCheck(controlVisibleGetter(gauge, 0) == 0, "fields start cleared");
  *(int*)((char*)gauge + kGuard) = GUARD;
  *(int*)((char*)gauge + kGuard + 4) = GUARD;

  HostNote("initial values");
  RuntimeMassPropertySetter(gauge, QZ_STR(kInitialValues));
  name = stringGetter(gauge, 36);
  HostCheck(TextIs(name, "Kn\303\266pf", 6, QZ_ENCODING_UTF8), "Name is the UTF-8 text");
  RuntimeUnlockString(name);
  HostCheck(ctlPosGetter(gauge, 0) == 10 && ctlPosGetter(gauge, 1) == 20, "Left and Top");
  HostCheck(ctlPosGetter(gauge, 2) == 30 && ctlPosGetter(gauge, 3) == 40, "Width and Height");
  HostCheck(shortGetter(gauge, 58) == 20 && shortGetter(gauge, 60) == 10 && shortGetter(gauge, 62) == 60 &&
                shortGetter(gauge, 64) == 40,
            "bounds are top, left, bottom, right");
  HostCheck(controlVisibleGetter(gauge, 0) == 0, "Visible is false");
  HostCheck(controlLockLeftGetter(gauge, 0) == 1 && boolGetter(gauge, 54) == 1, "LockLeft is true, stored as 1");
  HostCheck(doubleGetter(gauge, kRatio) == 2.5, "Ratio, a big-endian double");
  HostCheck(singleGetter(gauge, kScale) == -1.5f, "Scale, a big-endian single");
  HostCheck(intGetter(gauge, kTint) == 0xFF8000, "Tint, red green blue");
  HostCheck(intGetter(gauge, kCount) == -7, "Count, a big-endian integer");
  HostCheck(stringGetter(gauge, kLabel) == 0, "Label, the empty text");
  HostCheck(Untouched(gauge), "the fields after the gauge's");

  RuntimeMassPropertySetter(gauge, QZ_STR(kLabelValue));
  name = stringGetter(gauge, kLabel);
  HostCheck(TextIs(name, "hi", 2, QZ_ENCODING_UTF8), "Label is set");
  RuntimeUnlockString(name);

  HostNote("index past the table");
  RuntimeMassPropertySetter(gauge, QZ_STR(kIndexPastTable));
  HostCheck(controlVisibleGetter(gauge, 0) == 0, "nothing after a bad index is read");
  HostNote("read-only property");
  RuntimeMassPropertySetter(gauge, QZ_STR(kReadOnly));
  HostCheck(controlVisibleGetter(gauge, 0) == 0, "nothing after a read-only property is read");
  HostNote("object property");
  RuntimeMassPropertySetter(gauge, QZ_STR(kObjectProperty));
  HostCheck(controlVisibleGetter(gauge, 0) == 1, "reading goes on after an illegal type letter");
  HostNote("truncated values");
  RuntimeMassPropertySetter(gauge, QZ_STR(kShortDouble));
  RuntimeMassPropertySetter(gauge, QZ_STR(kShortText));
  RuntimeMassPropertySetter(gauge, QZ_STR(kHugeText));
  RuntimeMassPropertySetter(gauge, QZ_STR(kLoneByte));
  RuntimeMassPropertySetter(gauge, QZ_STR(kShortColor));
  HostCheck(doubleGetter(gauge, kRatio) == 2.5, "a cut double is not set");
  name = stringGetter(gauge, kLabel);
  HostCheck(TextIs(name, "hi", 2, QZ_ENCODING_UTF8), "a cut text is not set");
  RuntimeUnlockString(name);
  HostCheck(intGetter(gauge, kTint) == 0xFF8000, "a cut color is not set");
  HostCheck(Untouched(gauge), "nothing is written past the object");
  HostNote("nil object and string");
  RuntimeMassPropertySetter(0, QZ_STR(kLabelValue));
  RuntimeMassPropertySetter(gauge, 0);
  RuntimeUnlockObject(gauge);
}

static void GlobalFunctions(void) {
  double random = rnd();
  void* left;
  HostNote("global functions");
  HostCheck(RuntimeSqrt(16.0) == 4.0, "Sqrt");
  HostCheck(RuntimePow(2.0, 10.0) == 1024.0, "Pow");
  HostCheck(RuntimeAbs(-3.5) == 3.5, "Abs");
  HostCheck(RuntimeFloor(2.7) == 2.0, "Floor");
  HostCheck(RuntimeSign(-2.0) == -1, "Sign");
  HostCheck(BitwiseXor(12, 10) == 6, "BitwiseXor");
  HostCheck(random >= 0.0 && random < 1.0, "Rnd");
  /* Left, Len and Mid, and the Extends form of InStr. */
  left = StringDBCSLeft(QZ_STR(kHello), 2);
  HostCheck(TextIs(left, "he", 2, QZ_ENCODING_ASCII), "Left");
  RuntimeUnlockString(left);
  HostCheck(StringDBCSLen(QZ_STR(kHello)) == 5, "Len");
  left = StringDBCSMid2(QZ_STR(kHello), 2);
  HostCheck(TextIs(left, "ello", 4, QZ_ENCODING_ASCII), "Mid");
  RuntimeUnlockString(left);
  HostCheck(StringExtendsInStr(QZ_STR(kHello), 0, QZ_STR(kHello)) == 1, "InStr");
}

void ImageMain(void) {
  SetProperties();
  GlobalFunctions();
  HostDone();
}
