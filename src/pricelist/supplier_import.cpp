#include "pricelist/supplier_import.h"

#include "data/log.h"
#include "data/sqltext.h"
#include "data/stop_signals.h"
#include "data/td.h"
#include "pricelist/supplier_csv.h"
#include "pricelist/supplier_update_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

constexpr int kGroupLevel = 1;
constexpr int kElementLevel = 3;

// The server refused a value of this one line (too long, not convertible): the line
// is skipped. Anything else (lost connection, lock conflict, a refusing trigger)
// stops the import.
bool isLineFault(const fb::Error& e)
{
    return e.sqlState().startsWith(QLatin1String("22"));
}

QDateTime wallClock(const QDateTime& value)
{
    return QDateTime(value.date(), value.time(), Qt::UTC);
}

// One new MOST version written through an attachment of its own: its one commit makes
// the deletion of same-or-newer versions and the new rows visible together, nothing
// the user commits in other windows meanwhile takes half of it along, and leaving
// without commit() rolls all of it back.
class VersionImport {
public:
    VersionImport(Td& td, const QDateTime& timeStamp) : m_state(SupplierUpdateProgress()), m_timeStamp(timeStamp)
    {
        m_db.open(td.db.databaseName(), td.credentials());
        m_db.execute(QStringLiteral("DELETE FROM PL WHERE (NN=1) AND TS>=?"), {m_timeStamp});
        loadTexts(m_groupTexts, kGroupLevel);
        loadTexts(m_elementTexts, kElementLevel);
        fb::Cursor nodes =
            m_db.query(QStringLiteral("SELECT ID,TID FROM PL WHERE NN=1 AND PID=0 AND TS=?"), {m_timeStamp});
        while (nodes.next())
            m_groupNodes.insert(nodes.value(1).toInt(), nodes.value(0).toInt());
        m_insertText.emplace(m_db.prepare(QStringLiteral("INSERT INTO TXT (NN,LVL,TEXT) VALUES (1,?,?) RETURNING ID")));
        m_insertNode.emplace(
            m_db.prepare(QStringLiteral("INSERT INTO PL (TS,NN,TID,PID) VALUES (?,1,?,0) RETURNING ID")));
        m_insertElement.emplace(
            m_db.prepare(QStringLiteral("INSERT INTO PL (TS,NN,TID,PID,P1,P2,P3) VALUES (?,1,?,?,?,?,0)")));
    }

    VersionImport(const VersionImport&) = delete;
    VersionImport& operator=(const VersionImport&) = delete;

    void commit() { m_work.commit(); }

    // Writes what the walker decided for one line. Returns true for a price row.
    bool importLine(const SupplierVerdict& verdict)
    {
        switch (verdict.kind) {
        case SupplierVerdict::Blank:
            if (verdict.line.kind == SupplierLine::Group)
                m_state.CurrentElementName.clear();
            return false;
        case SupplierVerdict::Skipped:
            if (verdict.line.kind == SupplierLine::Group) {
                m_state.CurrentElementName.clear();
                m_state.CurrentGroupText.clear();
            }
            return false;
        case SupplierVerdict::Group: {
            m_state.CurrentElementName.clear();
            m_state.CurrentGroupText = verdict.groupText;
            bool inserted = false;
            m_groupTextId = textId(m_groupTexts, kGroupLevel, verdict.storedText, &inserted);
            // A new text gets its node at once; a known one only before its first element.
            if (inserted)
                m_groupNodes.insert(m_groupTextId, newNode(m_groupTextId));
            return false;
        }
        case SupplierVerdict::NameOnly:
        case SupplierVerdict::Element:
            break;
        }
        m_state.CurrentElementName = verdict.line.name;
        const int elementTextId = textId(m_elementTexts, kElementLevel, verdict.storedText);
        if (verdict.kind != SupplierVerdict::Element)
            return false;
        auto node = m_groupNodes.constFind(m_groupTextId);
        if (node == m_groupNodes.constEnd())
            node = m_groupNodes.insert(m_groupTextId, newNode(m_groupTextId));
        m_insertElement->execute({m_timeStamp, elementTextId, *node, verdict.price1, verdict.price2});
        return true;
    }

private:
    void loadTexts(QHash<QString, int>& texts, int level)
    {
        // In id order, so among texts differing only in letter case the first stored wins.
        fb::Cursor c = m_db.query(QStringLiteral("SELECT ID,TEXT FROM TXT WHERE NN=1 AND LVL=? ORDER BY ID"), {level});
        while (c.next())
            texts.insert(c.value(1).toString().toLower(), c.value(0).toInt());
    }

    // The TXT id of a text as stored (SupplierStoredText), written when new.
    int textId(QHash<QString, int>& texts, int level, const QString& stored, bool* inserted = nullptr)
    {
        const QString key = stored.toLower();
        const auto found = texts.constFind(key);
        if (found != texts.constEnd())
            return found.value();
        const int id = m_insertText->execute({level, stored}).value(0).toInt();
        texts.insert(key, id);
        if (inserted)
            *inserted = true;
        return id;
    }

