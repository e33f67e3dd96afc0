/*
 * Turns the three stop signals into a recorded number and a byte written to a pipe. A socket
 * notifier on the pipe's read end then runs the caller's function from the event loop. StopSignal
 * and StoppedBySignalText read the last recorded number at any time.
 */
#include "data/stop_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t receivedSignal = 0;
int wakeFds[2] = {-1, -1};

extern "C" void recordStopSignal(int signal)
{
    // The write may change errno, and the interrupted code must find it as it left it.
    const int saved = errno;
    receivedSignal = signal;
    const char byte = char(signal);
    if (wakeFds[1] >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(wakeFds[1], &byte, 1);
    }
    errno = saved;
}

} // namespace

void InstallStopSignals(const std::function<void(int)>& onSignal)
{
    // The pipe is made only once. It is non-blocking, so a full pipe never stalls the handler.
    if (wakeFds[0] < 0 && ::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        wakeFds[0] = wakeFds[1] = -1;
    if (onSignal && wakeFds[0] >= 0 && QCoreApplication::instance()) {
        auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onSignal] {
            char bytes[16];
            // The read end is drained until it is empty, so several quick signals give one call,
            // which reports the last one recorded.
            while (::read(wakeFds[0], bytes, sizeof bytes) > 0) {
            }
            onSignal(int(receivedSignal));
        });
    }
    struct sigaction action {};
    action.sa_handler = recordStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

int StopSignal()
{
    return int(receivedSignal);
}

QString SignalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

QString StoppedBySignalText()
{
    return QStringLiteral("stopped by %1").arg(SignalName(StopSignal()));
}
