/* A test image that uses the object model the way compiled code does: it
 * builds its own classes, creates, counts and casts objects, looks up
 * interface tables and framework classes by name, subclasses a framework
 * class and installs an event handler, and calls the generic field
 * accessors and numeric conversions with their cdecl conventions (Single
 * and Double in ST(0)). Every check reports through the host's HostCheck;
 * the host prints what fails. */
#include "qzimage.h"
#include "qzobjects.h"


/* Runtime entry points. */
Entry* RuntimeNewVtable(int);
void RuntimeLockUnlockObjects(RuntimeObject*, RuntimeObject*);
RuntimeObject* RuntimeCheckCast(RuntimeObject*, RuntimeClass*);
Entry* RuntimeLookupInterfaceVtable(RuntimeObject*, RuntimeClass*);
RuntimeObject* CreateInstance(void* definition);
/* In these accessors the second argument is a byte offset from the start of the instance, header
   included; TestAccessors passes the offsets noted in Fields. */
int intGetter(RuntimeObject*, int);
void intSetter(RuntimeObject*, int, int);
int shortGetter(RuntimeObject*, int);
void shortSetter(RuntimeObject*, int, int);
int boolGetter(RuntimeObject*, int);
void boolSetter(RuntimeObject*, int, int);
float singleGetter(RuntimeObject*, int);
void singleSetter(RuntimeObject*, int, float);
double doubleGetter(RuntimeObject*, int);
void doubleSetter(RuntimeObject*, int, double);
void* stringGetter(RuntimeObject*, int);
void stringSetter(RuntimeObject*, int, void*);
RuntimeObject* objGetter(RuntimeObject*, int);
void objSetter(RuntimeObject*, int, RuntimeObject*);
int SingleToInt(float);
int FPToInt(double);
double IntToFP(int);

/* The host's entry points. */
void HostCheck(int holds, const char* what);
void HostDone(void);
void* HostWidgetDefinition(void);
void HostFireWidgetOpen(RuntimeObject*);
/* Bound by the host's registration of its Widget class. */
int widgetAnswerGetter(RuntimeObject*, int);

QZ_STRING(kWidgetName, "objecttestWIDGET");
QZ_STRING(kNoSuchClass, "NoSuchClassAnywhere");
QZ_STRING(kGreeting, "hello");

/* The hooks below append one or two letters per call, so the order of calls can be compared as a
   string. It is not kept terminated; logLength alone says what is valid. */
static char log_[32];
static int logLength;

static void Log(char c) {
  /* Stops at 31 characters and drops the rest without a sign, so a longer expected sequence needs
     a larger array. */
  if (logLength < (int)sizeof log_ - 1) log_[logLength++] = c;
}

static int Logged(const char* expected) {
  /* Bounds are tested before the character is read, because resetting logLength leaves old letters
     in the array. The final comparison rejects a log that goes on after the expected text. */
  int i = 0;
  for (; expected[i]; ++i)
    if (i >= logLength || log_[i] != expected[i]) return 0;
  return i == logLength;
}

/* Instances: the header, then a tag and two objects to release. */
typedef struct {
  RuntimeObject header;
  char tag;
  RuntimeObject* release1;
  RuntimeObject* release2;
} Tagged;

static void Construct(RuntimeObject* o) { Log('c'); (void)o; }
static void DestroyBase(RuntimeObject* o) { Log('d'); Log(((Tagged*)o)->tag); }
/* Logs before it releases, so letters from the two objects' own hooks come after this object's "f"
   and tag. */
static void Finalize(RuntimeObject* o) {
  Tagged* t = (Tagged*)o;
  Log('f');
  Log(t->tag);
  RuntimeUnlockObject(t->release1);
  RuntimeUnlockObject(t->release2);
}

static void Method1(void) {}
static void Method2(void) {}

