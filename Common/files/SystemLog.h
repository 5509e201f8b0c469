// Where System.Log and System.DebugLog write: the system log and standard
// error. Tests replace the writers to see what would be written.
#pragma once

#include <stdint.h>

// The syslog priority of a System.Log level (LogLevelEmergency 1000 to
// LogLevelDebug 1007); every other level, LogLevelInformation and
// LogLevelSuccess among them, is LOG_INFO.
int SystemLogPriority(int32_t level);

// Writes one entry: the log opened under `ident` with the process id, for
// user programs, the message's bytes handed over as data (never read as a
// format), the log closed again.
typedef void (*SystemLogWriter)(const char* ident, int priority, const char* message, long length);
extern SystemLogWriter gSystemLogWriter;
void WriteToSystemLog(const char* ident, int priority, const char* message, long length);
