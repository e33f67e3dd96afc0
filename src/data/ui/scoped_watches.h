#pragma once

#include <QMetaObject>
#include <QPointer>

#include <utility>
#include <vector>

// What a window watches beyond its own children: connections to application-wide signals
// and event filters. Qt ends both only in ~QObject, after the window's own destructor and
// ~QWidget (which deletes the children and so moves the focus) have run; a slot or filter
// reached from there would run on a half-destroyed window. Held as a member of the window,
// they end with the window's destructor, before its children go.
class ScopedWatches {
public:
    ScopedWatches() = default;
    ScopedWatches(const ScopedWatches&) = delete;
    ScopedWatches& operator=(const ScopedWatches&) = delete;
    ~ScopedWatches() { end(); }

    // Keeps the connection until these end.
    void keep(QMetaObject::Connection connection);
    // Installs `filter` on `watched` until these end (or either object does).
    void filter(QObject* watched, QObject* filter);
    // Disconnects and removes everything now.
    void end();

private:
    std::vector<QMetaObject::Connection> m_connections;
    std::vector<std::pair<QPointer<QObject>, QPointer<QObject>>> m_filters;
};