static void TestClassesAndCounting(void) {
  /* The counts after the superclass are methods, interfaces, events, statics and properties, as
     the call in TestFrameworkClasses shows. With no interfaces here, the method table starts where
     the interface array would. */
  RuntimeClass* base = RuntimeNewClass(0, 1, 0, 1, 0, 0);
  RuntimeClass* derived;
  Tagged *a, *b, *c;
  HostCheck(base != 0 && base->methodTable == (Entry*)&base->interfaces[0], "class tables follow the header");
  base->instanceSize = sizeof(Tagged);
  /* The three hooks are set on the base only. The derived class leaves its own empty, yet its
     instance must still run these. */
  base->construct = Construct;
  base->destroy = DestroyBase;
  base->finalize = Finalize;
  base->methodTable[0].function = (void*)Method1;
  /* Two methods against the base's one: slot 0 must arrive filled with Method1, while slot 1 is
     new and empty until set below. */
  derived = RuntimeNewClass(base, 2, 0, 1, 0, 0);
  HostCheck(derived->superclass == base && derived->methodTable[0].function == (void*)Method1 &&
                derived->methodTable[1].function == 0,
            "subclass starts with the superclass's methods");
  derived->methodTable[1].function = (void*)Method2;
  derived->instanceSize = sizeof(Tagged);

  a = (Tagged*)RuntimeNewObject(derived);
  HostCheck(a->header.cls == derived && a->header.methodTable == derived->methodTable &&
                a->header.eventTable == derived->eventTable && a->header.refCount == 1 && a->tag == 0,
            "new object header");
  HostCheck(Logged("c"), "construct hook ran once (the subclass has none)");
  RuntimeLockObject(&a->header);
  HostCheck(a->header.refCount == 2, "lock counts");
  /* The count is 2 here, so locking and unlocking the same object in either order never reaches
     zero. */
  RuntimeLockUnlockObjects(&a->header, &a->header);
  HostCheck(a->header.refCount == 2, "assigning an object to itself changes nothing");
  RuntimeUnlockObject(&a->header);
  HostCheck(a->header.refCount == 1, "unlock counts");

  b = (Tagged*)RuntimeNewObject(base);
  c = (Tagged*)RuntimeNewObject(base);
  a->tag = 'a';
  b->tag = 'b';
  c->tag = 'c';
  /* No lock is taken: the creator's references to b and c pass to a's fields, and Finalize gives
     them up. That is why neither is unlocked in this function. */
  a->release1 = &b->header;
  a->release2 = &c->header;
  /* Drops the letters that constructing b and c added, so the log holds only the release. */
  logLength = 0;
  /* The last reference to a goes: "da" at the release, "fa" from its finalizer, which releases b
     and c ("db", "dc"). Their finalizers wait until a's has returned, then run c first: "fc",
     "fb". None of the three may be touched afterwards. */
  RuntimeUnlockObject(&a->header);
  /* Destroy hooks at each release; frees after the running one, last queued first. */
  HostCheck(Logged("dafadbdcfcfb"), "destroy at release, deferred frees last queued first");
}

static void TestCasts(void) {
  RuntimeClass* iface = RuntimeNewClass(0, 0, 0, 0, 0, 0);
  RuntimeClass* other = RuntimeNewClass(0, 0, 0, 0, 0, 0);
  RuntimeClass* cls = RuntimeNewClass(0, 0, 1, 0, 0, 0);
  RuntimeClass* sub;
  Entry* table = RuntimeNewVtable(1);
  RuntimeObject* o;
  iface->isAnInterface = 1;
  table[0].function = (void*)Method2;
  table[0].name = 0;
  /* 24 bytes is the header alone; fields of an instance begin at that offset. */
  cls->instanceSize = 24;
  cls->interfaces[0].iface = iface;
  cls->interfaces[0].count = 1;
  cls->interfaces[0].table = table;
  /* Asks for one interface slot but does not fill it, so the lookup through o below succeeds only
     if the superclass's entry was carried over. */
  sub = RuntimeNewClass(cls, 0, 1, 0, 0, 0);
  sub->instanceSize = 24;
  o = RuntimeNewObject(sub);

  HostCheck(RuntimeObjectIsa(o, cls) == 1 && RuntimeObjectIsa(o, iface) == 1 && RuntimeObjectIsa(o, 0) == 1,
            "IsA is 1 in the whole of EAX");
  HostCheck(RuntimeObjectIsa(o, other) == 0 && RuntimeObjectIsa(0, cls) == 0, "IsA is 0 in the whole of EAX");
  HostCheck(RuntimeCheckCast(o, cls) == o && o->refCount == 2, "a cast that holds returns the object locked");
  /* Gives back the reference the cast added, so the count is 1 again; the failed cast below is
     checked against that. */
  RuntimeUnlockObject(o);
  HostCheck(RuntimeCheckCast(0, cls) == 0, "nil casts to nil");
  HostCheck(RuntimeCheckCast(o, other) == 0 && o->refCount == 1, "a cast that fails gives nil");
  HostCheck(RuntimeLookupInterfaceVtable(o, iface) == table, "interface table inherited from the superclass");
  HostCheck(RuntimeLookupInterfaceVtable(o, other) == 0, "no table for a class that is not an interface");
  RuntimeUnlockObject(o);
}

/* The numbers are the offsets TestAccessors passes as literals, so both change together. They rely
   on 4-byte pointers and on doubles aligned to 4 bytes, as on 32-bit x86 Linux: d sits at 36, not
   40. */
typedef struct {
  RuntimeObject header;
  int i;             /* 24 */
  short s;           /* 28 */
  unsigned char b;   /* 30 */
  unsigned char pad;
  float f;           /* 32 */
  double d;          /* 36 */
  void* str;         /* 44 */
  RuntimeObject* o;  /* 48 */
} Fields;

