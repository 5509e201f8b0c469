/*
 * Defines the one hook table, zero-initialized before any constructor runs.
 */
#include "Universal/RuntimeHooks.h"

UniversalRuntimeHooks gRuntimeHooks;
