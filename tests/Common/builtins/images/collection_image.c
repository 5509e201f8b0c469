/* A test image that uses a Collection the way compiled code does: it finds
 * the class through its lookup entry, adds values with and without keys,
 * reads them by 1-based position and by key (without regard to case),
 * removes by key and by position, and steps outside the positions. Every
 * check reports through the host's HostCheck; the host prints the
 * exceptions no handler takes. */
#include "qzimage.h"
#include "qzobjects.h"

RuntimeClass* RuntimeLookupCollectionClass(void);
RuntimeClass* RuntimeLookupCollectionElementClass(void);
RuntimeClass* RuntimeLookupClass(void*);
int collectionCount(RuntimeObject*, int);
RuntimeObject* collectionIdxItem(RuntimeObject*, int);
RuntimeObject* collectionItem(RuntimeObject*, void*);
void collectionAdd(RuntimeObject*, RuntimeObject*, void*);
void collectionIdxRemove(RuntimeObject*, int);
void collectionKeyRemove(RuntimeObject*, void*);
RuntimeObject* intToVariant(int);
int variantToInt(RuntimeObject*);

void HostCheck(int holds, const char* what);
void HostNote(const char* text);
void HostDone(void);

QZ_STRING(kCollection, "Collection");
QZ_STRING(kCollectionElement, "CollectionElement");
QZ_STRING(kLowerKey, "k");
QZ_STRING(kUpperKey, "K");
QZ_STRING(kOther, "other");
QZ_STRING(kMissing, "x");

static void Add(RuntimeObject* c, int value, void* key) {
  RuntimeObject* v = intToVariant(value);
  collectionAdd(c, v, key);
  RuntimeUnlockObject(v);
}

/* The value, or -1 when none came back. */
static int Take(RuntimeObject* v) {
  int value = v ? variantToInt(v) : -1;
  if (v) RuntimeUnlockObject(v);
  return value;
}

void ImageMain(void) {
  RuntimeClass* cls = RuntimeLookupCollectionClass();
  RuntimeObject* c;
  HostCheck(cls != 0 && cls == RuntimeLookupClass(QZ_STR(kCollection)), "the class from its lookup entry");
  HostCheck(RuntimeLookupCollectionElementClass() == RuntimeLookupClass(QZ_STR(kCollectionElement)),
            "CollectionElement from its lookup entry");
  c = RuntimeNewObject(cls);

  HostNote("a new collection");
  HostCheck(collectionCount(c, 0) == 0, "no items");
  HostCheck(Take(collectionIdxItem(c, 1)) == -1, "no first item");
  HostCheck(Take(collectionItem(c, QZ_STR(kMissing))) == -1, "no item under a key");
  collectionKeyRemove(c, QZ_STR(kMissing));

  HostNote("keys");
  Add(c, 1, QZ_STR(kLowerKey));
  Add(c, 2, QZ_STR(kUpperKey));
  Add(c, 3, 0);
  Add(c, 4, QZ_STR(kOther));
  HostCheck(collectionCount(c, 0) == 4, "four items");
  HostCheck(Take(collectionItem(c, QZ_STR(kLowerKey))) == 1, "the first match");
  collectionKeyRemove(c, QZ_STR(kUpperKey));
  HostCheck(Take(collectionIdxItem(c, 1)) == 2 && Take(collectionItem(c, QZ_STR(kLowerKey))) == 2,
            "removing by key takes the first match");

  HostNote("positions");
  HostCheck(Take(collectionIdxItem(c, 3)) == 4, "positions count from 1");
  collectionIdxRemove(c, 2);
  HostCheck(collectionCount(c, 0) == 2 && Take(collectionIdxItem(c, 2)) == 4, "later items move down");
  HostCheck(Take(collectionIdxItem(c, 0)) == -1, "position 0");
  HostCheck(Take(collectionIdxItem(c, 3)) == -1, "past the last");
  collectionIdxRemove(c, 3);
  HostCheck(collectionCount(c, 0) == 2, "nothing removed outside");
  RuntimeUnlockObject(c);
  HostDone();
}
