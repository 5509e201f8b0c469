// Helpers for tests of expressions: a value shown with its type, repeated
// text for deep statements, and a run on a thread with a small stack.
#pragma once

#include <pthread.h>
#include <stdio.h>

#include <string>

#include "dbengine/ValueMaking.h"

// "type:text", the text as GetString gives it; "false" when the expression
// could not compute its value.
inline std::string Shown(bool computed, const TovikValue& value)
{
    if (!computed)
        return "false";
    char type[8];
    snprintf(type, sizeof type, "%u:", (unsigned)value.GetType());
    return type + Str(value.GetString());
}

// `piece` written `n` times, for statements nested or chained deep.
inline std::string Repeat(const char* piece, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += piece;
    return text;
}

// Runs `body(argument)` on a new thread whose stack is `bytes` long, the
// size of the smallest language thread's stack; false when no thread could
// be made.
inline bool RunOnStackOf(size_t bytes, void* (*body)(void*), void* argument)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    bool started = pthread_create(&thread, &attributes, body, argument) == 0;
    if (started)
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return started;
}
