/*
 * Records signal connections and installed event filters so that end(), run by the destructor or
 * called directly, undoes them all at once and leaves both lists empty.
 */
#include "data/ui/scoped_watches.h"

#include <QObject>

void ScopedWatches::keep(QMetaObject::Connection connection)
{
    m_connections.push_back(std::move(connection));
}

void ScopedWatches::filter(QObject* watched, QObject* filter)
{
    watched->installEventFilter(filter);
    m_filters.emplace_back(watched, filter);
}

void ScopedWatches::end()
{
    for (const QMetaObject::Connection& c : m_connections)
        QObject::disconnect(c);
    m_connections.clear();
    // Both objects are held by QPointer, so one that is already deleted reads as null and its pair
    // is skipped without being touched.
    for (const auto& [watched, filter] : m_filters)
        if (watched && filter)
            watched->removeEventFilter(filter);
    m_filters.clear();
}
