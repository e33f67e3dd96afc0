#pragma once

#include <QObject>

// A control of a window by its object name, as a user finds it by its caption; the test
// run stops at once when it is missing, naming it.
template <class T> T* control(const QObject& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control named %s", name);
    return found;
}
