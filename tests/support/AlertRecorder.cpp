/*
 * Routes failed assertions to the newest recorder through one static pointer. Each recorder saves
 * the pointer it replaces and puts it back on destruction, so recorders can nest but must be
 * destroyed in reverse order of creation.
 */
#include "support/AlertRecorder.h"

#include "Universal/FailedAssertion.h"

#include <gtest/gtest.h>

static AlertRecorder* sActiveRecorder = nullptr;

void RecordAlert(short number, const char* file, long line, const char* condition,
                 const char* message)
{
    // Null texts become empty strings, since a std::string must not be built from a null pointer;
    // hasMessage still tells a null message from an empty one.
    RecordedAlert alert{number,     file ? file : "",          line, condition ? condition : "",
                        message ? message : "", message != nullptr};
    if (!sActiveRecorder) {
        ADD_FAILURE() << "unexpected failed assertion: " << alert.file << ":" << line << " ("
                      << alert.condition << ") " << alert.message;
        return;
    }
    sActiveRecorder->mAlerts.push_back(alert);
}

AlertRecorder::AlertRecorder() : mPrevious(sActiveRecorder) { sActiveRecorder = this; }

AlertRecorder::~AlertRecorder() { sActiveRecorder = mPrevious; }

bool AlertRecorder::firedOnce(const char* file, long line, const char* condition,
                              const char* message) const
{
    if (mAlerts.size() != 1) return false;
    const RecordedAlert& a = mAlerts[0];
    if (a.file != file || a.line != line || a.condition != condition) return false;
    if (message && a.message != message) return false;
    return true;
}

void InstallAlertSeam() { gFailedAssertionSeam = RecordAlert; }
