#pragma once

// For the few files that speak to the Firebird client's interfaces themselves (the
// database layer and the services manager): owned interfaces and the status object.
// Everything else uses db/fb.h and never sees these.

#include "db/fb.h"

#include <firebird/Interface.h>

#include <memory>

namespace fb {

// Gives an interface back when its owner goes, on every path: reference-counted ones
// (statements, metadata, blobs, services) are released, disposable ones (parameter
// block builders) disposed.
struct InterfaceDeleter {
    void operator()(Firebird::IReferenceCounted* p) const { p->release(); }
    void operator()(Firebird::IDisposable* p) const { p->dispose(); }
};

template <class T> using Owned = std::unique_ptr<T, InterfaceDeleter>;

// Owns one status object; check() turns the errors it holds into fb::Error.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::CheckStatusWrapper* operator&() { return &m_wrapper; }
    bool failed() const { return m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS; }
    void check();

private:
    Firebird::IStatus* m_raw;
    Firebird::CheckStatusWrapper m_wrapper;
};

} // namespace fb
