/* The object header and run-time class record as compiled code sees them,
 * the object-model entry points every image that makes objects calls, and
 * subclassing a framework class the way compiled code does. For test images
 * and examples written in C (include after qzimage.h). */
#ifndef QZOBJECTS_H
#define QZOBJECTS_H

typedef struct RuntimeObject RuntimeObject;
typedef struct RuntimeClass RuntimeClass;
typedef struct {
  void* function;
  void* name;
} Entry;

struct RuntimeObject {
  Entry* methodTable;
  RuntimeClass* cls;
  Entry* eventTable;
  int refCount;
  RuntimeObject* newer;
  RuntimeObject* older;
};

struct RuntimeClass {
  RuntimeClass* superclass;
  void* name;
  RuntimeClass* previous;
  int instanceSize;
  int isAnInterface;
  void (*construct)(RuntimeObject*);
  void (*destroy)(RuntimeObject*);
  void (*finalize)(RuntimeObject*);
  int methodCount;
  Entry* methodTable;
  int eventCount;
  Entry* eventTable;
  int staticCount;
  Entry* staticTable;
  int propertyCount;
  void* propertyTable;
  int interfaceCount;
  struct {
    RuntimeClass* iface;
    int count;
    Entry* table;
  } interfaces[];
};

RuntimeClass* RuntimeLookupClass(void* name);
RuntimeClass* RuntimeNewClass(RuntimeClass*, int, int, int, int, int);
RuntimeObject* RuntimeNewObject(RuntimeClass*);
void RuntimeLockObject(RuntimeObject*);
void RuntimeUnlockObject(RuntimeObject*);
int RuntimeObjectIsa(RuntimeObject*, RuntimeClass*);

/* A subclass of a framework class with room for `extraBytes` of fields;
 * its event handlers are installed through its event table. */
static inline RuntimeClass* Subclass(RuntimeClass* base, int extraBytes) {
  RuntimeClass* mine = RuntimeNewClass(base, base->methodCount, base->interfaceCount, base->eventCount,
                                       base->staticCount, base->propertyCount);
  mine->instanceSize = base->instanceSize + extraBytes;
  return mine;
}

#endif
