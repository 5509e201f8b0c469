/* A test image that uses a Dictionary the way compiled code does: it finds
 * the class through its lookup entry, creates one, stores Integer and
 * String keys, reads values by key and by position, grows the bins past
 * their first size, fixes them, removes and clears. Every check reports
 * through the host's HostCheck; the host prints the exceptions no handler
 * takes. */
#include "qzimage.h"
#include "qzobjects.h"

RuntimeClass* RuntimeLookupDictionaryClass(void);
RuntimeClass* RuntimeLookupClass(void*);
int dictionaryCount(RuntimeObject*, int);
int dictionaryGetBins(RuntimeObject*, int);
void dictionarySetBins(RuntimeObject*, int, int);
void dictionaryRemoveAll(RuntimeObject*);
int dictionaryHasKey(RuntimeObject*, RuntimeObject*);
RuntimeObject* dictionaryKey(RuntimeObject*, int);
void dictionaryRemove(RuntimeObject*, RuntimeObject*);
RuntimeObject* dictionaryValueGetter(RuntimeObject*, RuntimeObject*);
void dictionaryValueSetter(RuntimeObject*, RuntimeObject*, RuntimeObject*);
RuntimeObject* dictionaryValueByIndex(RuntimeObject*, int);
RuntimeObject* intToVariant(int);
RuntimeObject* doubleToVariant(double);
RuntimeObject* stringToVariant(void*);
int variantToInt(RuntimeObject*);

void HostCheck(int holds, const char* what);
void HostNote(const char* text);
void HostDone(void);

QZ_STRING(kDictionary, "Dictionary");
QZ_STRING(kLowerKey, "Key");
QZ_STRING(kUpperKey, "KEY");

/* Releases the key as well as the value it makes, so callers pass a key made on the spot and must
   not use it afterwards. The dictionary keeps its own references. */
static void Store(RuntimeObject* d, RuntimeObject* key, int value) {
  RuntimeObject* v = intToVariant(value);
  dictionaryValueSetter(d, key, v);
  RuntimeUnlockObject(v);
  RuntimeUnlockObject(key);
}

/* The value under the key, or -1 when none came back. */
static int ValueOf(RuntimeObject* d, RuntimeObject* key) {
  /* Unlike Store, this leaves the key to the caller. -1 cannot be mistaken for a stored value, as
     the test stores none below 0. */
  RuntimeObject* v = dictionaryValueGetter(d, key);
  int value = v ? variantToInt(v) : -1;
  if (v) RuntimeUnlockObject(v);
  return value;
}

/* Used at positions that hold Integer keys, which are 0 or more here, so -1 means that no key came
   back. */
static int KeyAt(RuntimeObject* d, int index) {
  RuntimeObject* k = dictionaryKey(d, index);
  int value = k ? variantToInt(k) : -1;
  if (k) RuntimeUnlockObject(k);
  return value;
}

void ImageMain(void) {
  RuntimeClass* cls = RuntimeLookupDictionaryClass();
  RuntimeObject* d;
  RuntimeObject* key;
  RuntimeObject* got;
  int i, ok;
  HostCheck(cls != 0 && cls == RuntimeLookupClass(QZ_STR(kDictionary)), "the class from its lookup entry");
  d = RuntimeNewObject(cls);
  HostCheck(dictionaryCount(d, 0) == 0 && dictionaryGetBins(d, 0) == 61, "a new Dictionary");

  HostNote("integer and text keys");
  for (i = 0; i < 46; ++i) Store(d, intToVariant(i), i * 2);
  HostCheck(dictionaryGetBins(d, 0) == 61, "46 keys in 61 bins");
  Store(d, stringToVariant(QZ_STR(kLowerKey)), 1000);
  HostCheck(dictionaryGetBins(d, 0) == 127 && dictionaryCount(d, 0) == 47, "the 47th key grows the bins");
  key = stringToVariant(QZ_STR(kUpperKey));
  HostCheck(ValueOf(d, key) == 1000 && dictionaryHasKey(d, key), "texts match without regard to case");
  RuntimeUnlockObject(key);
  key = doubleToVariant(5.0);
  HostCheck(!dictionaryHasKey(d, key), "the Double 5.0 is not the Integer 5");
  RuntimeUnlockObject(key);
  ok = 1;
  /* Runs after the bins grew to 127, so it also shows that the earlier keys kept their values and
     positions through the growth. */
  for (i = 0; i < 46; ++i) {
    key = intToVariant(i);
    if (ValueOf(d, key) != i * 2 || KeyAt(d, i) != i) ok = 0;
    RuntimeUnlockObject(key);
  }
  HostCheck(ok, "values by key, keys by position");
  got = dictionaryValueByIndex(d, 3);
  HostCheck(got && variantToInt(got) == 6, "a value by position");
  RuntimeUnlockObject(got);

  HostNote("removing");
  /* Key 0 sits at position 0. The last entry, the text key with 1000 at position 46, fills the
     gap, while key 1 stays at 1; a position is therefore not a lasting handle once something is
     removed. */
  key = intToVariant(0);
  dictionaryRemove(d, key);
  got = dictionaryValueByIndex(d, 0);
  HostCheck(got && variantToInt(got) == 1000 && KeyAt(d, 1) == 1 && dictionaryCount(d, 0) == 46,
            "the last entry moves into the removed position");
  RuntimeUnlockObject(got);
  HostNote("a missing key and positions outside");
  /* This function still holds its own reference to key, so the key can be used again after the
     dictionary has dropped it. The Remove that follows is for a key that is no longer there. */
  HostCheck(ValueOf(d, key) == -1 && !dictionaryHasKey(d, key), "the removed key is gone");
  dictionaryRemove(d, key);
  RuntimeUnlockObject(key);
  /* The 46 entries take positions 0 to 45, so 46 is the first one past the end. */
  HostCheck(dictionaryKey(d, -1) == 0 && dictionaryValueByIndex(d, 46) == 0, "nil outside the positions");

  HostNote("fixed bins");
  dictionarySetBins(d, 0, 100);
  /* Brings the count to 46 + 300 = 346, far more entries than bins, and the assigned size still
     does not grow. */
  for (i = 100; i < 400; ++i) Store(d, intToVariant(i), i);
  HostCheck(dictionaryGetBins(d, 0) == 100, "assigned bins stay");
  /* 0 hands the choice back to the dictionary, which goes to 509 for 346 entries at once, without
     waiting for another key. */
  dictionarySetBins(d, 0, 0);
  HostCheck(dictionaryGetBins(d, 0) == 509, "0 picks from the table by the count");
  dictionaryRemoveAll(d);
  HostCheck(dictionaryCount(d, 0) == 0 && dictionaryGetBins(d, 0) == 61, "Clear");
  RuntimeUnlockObject(d);
  HostDone();
}
