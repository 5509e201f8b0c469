// What the in-process tests see of raised language exceptions. Tests call
// entry points the way compiled code does, but no compiled code is on the
// stack, so every raise ends unhandled. The probe records the class name of
// every raise (through the exception monitor) and takes the unhandled
// exceptions (so no alert fires); it removes both hooks when it goes.
#pragma once

#include <string>
#include <vector>

#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Universal/QZString.h"

class RaiseRecorder {
public:
    RaiseRecorder()
    {
        sCurrent = this;
        SetExceptionMonitor(Record);
        SetUnhandledExceptionHook(Unhandled);
    }
    ~RaiseRecorder()
    {
        SetExceptionMonitor(nullptr);
        SetUnhandledExceptionHook(nullptr);
        sCurrent = nullptr;
    }
    RaiseRecorder(const RaiseRecorder&) = delete;
    RaiseRecorder& operator=(const RaiseRecorder&) = delete;

    // Class names of the exceptions raised, in order.
    const std::vector<std::string>& raised() const { return mRaised; }
    const std::vector<std::string>& unhandled() const { return mUnhandled; }
    // Their Message, in the same order.
    const std::vector<std::string>& messages() const { return mMessages; }
    int count(const char* className) const
    {
        int n = 0;
        for (const std::string& name : mRaised) n += name == className;
        return n;
    }
    void clear()
    {
        mRaised.clear();
        mUnhandled.clear();
        mMessages.clear();
    }

    static std::string ClassNameOf(RuntimeObject* exception)
    {
        return string(exception->objectClass->name).CString();
    }

private:
    static void Record(RuntimeObject* exception)
    {
        sCurrent->mRaised.push_back(ClassNameOf(exception));
        const stringStorage* message = reinterpret_cast<RuntimeExceptionObject*>(exception)->message;
        sCurrent->mMessages.push_back(message ? string(const_cast<stringStorage*>(message)).CString() : "");
    }
    static void Unhandled(RuntimeObject* exception) { sCurrent->mUnhandled.push_back(ClassNameOf(exception)); }

    static inline RaiseRecorder* sCurrent = nullptr;
    std::vector<std::string> mRaised;
    std::vector<std::string> mUnhandled;
    std::vector<std::string> mMessages;
};
