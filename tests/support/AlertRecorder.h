// Records failed-assertion alerts instead of showing the dialog. While no
// recorder is active, an alert fails the running test: no check may fire
// unnoticed.
#pragma once

#include <string>
#include <vector>

struct RecordedAlert {
    short number;
    std::string file;
    long line;
    std::string condition;
    std::string message;  // empty for a null message
    bool hasMessage;
};

class AlertRecorder {
public:
    AlertRecorder();
    ~AlertRecorder();
    AlertRecorder(const AlertRecorder&) = delete;
    AlertRecorder& operator=(const AlertRecorder&) = delete;

    const std::vector<RecordedAlert>& alerts() const { return mAlerts; }
    size_t count() const { return mAlerts.size(); }
    // True when exactly one alert fired, from `file` at `line` with `condition`
    // (and `message`, when given).
    bool firedOnce(const char* file, long line, const char* condition,
                   const char* message = nullptr) const;
    void clear() { mAlerts.clear(); }

private:
    friend void RecordAlert(short, const char*, long, const char*, const char*);
    std::vector<RecordedAlert> mAlerts;
    AlertRecorder* mPrevious;
};

// Installs the recording seam; called once by the test main.
void InstallAlertSeam();
