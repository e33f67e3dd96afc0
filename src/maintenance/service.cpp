#include "maintenance/service.h"

#include "data/process.h"

#include "data/log.h"
#include "data/stop_signals.h"
#include "db/cp1251.h"
#include "db/fb_interface.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <set>

using namespace Firebird;
using fb::Owned;
using fb::Status;

namespace {

constexpr int kPageBuffers = 3000;
constexpr int kPageSize = 4096;

QString lineText(const char* s, unsigned length)
{
    const QByteArray bytes(s, qsizetype(length));
    const QString utf8 = QString::fromUtf8(bytes);
    return utf8.contains(QChar::ReplacementCharacter) ? cp1251::decode(bytes) : utf8;
}

void readOutput(IService* svc, const std::function<void(const QString&)>& line)
{
    // The answer's length travels in 16 bits.
    std::vector<unsigned char> buffer(32 * 1024);
    const unsigned char items[] = {isc_info_svc_line};
    for (;;) {
        Status st;
        svc->query(&st, 0, nullptr, sizeof items, items, unsigned(buffer.size()), buffer.data());
        st.check();
        const unsigned char* p = buffer.data();
        if (*p == isc_info_truncated)
            throw fb::Error(QStringLiteral("the service's answer did not fit"));
        if (*p != isc_info_svc_line)
            return; // isc_info_end: the output is over
        const unsigned length = unsigned(p[1]) | (unsigned(p[2]) << 8);
        if (length == 0)
            return;
        line(lineText(reinterpret_cast<const char*>(p + 3), length));
    }
}

// The threads of this process by id.
std::set<int> threadIds()
{
    std::set<int> ids;
    for (const QString& name : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ids.insert(name.toInt());
    return ids;
}

// When a thread started, in clock ticks since boot; -1 when it is gone.
qint64 threadStart(int id)
{
    QFile f(QStringLiteral("/proc/self/task/%1/stat").arg(id));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The name in parentheses may hold spaces; the start time is the 20th field after it.
    const QByteArray line = f.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    bool ok = false;
    const qint64 start = fields.value(19).toLongLong(&ok);
    return ok ? start : -1;
}

// The engine runs a service in a thread of its own, the first one it starts once asked
// to; the threads that thread starts for the database end before it does, but a few the
// engine starts for itself on the way (its lock manager's) stay until it shuts down.
// Zero when no new thread is left.
int serviceThread(const std::set<int>& before)
{
    int found = 0;
    qint64 earliest = 0;
    for (const int id : threadIds()) {
        const qint64 start = before.count(id) ? -1 : threadStart(id);
        if (start >= 0 && (found == 0 || start < earliest || (start == earliest && id < found))) {
            found = id;
            earliest = start;
        }
    }
    return found;
}

// The service thread ends a moment after the service reports its end.
void waitForThread(int id)
{
    if (id <= 0)
        return;
    const QString path = QStringLiteral("/proc/self/task/%1").arg(id);
    QDeadlineTimer deadline(10000);
    while (QFileInfo::exists(path) && !deadline.hasExpired())
        QThread::msleep(5);
}

} // namespace

void RunServiceHere(const ServiceJob& job, const ServiceCredentials& credentials,
                    const std::function<void(const QString&)>& line)
{
    IMaster* master = fb::master();
    IUtil* util = master->getUtilInterface();
    Status st;
    Owned<IXpbBuilder> attachSpb(util->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0));
    st.check();
    const QByteArray user = credentials.user.toUtf8();
    const QByteArray password = credentials.password.toUtf8();
    attachSpb->insertString(&st, isc_spb_user_name, user.constData());
    if (!password.isEmpty())
        attachSpb->insertString(&st, isc_spb_password, password.constData());
    st.check();
    const QByteArray manager = job.serviceManager.toUtf8();
    IService* svc = master->getDispatcher()->attachServiceManager(
        &st, manager.constData(), attachSpb->getBufferLength(&st), attachSpb->getBuffer(&st));
    st.check();

    std::set<int> threadsBefore;
    int serviceThreadId = 0;
    try {
        Owned<IXpbBuilder> spb(util->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0));
        st.check();
        const QByteArray database = QFile::encodeName(job.database);
        const QByteArray file = QFile::encodeName(job.backupFile);
        // Verbose output stays off unless asked: the service reports only what went wrong.
        if (job.action == ServiceJob::Action::Backup) {
            spb->insertTag(&st, isc_action_svc_backup);
            spb->insertString(&st, isc_spb_dbname, database.constData());
            spb->insertString(&st, isc_spb_bkp_file, file.constData());
            spb->insertInt(&st, isc_spb_options, isc_spb_bkp_ignore_limbo);
            if (job.verbose)
                spb->insertTag(&st, isc_spb_verbose);
        } else if (job.action == ServiceJob::Action::Online) {
            spb->insertTag(&st, isc_action_svc_properties);
            spb->insertString(&st, isc_spb_dbname, database.constData());
            spb->insertInt(&st, isc_spb_options, isc_spb_prp_db_online);
        } else {
            spb->insertTag(&st, isc_action_svc_restore);
            spb->insertString(&st, isc_spb_bkp_file, file.constData());
            spb->insertString(&st, isc_spb_dbname, database.constData());
            // A new file is created; an existing one is replaced only when asked.
            spb->insertInt(&st, isc_spb_options,
                           (job.replace ? isc_spb_res_replace : isc_spb_res_create) | isc_spb_res_use_all_space);
            spb->insertInt(&st, isc_spb_res_buffers, kPageBuffers);
            spb->insertInt(&st, isc_spb_res_page_size, kPageSize);
        }
        st.check();
        threadsBefore = threadIds();
        svc->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st));
        serviceThreadId = serviceThread(threadsBefore);
        st.check();
        readOutput(svc, line);
    } catch (...) {
        Status detachStatus;
        svc->detach(&detachStatus);
        if (detachStatus.failed())
            svc->release();
        waitForThread(serviceThreadId);
        throw;
    }
    svc->detach(&st);
    st.check();
    waitForThread(serviceThreadId);
}