    int newNode(int groupTextId) { return m_insertNode->execute({m_timeStamp, groupTextId}).value(0).toInt(); }

    SupplierUpdateState& m_state;
    QDateTime m_timeStamp;
    fb::Connection m_db;
    std::optional<fb::Statement> m_insertText;
    std::optional<fb::Statement> m_insertNode;
    std::optional<fb::Statement> m_insertElement;
    QHash<QString, int> m_groupTexts;   // lower-case text -> TXT id
    QHash<QString, int> m_elementTexts; // lower-case text -> TXT id
    QHash<int, int> m_groupNodes;       // group text id -> PL id of its node in this version
    int m_groupTextId = 0;
    // Last, so the rollback comes first when the import goes.
    fb::TransactionGuard m_work{m_db};
};

// The please-wait text: the group in hand and how far the file is done.
QString progressText(const SupplierUpdateState& state, qsizetype done, qsizetype total)
{
    const QString head =
        state.CurrentGroupText.isEmpty() ? QStringLiteral("Импортирам МОСТ ценова листа") : state.CurrentGroupText;
    return head + QStringLiteral("\n%1 от %2 реда").arg(QString::number(done), QString::number(total));
}

QString stoppedText(const QString& reason)
{
    return QStringLiteral("Импортирането на МОСТ ценова листа е прекъснато; ценовите листи остават както бяха.\r\n") +
           reason;
}

QString noPriceLinesText(const QString& path)
{
    return QStringLiteral("„%1“ не съдържа нито един ред с цена; ценовите листи остават както бяха.")
        .arg(QFileInfo(path).fileName());
}

// The lines left out of a list: each one in the log, their counts by cause for the user.
struct ImportSummary {
    qsizetype imported = 0;
    qsizetype skipped = 0;
    QList<QPair<QString, qsizetype>> causes; // in the order first met

    void note(qsizetype lineNumber, const SupplierVerdict& verdict, const QString& line)
    {
        if (verdict.kind != SupplierVerdict::Skipped && verdict.kind != SupplierVerdict::NameOnly)
            return;
        ++skipped;
        auto cause =
            std::find_if(causes.begin(), causes.end(), [&](const auto& c) { return c.first == verdict.reason; });
        if (cause == causes.end())
            causes.append({verdict.reason, 1});
        else
            ++cause->second;
        const QString why =
            verdict.detail.isEmpty() ? verdict.reason : verdict.reason + QStringLiteral(": ") + verdict.detail;
        WriteLog(QStringLiteral("MOST line %1 skipped (%2): %3")
                     .arg(QString::number(lineNumber), why, CleanSupplierLine(line).left(160)));
    }

    QString text() const
    {
        QString t = QStringLiteral("Импортирани редове с цена: %1.").arg(imported);
        if (skipped == 0)
            return t;
        t += QStringLiteral("\nПропуснати редове: %1").arg(skipped);
        for (const auto& [reason, count] : causes)
            t += QStringLiteral("\n  %1 %2").arg(QString::number(count), reason);
        return t + QStringLiteral("\nВсеки пропуснат ред е описан в дневника.");
    }
};

} // namespace

QDateTime ZeroDateTime()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
}

bool IsZeroDateTime(const QDateTime& value)
{
    return !value.isValid() || (value.date() == QDate(1899, 12, 30) && value.time() == QTime(0, 0));
}

QDateTime CurrentSupplierListDate(Td& td)
{
    try {
        if (td.QueryValue(QStringLiteral("SELECT COUNT (*) FROM PL WHERE NN=1")).toLongLong() <= 0)
            return ZeroDateTime();
        const QDateTime newest = td.QueryValue(QStringLiteral("SELECT MAX (TS) FROM PL WHERE NN=1")).toDateTime();
        return newest.isValid() ? wallClock(newest) : ZeroDateTime();
    } catch (const std::exception&) {
        return ZeroDateTime();
    }
}

QDateTime LastModifiedDate(const QString& headerText)
{
    QString s = headerText;
    const qsizetype at = s.indexOf(QLatin1String("Last-Modified: "));
    if (at < 0)
        return ZeroDateTime();
    // The header name with its blank and "Tue, ": 20 characters.
    s.remove(0, at + 20);
    const qsizetype gmt = s.indexOf(QLatin1String(" GMT"));
    if (gmt < 0)
        return ZeroDateTime();
    s.truncate(gmt);
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m < 12; ++m)
        s.replace(QLatin1Char(' ') + QLatin1String(months[m]) + QLatin1Char(' '),
                  QStringLiteral(".%1.").arg(m + 1, 2, 10, QLatin1Char('0')), Qt::CaseInsensitive);
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{1,2})\.(\d{1,2})\.(\d{4})(?: +(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$)"));
    const QRegularExpressionMatch m = form.match(s.trimmed());
    if (!m.hasMatch())
        return ZeroDateTime();
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return ZeroDateTime();
    return QDateTime(date, time, Qt::UTC);
}

QDateTime LastModifiedDate(Td&)
{
    return LastModifiedDate(SupplierUpdateProgress().LastResponseHeaders);
}

