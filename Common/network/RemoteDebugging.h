// What the rest of the runtime sees of the remote debugger.
#pragma once

extern "C" {
// 1 when the application runs under the remote debugger: loops then also
// serve the network and the pollable objects at each checkpoint. The
// debugger's start-up sets it; nothing else does.
extern unsigned char gDebugBuild;
}

// Asks a debug build to stop at the next line of debug code it reaches.
void DebugBreakASAP();
