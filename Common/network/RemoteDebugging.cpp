/*
 * Defines the debug flag, which is 0 until something sets it.
 */
#include "Common/network/RemoteDebugging.h"

unsigned char gDebugBuild;