SupplierUpdateResult ImportSupplierCsv(Td& td, const QString& path, const QDateTime& newDate, const QString& host,
                                       const SupplierUpdateOptions& options)
{
    SupplierUpdateState& state = SupplierUpdateProgress();
    SupplierUpdateResult result;
    Outcome told;
    const auto ended = [&](SupplierUpdateOutcome outcome) {
        result.outcome = outcome;
        result.notices = told.notices;
        return result;
    };
    const auto progress = [&](const QString& text) {
        if (options.progress)
            options.progress(text);
    };
    const QDateTime stored = CurrentSupplierListDate(td);
    if (IsZeroDateTime(newDate)) {
        told.message(QStringLiteral("Връзката с ") + host + QStringLiteral(" неуспешна"));
        return ended(SupplierUpdateOutcome::NoDate);
    }
    QString readError;
    const std::optional<QStringList> lines = ReadSupplierFile(path, &readError);
    if (!lines) {
        told.error(stoppedText(QStringLiteral("Не мога да прочета ") + path + QStringLiteral(": ") + readError));
        return ended(SupplierUpdateOutcome::Failed);
    }
    // Nothing is deleted for a list that could not replace it: empty, another format, binary.
    if (!HasSupplierPriceLine(*lines)) {
        WriteLog(QStringLiteral("MOST list refused, no line with a price: ") + path);
        told.error(noPriceLinesText(path));
        return ended(SupplierUpdateOutcome::NoPriceLines);
    }
    // Only shown: whether the new list is newer is the user's decision.
    if (!options.confirm ||
        !options.confirm(QStringLiteral("Текущата ценова листа в програмата е от ") + SqlDateTime(stored) +
                         QStringLiteral("\n\rПосочената (новата)   ценова листа е от ") + SqlDateTime(newDate) +
                         QStringLiteral("\n\rЖелаете ли да продължим ?")))
        return ended(SupplierUpdateOutcome::Declined);

    WriteLog(QStringLiteral("Most pricelist update started"), true);
    progress(QStringLiteral("Импортирам МОСТ ценова листа"));
    state.GroupCounter = 0;
    state.CurrentGroupText.clear();
    state.CurrentElementName.clear();
    SupplierUpdateOutcome outcome = SupplierUpdateOutcome::Failed;
    ImportSummary summary;
    try {
        // The main connection keeps nothing pending that could meet the import's rows.
        td.commitRetaining();
        const QDateTime timeStamp = wallClock(newDate);
        VersionImport version(td, timeStamp);
        SupplierListWalker walker;
        QElapsedTimer sinceEvents;
        QElapsedTimer sinceSplash;
        sinceEvents.start();
        sinceSplash.start();
        const qsizetype total = lines->size();
        for (qsizetype i = 0; i < total; ++i) {
            const int groupsBefore = state.GroupCounter;
            SupplierVerdict verdict = walker.next(lines->at(i));
            state.GroupCounter = walker.groupCounter();
            try {
                if (version.importLine(verdict))
                    ++summary.imported;
            } catch (const fb::Error& e) {
                if (!isLineFault(e))
                    throw;
                if (verdict.kind == SupplierVerdict::Group) {
                    walker.groupRefused();
                    state.CurrentGroupText.clear();
                }
                verdict.kind = SupplierVerdict::Skipped;
                verdict.reason = QStringLiteral("отказан от базата");
                verdict.detail = e.message();
            }
            summary.note(i + 1, verdict, lines->at(i));
            const bool newGroup = state.GroupCounter != groupsBefore;
            if (newGroup || sinceSplash.elapsed() >= 250) {
                progress(progressText(state, i + 1, total));
                sinceSplash.restart();
            }
            // Windows stay alive; a second update started meanwhile is refused by the busy flag.
            if (newGroup || sinceEvents.elapsed() >= 25) {
                QCoreApplication::processEvents();
                sinceEvents.restart();
            }
            // Asked to end (a session's end, Ctrl+C): all of it is rolled back.
            if (StopSignal() != 0)
                throw fb::Error(QStringLiteral("Програмата получи %1 и спира.").arg(SignalName(StopSignal())));
        }
        if (summary.imported == 0) {
            outcome = SupplierUpdateOutcome::NoPriceLines; // rolled back with the import
        } else {
            version.commit();
            outcome = SupplierUpdateOutcome::Imported;
        }
    } catch (const std::exception& e) {
        told.error(stoppedText(ErrorText(e)));
    }
    try {
        td.commitRetaining();
    } catch (const std::exception& e) {
        // The main connection's own trouble shows at its next statement.
        LogError(QStringLiteral("MOST pricelist update, main connection"), e);
    }
    progress({});
    WriteLog(QStringLiteral("MOST pricelist update finished"), true);
    if (outcome == SupplierUpdateOutcome::Imported)
        told.message(summary.text());
    else if (outcome == SupplierUpdateOutcome::NoPriceLines)
        told.error(noPriceLinesText(path));
    if (options.refresh)
        options.refresh();
    return ended(outcome);
}
