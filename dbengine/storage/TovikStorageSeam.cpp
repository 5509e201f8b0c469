/*
 * Defines the one hook pointer, null until something sets it.
 */
#include "dbengine/storage/TovikStorageSeam.h"

TovikStorageSeam gTovikStorageSeam = nullptr;
