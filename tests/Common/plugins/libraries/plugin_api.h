/* What the test plug-ins know of the runtime: the records they register and
 * the services they resolve by name. They are compiled on their own, in C,
 * as separately built plug-ins are. */
#ifndef PLUGIN_API_H
#define PLUGIN_API_H

#include <stdint.h>

typedef void* (*Resolver)(const char* name);
typedef struct ZEFAobject ZEFAobject;

typedef struct {
  const char* group;
  const char* name;
  const char* type;
  int32_t flags;
  void* getter;
  void* setter;
  int32_t parameter;
  int32_t reserved[3];
} ZEFAproperty;

typedef struct {
  void* function;
  void* setter;
  const char* declaration;
} ZEFAmethodDefinition;

typedef struct {
  const char* declaration;
  void* hook;
} ZEFAevent;

typedef struct {
  const char* name;
  void* function;
} ZEFAeventInstance;

typedef struct {
  int32_t version;
  const char* name;
  const char* superName;
  int32_t dataSize;
  int32_t dataOffset;
  void (*constructor)(ZEFAobject*);
  void (*destructor)(ZEFAobject*);
  ZEFAproperty* properties;
  int32_t propertyCount;
  ZEFAmethodDefinition* methods;
  int32_t methodCount;
  ZEFAevent* events;
  int32_t eventCount;
  ZEFAeventInstance* eventInstances;
  int32_t eventInstanceCount;
  const char* interfaces;
  int32_t reserved[4];
} ZEFAclassDefinition;

#define kGeneric ((void*)(intptr_t)-1)

/* The plug-in's own data inside an instance. */
#define PLUGIN_DATA(instance, record) ((void*)((char*)(instance) + (record).dataOffset))

#endif