static void TestAccessors(void) {
  RuntimeClass* cls = RuntimeNewClass(0, 0, 0, 0, 0, 0);
  RuntimeObject* o;
  RuntimeObject* other;
  Fields* f;
  /* Volatile makes each result go through memory at its declared width instead of being compared
     straight from the floating-point register. */
  volatile float single;
  volatile double dbl;
  cls->instanceSize = sizeof(Fields);
  o = RuntimeNewObject(cls);
  other = RuntimeNewObject(cls);
  f = (Fields*)o;

  intSetter(o, 24, -5);
  HostCheck(f->i == -5 && intGetter(o, 24) == -5, "intGetter/intSetter");
  /* Only the low 16 bits fit: 0x1FFFF leaves 0xFFFF, which is -1, and the getter must extend the
     sign to a full int. */
  shortSetter(o, 28, 0x1FFFF);
  HostCheck(f->s == -1 && shortGetter(o, 28) == -1, "shortGetter/shortSetter");
  boolSetter(o, 30, 0x101);
  HostCheck(f->b == 1 && boolGetter(o, 30) == 1, "boolGetter/boolSetter");
  /* 2.75, like -1234.5625 below, is exact in binary, so testing with == is sound. */
  singleSetter(o, 32, 2.75f);
  single = singleGetter(o, 32);
  HostCheck(f->f == 2.75f && single == 2.75f, "singleGetter/singleSetter through ST(0)");
  doubleSetter(o, 36, -1234.5625);
  dbl = doubleGetter(o, 36);
  HostCheck(f->d == -1234.5625 && dbl == -1234.5625, "doubleGetter/doubleSetter through ST(0)");
  stringSetter(o, 44, QZ_STR(kGreeting));
  HostCheck(f->str == QZ_STR(kGreeting) && stringGetter(o, 44) == QZ_STR(kGreeting), "stringGetter/stringSetter");
  objSetter(o, 48, other);
  HostCheck(f->o == other && other->refCount == 2, "objSetter locks");
  HostCheck(objGetter(o, 48) == other && other->refCount == 3, "objGetter locks");
  /* The count is 3: creator, field and getter. These two calls leave the field's reference as the
     last, so clearing the field below ends the object and other must not be used after it. */
  RuntimeUnlockObject(other);
  RuntimeUnlockObject(other);
  objSetter(o, 48, 0);
  HostCheck(f->o == 0, "objSetter releases the old object");

  /* Fractions are cut towards zero, so -2.9 gives -2 and not -3. 3e9 is above 2147483647 and must
     give 0x80000000, not its low 32 bits. */
  HostCheck(FPToInt(2.9) == 2 && FPToInt(-2.9) == -2 && FPToInt(3e9) == (int)0x80000000, "FPToInt");
  HostCheck(SingleToInt(7.99f) == 7 && SingleToInt(-3e9f) == (int)0x80000000, "SingleToInt");
  dbl = IntToFP(-42);
  HostCheck(dbl == -42.0, "IntToFP through ST(0)");
  RuntimeUnlockObject(o);
}

/* Set only by WidgetOpen and holds no reference; it serves for comparing addresses. It must still
   be null when the plain widget is fired. */
static RuntimeObject* gOpened;
static void WidgetOpen(RuntimeObject* self) { gOpened = self; }

static void TestFrameworkClasses(void) {
  RuntimeClass* widget = RuntimeLookupClass(QZ_STR(kWidgetName));
  RuntimeObject* plain;
  RuntimeClass* mine;
  RuntimeObject* o;
  HostCheck(widget != 0 && RuntimeLookupClass(QZ_STR(kWidgetName)) == widget, "framework class found by name");
  HostCheck(RuntimeLookupClass(QZ_STR(kNoSuchClass)) == 0, "unknown class name gives nil");

  plain = CreateInstance(HostWidgetDefinition());
  HostCheck(plain != 0 && plain->cls == widget && plain->refCount == 1, "CreateInstance");
  HostCheck(widgetAnswerGetter(plain, 0) == 42, "registered accessor bound by name (construct hook ran)");
  HostFireWidgetOpen(plain);
  HostCheck(gOpened == 0, "no handler installed: nothing fires");

  /* A compiled subclass that implements the Open event. */
  mine = RuntimeNewClass(widget, widget->methodCount, widget->interfaceCount, widget->eventCount,
                         widget->staticCount, widget->propertyCount);
  /* The subclass adds no fields, so the superclass's size is enough; it is set before the first
     instance is made. */
  mine->instanceSize = widget->instanceSize;
  mine->eventTable[0].function = (void*)WidgetOpen;
  o = RuntimeNewObject(mine);
  HostCheck(widgetAnswerGetter(o, 0) == 42, "superclass construct hook ran for the subclass");
  HostFireWidgetOpen(o);
  HostCheck(gOpened == o, "the framework fires the image's handler");
  HostCheck(RuntimeObjectIsa(o, widget) == 1, "subclass of a framework class");
  RuntimeUnlockObject(o);
  RuntimeUnlockObject(plain);
}

/* TestClassesAndCounting expects an empty log at its start, so nothing that logs may run before
   it. A check that does not hold does not stop the run by any result here, and HostDone comes
   after the last check. */
void ImageMain(void) {
  TestClassesAndCounting();
  TestCasts();
  TestAccessors();
  TestFrameworkClasses();
  HostDone();
}