void ShutDownServiceEngine()
{
    IProvider* dispatcher = fb::master()->getDispatcher();
    Status st;
    dispatcher->shutdown(&st, 0, fb_shutrsn_app_stopped);
    dispatcher->release();
}

QString ServiceHelperProgram()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    QStringList candidates{appDir + QStringLiteral("/qubctl")};
    if (qEnvironmentVariableIsSet("QUB_BIN_DIR"))
        candidates << qEnvironmentVariable("QUB_BIN_DIR") + QStringLiteral("/qubctl");
    candidates << appDir + QStringLiteral("/../bin/qubctl");
    for (const QString& c : candidates) {
        const QFileInfo info(c);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return {};
}

QStringList ServiceHelperArguments(const ServiceJob& job, const ManifestTask& task)
{
    const QString action = job.action == ServiceJob::Action::Backup   ? QStringLiteral("backup")
                           : job.action == ServiceJob::Action::Online ? QStringLiteral("online")
                                                                      : QStringLiteral("restore");
    QStringList args{QStringLiteral("service"),    action,      QStringLiteral("--server"), job.serviceManager,
                     QStringLiteral("--database"), job.database};
    if (job.replace)
        args << QStringLiteral("--replace");
    if (!task.manifest.isEmpty())
        args << QStringLiteral("--manifest") << task.manifest << QStringLiteral("--count") << task.countDatabase;
    args << job.backupFile;
    return args;
}

QString RunService(const ServiceJob& job, const ServiceCredentials& credentials, const ManifestTask& task)
{
    const QString program = ServiceHelperProgram();
    if (program.isEmpty())
        return QStringLiteral("the helper program qubctl was not found beside %1")
            .arg(QCoreApplication::applicationFilePath());
    QProcess p;
    p.setProgram(program);
    p.setArguments(ServiceHelperArguments(job, task));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUB_SERVER_USER"), credentials.user);
    env.insert(QStringLiteral("QUB_SERVER_PASSWORD"), credentials.password);
    // The helper's lines belong in the log of the program that runs it.
    env.insert(QStringLiteral("QUB_LOG"), LogFileName);
    // The helper ends with this process; a later run tells one left over by this id.
    env.insert(QStringLiteral("QUB_HELPER_PARENT"), QString::number(QCoreApplication::applicationPid()));
    p.setProcessEnvironment(env);
    p.start();
    if (!p.waitForStarted())
        return QStringLiteral("cannot start %1: %2").arg(program, p.errorString());
    p.closeWriteChannel(); // a restore that asks for the next volume reads an end of input

    QByteArray pending;
    auto logLines = [&](bool all) {
        pending += p.readAllStandardOutput();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            WriteLog(QString::fromUtf8(pending.left(nl)).trimmed());
            pending.remove(0, nl + 1);
        }
        if (all && !pending.trimmed().isEmpty()) {
            WriteLog(QString::fromUtf8(pending).trimmed());
            pending.clear();
        }
    };
    // A run that only writes a new file is stopped when the program is asked to end;
    // one that replaces a database finishes, as stopping it would leave it half made.
    const bool interruptible =
        job.action == ServiceJob::Action::Backup || (job.action == ServiceJob::Action::Restore && !job.replace);
    bool stopped = false;
    // Every 100 ms: the output so far to the log, and the please-wait window repaints.
    // Input waits: a click now could start a second login or backup inside this one.
    while (p.state() != QProcess::NotRunning) {
        p.waitForFinished(100);
        logLines(false);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (interruptible && !stopped && StopSignal() != 0) {
            stopped = true;
            p.kill();
        }
    }
    logLines(true);
    if (stopped)
        return StoppedBySignalText();
    const QString errors = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("the service helper ended abnormally") +
               (errors.isEmpty() ? QString() : QStringLiteral(": ") + errors);
    if (p.exitCode() != 0)
        return errors.isEmpty() ? QStringLiteral("the service failed (exit status %1)").arg(p.exitCode()) : errors;
    return {};
}
