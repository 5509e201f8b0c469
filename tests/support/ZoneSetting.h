// Sets the TZ environment variable for the holder's life and restores it
// after; tests give zones as POSIX rules, which need no zone files.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <string>

class ZoneSetting {
public:
    explicit ZoneSetting(const char* zone)
    {
        const char* old = getenv("TZ");
        mHad = old != nullptr;
        if (old) mOld = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneSetting()
    {
        if (mHad)
            setenv("TZ", mOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneSetting(const ZoneSetting&) = delete;
    ZoneSetting& operator=(const ZoneSetting&) = delete;

private:
    bool mHad;
    std::string mOld;
};
