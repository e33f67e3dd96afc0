/*
 * A thin layer over the Firebird object interface, whose client library is loaded at run time the
 * first time it is needed. Status wraps each API call's IStatus, and check() turns a failure into
 * Error with the server's text and SQLSTATE. Connection holds one attachment and at most one
 * transaction, which is started lazily by prepare() and the other query calls. A Statement is
 * executed or opened into a Cursor. Input messages are built from the QVariant types of the
 * parameters, and output rows are decoded from buffers laid out by the output metadata, with text
 * converted through WIN1251. Errors swallowed in destructors and noexcept paths go to the sink set
 * by SetErrorSink.
 */
#include "db/fb.h"

#include "db/cp1251.h"
#include "db/fb_interface.h"
#include "db/fbroot.h"

#include <QDateTime>

#include <cmath>
#include <cstring>
#include <dlfcn.h>

using namespace Firebird;

namespace fb {

namespace {

// Null until SetErrorSink is called; while it is null, swallowed errors are dropped.
ErrorSink errorSink = nullptr;

// For an Error it takes the message as a QString. For other exceptions it reads what() as UTF-8,
// which is also how Error fills what().
void reportSwallowed(const QString& what, const std::exception& e) noexcept
{
    if (!errorSink)
        return;
    const auto* error = dynamic_cast<const Error*>(&e);
    errorSink(what + QStringLiteral(": ") + (error ? error->message() : QString::fromUtf8(e.what())));
}

} // namespace

void SetErrorSink(ErrorSink sink)
{
    errorSink = sink;
}

namespace {

// Firebird character set IDs as the metadata reports them: WIN1251 for text, OCTETS for raw bytes.
constexpr unsigned kCharsetWin1251 = 52;
constexpr unsigned kCharsetOctets = 1;

using GetMasterFn = IMaster* (*)();
using SqlStateFn = void (*)(char*, const ISC_STATUS*);

// Filled once. A null master means the load failed, and loadError then says why.
struct Client {
    IMaster* master = nullptr;
    IUtil* util = nullptr;
    IProvider* provider = nullptr;
    SqlStateFn sqlState = nullptr;
    QString loadError;
};

Client& client()
{
    // A function-local static is initialised once, even with several threads. A failed load stays
    // failed for the rest of the process.
    static Client c = [] {
        Client r;
        // The client reads FIREBIRD once, when it loads.
        fbroot::prepare();
        // RTLD_GLOBAL also makes the library's symbols visible to the later dlsym(RTLD_DEFAULT,
        // ...) lookup of fb_shutdown_callback.
        void* lib = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!lib)
            lib = dlopen("libfbclient.so", RTLD_NOW | RTLD_GLOBAL);
        if (!lib) {
            r.loadError = QString::fromLocal8Bit(dlerror());
            return r;
        }
        auto getMaster = reinterpret_cast<GetMasterFn>(dlsym(lib, "fb_get_master_interface"));
        // May be null. errorFromStatus then leaves the SQLSTATE empty.
        r.sqlState = reinterpret_cast<SqlStateFn>(dlsym(lib, "fb_sqlstate"));
        if (!getMaster) {
            r.loadError = QStringLiteral("libfbclient.so.2: fb_get_master_interface not found");
            return r;
        }
        r.master = getMaster();
        r.util = r.master->getUtilInterface();
        r.provider = r.master->getDispatcher();
        return r;
    }();
    return c;
}

// Every path that needs the API goes through here, so a library that did not load surfaces as an
// Error rather than as a null pointer.
Client& loadedClient()
{
    Client& c = client();
    if (!c.master)
        throw Error(QStringLiteral("Не мога да заредя клиентската библиотека на Firebird: ") + c.loadError);
    return c;
}

// The whole text is read as UTF-8. If any replacement character appears, the whole text is decoded
// as WIN1251 instead.
QString textOf(const char* s)
{
    const QByteArray bytes(s);
    // Server messages mix ASCII, file names in the system's UTF-8 and values in the
    // connection's WIN1251.
    auto utf8 = QString::fromUtf8(bytes);
    if (!utf8.contains(QChar::ReplacementCharacter))
        return utf8;
    return cp1251::decode(bytes);
}

// SQL text and string parameters pass through here. The message names the first character the code
// page lacks, e.g. α gives U+03B1, since rightJustified pads "3B1" to four digits.
QByteArray encodeOrThrow(const QString& text)
{
    qsizetype bad = -1;
    auto bytes = cp1251::tryEncode(text, &bad);
    if (!bytes) {
        // A character beyond the basic plane is a surrogate pair: name it whole.
        const bool pair = text.at(bad).isHighSurrogate() && bad + 1 < text.size() && text.at(bad + 1).isLowSurrogate();
        const QString c = text.mid(bad, pair ? 2 : 1);
        const char32_t code = pair ? QChar::surrogateToUcs4(text.at(bad), text.at(bad + 1)) : text.at(bad).unicode();
        throw Error(QStringLiteral("Знакът „%1“ (U+%2) не може да се запише в кодовата таблица Windows-1251 на базата")
                        .arg(c, QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    }
    return *bytes;
}

// Date and time conversions use the client's own IUtil. They therefore need the library loaded and
// throw through loadedClient() otherwise.
QDate decodeDate(ISC_DATE value)
{
    unsigned y = 0, m = 0, d = 0;
    loadedClient().util->decodeDate(value, &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

QTime decodeTime(ISC_TIME value)
{
    unsigned h = 0, mi = 0, s = 0, frac = 0;
    loadedClient().util->decodeTime(value, &h, &mi, &s, &frac);
    // Firebird counts fractions of a second in tenths of a millisecond. Example: frac 12345 gives
    // 1234 ms. encodeTime multiplies back by 10.
    return QTime(int(h), int(mi), int(s), int(frac / 10));
}

ISC_DATE encodeDate(QDate date)
{
    return loadedClient().util->encodeDate(unsigned(date.year()), unsigned(date.month()), unsigned(date.day()));
}

ISC_TIME encodeTime(QTime time)
{
    return loadedClient().util->encodeTime(unsigned(time.hour()), unsigned(time.minute()), unsigned(time.second()),
                                           unsigned(time.msec() * 10));
}

// The type passed in already has its nullable bit cleared. Integer columns with a negative scale
// are exact decimals and are reported as Scaled.
FieldKind kindOf(unsigned type, int scale)
{
    switch (type) {
    case SQL_TEXT:
    case SQL_VARYING:
        return FieldKind::Text;
    case SQL_TYPE_DATE:
        return FieldKind::Date;
    case SQL_TIMESTAMP:
        return FieldKind::Timestamp;
    case SQL_TYPE_TIME:
        return FieldKind::Time;
    case SQL_SHORT:
        return scale < 0 ? FieldKind::Scaled : FieldKind::Int16;
    case SQL_LONG:
        return scale < 0 ? FieldKind::Scaled : FieldKind::Int32;
    case SQL_INT64:
        return scale < 0 ? FieldKind::Scaled : FieldKind::Int64;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldKind::Double;
    case SQL_BLOB:
        return FieldKind::Blob;
    case SQL_BOOLEAN:
        return FieldKind::Boolean;
    default:
        return FieldKind::Other;
    }
}

// Offsets point into the row buffer that the message metadata lays out.
struct Column {
    Field field;
    unsigned type = 0;
    unsigned subType = 0;
    unsigned charset = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

QList<Column> describe(IMessageMetadata* meta)
{
    Status st;
    QList<Column> columns;
    const unsigned count = meta->getCount(&st);
    st.check();
    for (unsigned i = 0; i < count; ++i) {
        Column c;
        // An odd type code marks a nullable column; clearing bit 0 leaves the base type.
        c.type = meta->getType(&st, i) & ~1u;
        c.subType = unsigned(meta->getSubType(&st, i));
        c.charset = meta->getCharSet(&st, i);
        c.length = meta->getLength(&st, i);
        c.offset = meta->getOffset(&st, i);
        c.nullOffset = meta->getNullOffset(&st, i);
        c.field.scale = meta->getScale(&st, i);
        // Column names and aliases come in the connection's character set.
        c.field.name = cp1251::decode(QByteArray(meta->getField(&st, i)));
        c.field.alias = cp1251::decode(QByteArray(meta->getAlias(&st, i)));
        st.check();
        c.field.sqlType = int(c.type);
        c.field.kind = kindOf(c.type, c.field.scale);
        c.field.width = int(c.length);
        columns.append(c);
    }
    return columns;
}

double scaled(qint64 value, int scale)
{
    // Example: value 12345 with scale -2 gives 12345 / 100 = 123.45.
    return double(value) / std::pow(10.0, -scale);
}

// Reads the blob in 32 KB pieces. RESULT_SEGMENT means the segment did not fit the buffer, and its
// first part is kept before reading on. The loop ends on no more data or an error, and the check
// after it throws in the error case.
QByteArray readBlob(IAttachment* att, ITransaction* tra, ISC_QUAD id)
{
    Status st;
    Owned<IBlob> blob(att->openBlob(&st, tra, &id, 0, nullptr));
    st.check();
    QByteArray out;
    char buffer[32768];
    for (;;) {
        unsigned got = 0;
        const int rc = blob->getSegment(&st, sizeof buffer, buffer, &got);
        if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) {
            out.append(buffer, got);
            continue;
        }
        break;
    }
    st.check();
    blob->close(&st);
    st.check();
    (void)blob.release(); // a closed blob is gone
    return out;
}

// Writes the data as 32 KB segments into a new blob in the given transaction and returns the
// blob's ID for the parameter buffer. Empty data gives an empty blob.
ISC_QUAD writeBlob(IAttachment* att, ITransaction* tra, const QByteArray& data)
{
    Status st;
    ISC_QUAD id{};
    Owned<IBlob> blob(att->createBlob(&st, tra, &id, 0, nullptr));
    st.check();
    for (qsizetype pos = 0; pos < data.size(); pos += 32768) {
        const auto n = std::min<qsizetype>(32768, data.size() - pos);
        blob->putSegment(&st, unsigned(n), data.constData() + pos);
        st.check();
    }
    blob->close(&st);
    st.check();
    (void)blob.release(); // a closed blob is gone
    return id;
}

QVariant readValue(const Column& c, const unsigned char* buffer, IAttachment* att, ITransaction* tra)
{
    // A nonzero null indicator yields an invalid QVariant.
    if (*reinterpret_cast<const short*>(buffer + c.nullOffset))
        return {};
    const unsigned char* p = buffer + c.offset;
    switch (c.type) {
    case SQL_TEXT: {
        QByteArray bytes(reinterpret_cast<const char*>(p), c.length);
        if (c.charset == kCharsetOctets)
            return bytes;
        // CHAR values come padded with blanks.
        while (bytes.endsWith(' '))
            bytes.chop(1);
        return cp1251::decode(bytes);
    }
    case SQL_VARYING: {
        // A VARCHAR starts with a two-byte length followed by that many bytes.
        const auto len = *reinterpret_cast<const unsigned short*>(p);
        const char* s = reinterpret_cast<const char*>(p + 2);
        if (c.charset == kCharsetOctets)
            return QByteArray(s, len);
        return cp1251::decode(s, len);
    }
    case SQL_SHORT: {
        const auto v = *reinterpret_cast<const ISC_SHORT*>(p);
        return c.field.scale < 0 ? QVariant(scaled(v, c.field.scale)) : QVariant(int(v));
    }
    case SQL_LONG: {
        const auto v = *reinterpret_cast<const ISC_LONG*>(p);
        return c.field.scale < 0 ? QVariant(scaled(v, c.field.scale)) : QVariant(int(v));
    }
    case SQL_INT64: {
        const auto v = *reinterpret_cast<const ISC_INT64*>(p);
        return c.field.scale < 0 ? QVariant(scaled(v, c.field.scale)) : QVariant(qlonglong(v));
    }
    case SQL_FLOAT:
        return double(*reinterpret_cast<const float*>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return *reinterpret_cast<const double*>(p);
    case SQL_TYPE_DATE:
        return decodeDate(*reinterpret_cast<const ISC_DATE*>(p));
    case SQL_TYPE_TIME:
        return decodeTime(*reinterpret_cast<const ISC_TIME*>(p));
    case SQL_TIMESTAMP: {
        const auto* ts = reinterpret_cast<const ISC_TIMESTAMP*>(p);
        return QDateTime(decodeDate(ts->timestamp_date), decodeTime(ts->timestamp_time));
    }
    case SQL_BOOLEAN:
        return bool(*p);
    case SQL_BLOB: {
        // Every call reads the blob from the server again, so Cursor::value() on a blob column
        // costs a round trip each time.
        const QByteArray bytes = readBlob(att, tra, *reinterpret_cast<const ISC_QUAD*>(p));
        // Only text blobs (subtype 1) outside OCTETS become QString; all others are returned as
        // bytes.
        if (c.subType == 1 && c.charset != kCharsetOctets)
            return cp1251::decode(bytes);
        return bytes;
    }
    default:
        return {};
    }
}

// Input messages are described by the values themselves (text as WIN1251 VARCHAR of
// the value's length, numbers as BIGINT or DOUBLE, and so on); the server converts
// them to the parameters' declared types and reports what does not fit.
struct InputMessage {
    // Stays null when the statement takes no parameters. Callers then pass a null buffer.
    Owned<IMessageMetadata> meta;
    QByteArray buffer;
};

// Works in two passes. The first reshapes the declared metadata to fit each value, after encoding
// strings so that their lengths are known. The second fills a buffer at the offsets of the
// resulting message. A parameter count that differs from the statement's throws before anything is
// built.
void buildInput(InputMessage& msg, IStatement* stmt, const QVariantList& params, IAttachment* att, ITransaction* tra)
{
    Status st;
    Owned<IMessageMetadata> declared(stmt->getInputMetadata(&st));
    st.check();
    const unsigned count = declared->getCount(&st);
    st.check();
    if (unsigned(params.size()) != count)
        throw Error(QStringLiteral("Очаквани са %1 параметъра, подадени са %2")
                        .arg(QString::number(count), QString::number(params.size())));
    if (count == 0)
        return;
    QList<unsigned> declaredTypes;
    for (unsigned i = 0; i < count; ++i)
        declaredTypes << (declared->getType(&st, i) & ~1u);
    Owned<IMetadataBuilder> builder(declared->getBuilder(&st));
    st.check();
    declared.reset();

    QList<QByteArray> texts(count);
    for (unsigned i = 0; i < count; ++i) {
        const QVariant& v = params.at(int(i));
        const unsigned declaredType = declaredTypes.at(i);
        if (!v.isValid() || v.isNull()) {
            continue; // keeps the declared type, sent as NULL
        }
        switch (v.typeId()) {
        case QMetaType::QString:
            texts[i] = encodeOrThrow(v.toString());
            // A blob parameter keeps its declared type; its bytes are written as a new blob in the
            // second pass.
            if (declaredType == SQL_BLOB)
                break;
            // The + 1 sets the nullable flag. The length is at least 1, so an empty string still
            // gets a field, with a length word of 0.
            builder->setType(&st, i, SQL_VARYING + 1);
            builder->setCharSet(&st, i, kCharsetWin1251);
            builder->setLength(&st, i, unsigned(std::max<qsizetype>(1, texts[i].size())));
            break;
        case QMetaType::QByteArray:
            texts[i] = v.toByteArray();
            if (declaredType == SQL_BLOB)
                break;
            builder->setType(&st, i, SQL_VARYING + 1);
            builder->setCharSet(&st, i, kCharsetOctets);
            builder->setLength(&st, i, unsigned(std::max<qsizetype>(1, texts[i].size())));
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::Bool:
            // All integer kinds, bool included as 0 or 1, are sent as BIGINT with scale 0. The
            // server converts them to the declared type, e.g. 5 into NUMERIC(15,2) becomes 5.00.
            builder->setType(&st, i, SQL_INT64 + 1);
            builder->setLength(&st, i, sizeof(ISC_INT64));
            builder->setScale(&st, i, 0);
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            builder->setType(&st, i, SQL_DOUBLE + 1);
            builder->setLength(&st, i, sizeof(double));
            builder->setScale(&st, i, 0);
            break;
        case QMetaType::QDate:
            builder->setType(&st, i, SQL_TYPE_DATE + 1);
            builder->setLength(&st, i, sizeof(ISC_DATE));
            break;
        case QMetaType::QTime:
            builder->setType(&st, i, SQL_TYPE_TIME + 1);
            builder->setLength(&st, i, sizeof(ISC_TIME));
            break;
        case QMetaType::QDateTime:
            builder->setType(&st, i, SQL_TIMESTAMP + 1);
            builder->setLength(&st, i, sizeof(ISC_TIMESTAMP));
            break;
        default:
            throw Error(QStringLiteral("Неподдържан тип на параметър: %1").arg(QString::fromLatin1(v.typeName())));
        }
        st.check();
    }
    msg.meta.reset(builder->getMetadata(&st));
    st.check();
    builder.reset();
    const unsigned size = msg.meta->getMessageLength(&st);
    st.check();
    msg.buffer = QByteArray(int(size), '\0');
    auto* buf = reinterpret_cast<unsigned char*>(msg.buffer.data());

    for (unsigned i = 0; i < count; ++i) {
        const QVariant& v = params.at(int(i));
        const unsigned off = msg.meta->getOffset(&st, i);
        const unsigned nullOff = msg.meta->getNullOffset(&st, i);
        // The type is read back from the built metadata, so NULL parameters and blobs fall into
        // the switch by their declared type.
        const unsigned type = msg.meta->getType(&st, i) & ~1u;
        st.check();
        auto* isNull = reinterpret_cast<short*>(buf + nullOff);
        if (!v.isValid() || v.isNull()) {
            *isNull = -1;
            continue;
        }
        *isNull = 0;
        unsigned char* p = buf + off;
        switch (type) {
        case SQL_VARYING: {
            const QByteArray& t = texts[i];
            *reinterpret_cast<unsigned short*>(p) = static_cast<unsigned short>(t.size());
            std::memcpy(p + 2, t.constData(), size_t(t.size()));
            break;
        }
        case SQL_BLOB:
            *reinterpret_cast<ISC_QUAD*>(p) = writeBlob(att, tra, texts[i]);
            break;
        case SQL_INT64:
            *reinterpret_cast<ISC_INT64*>(p) = v.toLongLong();
            break;
        case SQL_DOUBLE:
            *reinterpret_cast<double*>(p) = v.toDouble();
            break;
        case SQL_TYPE_DATE:
            *reinterpret_cast<ISC_DATE*>(p) = encodeDate(v.toDate());
            break;
        case SQL_TYPE_TIME:
            *reinterpret_cast<ISC_TIME*>(p) = encodeTime(v.toTime());
            break;
        case SQL_TIMESTAMP: {
            const QDateTime dt = v.toDateTime();
            auto* ts = reinterpret_cast<ISC_TIMESTAMP*>(p);
            ts->timestamp_date = encodeDate(dt.date());
            ts->timestamp_time = encodeTime(dt.time());
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

// what() carries the same message encoded as UTF-8. message() keeps the QString.
Error::Error(const QString& message, const QString& sqlState)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_sqlState(sqlState)
{
}

// Triggers the load if it has not happened yet. Returns empty on success, otherwise the loader's
// error text.
QString loadClient()
{
    return client().loadError;
}

void KeepConnectionsOnStopSignals()
{
    using ShutdownCallback = int (*)(const int reason, const int mask, void* arg);
    using RegisterFn = ISC_STATUS (*)(ISC_STATUS*, ShutdownCallback, const int, void*);
    // Registered at most once per process. If the attempt fails, each later call reports again
    // through the sink.
    static const bool registered = [] {
        if (!client().master)
            return false;
        auto registerCallback = reinterpret_cast<RegisterFn>(dlsym(RTLD_DEFAULT, "fb_shutdown_callback"));
        if (!registerCallback)
            return false;
        // Asked to confirm a shutdown the library starts for a signal: refused.
        constexpr int kConfirmation = 1; // fb_shut_confirmation
        constexpr int kBySignal = -5;    // fb_shutrsn_signal
        ISC_STATUS status[20] = {};
        registerCallback(
            status, [](const int reason, const int, void*) { return reason == kBySignal ? 1 : 0; }, kConfirmation,
            nullptr);
        // status[1] is the error code of the status vector and is 0 on success.
        return status[1] == 0;
    }();
    if (!registered)
        reportSwallowed(QStringLiteral("keeping the connections on stop signals"),
                        Error(QStringLiteral("fb_shutdown_callback is not available")));
}

IMaster* master()
{
    return loadedClient().master;
}

// Constructing a Status needs the master, so it loads the client or throws.
Status::Status() : m_raw(master()->getStatus()), m_wrapper(m_raw) {}

Status::~Status()
{
    m_raw->dispose();
}

// The wrapper is reset before throwing, so the same Status can be used for further calls after a
// caught failure.
void Status::check()
{
    if (!failed())
        return;
    Error e = errorFromStatus(&m_wrapper);
    m_wrapper.init();
    throw e;
}

// The formatted text is limited to the 2048-byte buffer. The SQLSTATE is five characters, and the
// zero-filled eight-byte array leaves it terminated.
Error errorFromStatus(IStatus* status)
{
    char buffer[2048];
    loadedClient().util->formatStatus(buffer, sizeof buffer, status);
    QString sqlState;
    if (auto fn = loadedClient().sqlState) {
        char state[8] = {};
        fn(state, status->getErrors());
        sqlState = QString::fromLatin1(state);
    }
    return Error(textOf(buffer).trimmed(), sqlState);
}

// ---- Cursor ---------------------------------------------------------------------

struct Cursor::Impl {
    // att and tra are borrowed from the Connection. rs and meta are owned, and so is stmt when it
    // is set.
    IAttachment* att = nullptr;
    ITransaction* tra = nullptr;
    IStatement* stmt = nullptr; // owned when the cursor was opened from plain text
    IResultSet* rs = nullptr;
    IMessageMetadata* meta = nullptr;
    QList<Column> columns;
    QList<Field> fields;
    QByteArray buffer;
    bool hasRow = false;

    ~Impl() { close(); }

    // Safe to call repeatedly. A successful close disposes the result set; after a failed close it
    // is released instead, so the interface is dropped either way.
    void close()
    {
        if (rs) {
            Status st;
            rs->close(&st);
            if (st.failed())
                rs->release();
            rs = nullptr;
        }
        if (meta) {
            meta->release();
            meta = nullptr;
        }
        if (stmt) {
            stmt->release();
            stmt = nullptr;
        }
        hasRow = false;
    }
};

Cursor::Cursor(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Cursor::Cursor(Cursor&&) noexcept = default;
Cursor& Cursor::operator=(Cursor&&) noexcept = default;
Cursor::~Cursor() = default;

const QList<Field>& Cursor::fields() const
{
    return m_impl->fields;
}

int Cursor::columnCount() const
{
    return int(m_impl->fields.size());
}

// Returns false once the rows are exhausted, and always after close(). The previous row's buffer
// is overwritten by each fetch.
bool Cursor::next()
{
    if (!m_impl->rs)
        return false;
    Status st;
    const int rc = m_impl->rs->fetchNext(&st, m_impl->buffer.data());
    st.check();
    m_impl->hasRow = rc == IStatus::RESULT_OK;
    return m_impl->hasRow;
}

// Gives an invalid QVariant before the first next(), after the last row and for a column out of
// range.
QVariant Cursor::value(int column) const
{
    if (!m_impl->hasRow || column < 0 || column >= m_impl->columns.size())
        return {};
    return readValue(m_impl->columns.at(column), reinterpret_cast<const unsigned char*>(m_impl->buffer.constData()),
                     m_impl->att, m_impl->tra);
}

QVariantList Cursor::row() const
{
    QVariantList out;
    out.reserve(m_impl->columns.size());
    for (int i = 0; i < m_impl->columns.size(); ++i)
        out.append(value(i));
    return out;
}

void Cursor::close()
{
    m_impl->close();
}

// ---- Statement ------------------------------------------------------------------

struct Statement::Impl {
    // The connection is not owned and must outlive the statement.
    Connection* conn = nullptr;
    IStatement* stmt = nullptr;
    unsigned type = 0;

    ~Impl()
    {
        if (stmt)
            stmt->release();
    }
};

Statement::Statement(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() = default;

// Plain selects and SELECT ... FOR UPDATE both return rows through a cursor.
bool Statement::isSelect() const
{
    return m_impl->type == isc_info_sql_stmt_select || m_impl->type == isc_info_sql_stmt_select_for_upd;
}

namespace {

// The cursor gets its own output metadata and row buffer. It borrows stmt, which the caller keeps
// owning unless it hands it over, as query() does. If any step throws, the Impl destructor
// releases what was already acquired.
std::unique_ptr<Cursor::Impl> openOn(IStatement* stmt, IAttachment* att, ITransaction* tra, const QVariantList& params)
{
    InputMessage in;
    buildInput(in, stmt, params, att, tra);
    Status st;
    auto impl = std::make_unique<Cursor::Impl>();
    impl->att = att;
    impl->tra = tra;
    impl->meta = stmt->getOutputMetadata(&st);
    st.check();
    impl->columns = describe(impl->meta);
    for (const auto& c : impl->columns)
        impl->fields.append(c.field);
    const unsigned len = impl->meta->getMessageLength(&st);
    st.check();
    impl->buffer = QByteArray(int(len), '\0');
    impl->rs = stmt->openCursor(&st, tra, in.meta.get(), in.meta ? in.buffer.data() : nullptr, impl->meta, 0);
    st.check();
    return impl;
}

// Output values exist only when the statement has output columns, e.g. INSERT ... RETURNING ID
// yields a one-element list. Otherwise the list is empty.
QVariantList executeOn(IStatement* stmt, IAttachment* att, ITransaction* tra, const QVariantList& params)
{
    InputMessage in;
    buildInput(in, stmt, params, att, tra);
    Status st;
    Owned<IMessageMetadata> out(stmt->getOutputMetadata(&st));
    st.check();
    const unsigned count = out->getCount(&st);
    st.check();
    QByteArray outBuffer;
    QList<Column> columns;
    if (count > 0) {
        columns = describe(out.get());
        outBuffer = QByteArray(int(out->getMessageLength(&st)), '\0');
        st.check();
    }
    stmt->execute(&st, tra, in.meta.get(), in.meta ? in.buffer.data() : nullptr, count > 0 ? out.get() : nullptr,
                  count > 0 ? outBuffer.data() : nullptr);
    st.check();
    QVariantList result;
    for (const auto& c : columns)
        result.append(readValue(c, reinterpret_cast<const unsigned char*>(outBuffer.constData()), att, tra));
    return result;
}

} // namespace

// Runs in the connection's transaction, which is started here if none is open.
Cursor Statement::open(const QVariantList& params)
{
    Connection& c = *m_impl->conn;
    return Cursor(openOn(m_impl->stmt, c.attachment(), c.transaction(), params));
}

// A select returns only its first row, or an empty list when there are none. The cursor is closed
// when it goes out of scope.
QVariantList Statement::execute(const QVariantList& params)
{
    Connection& c = *m_impl->conn;
    if (isSelect()) {
        Cursor cur = open(params);
        return cur.next() ? cur.row() : QVariantList{};
    }
    return executeOn(m_impl->stmt, c.attachment(), c.transaction(), params);
}

// ---- Connection -----------------------------------------------------------------

Connection::Connection() = default;

// close() can throw from loading the client. The destructor reports that and does not let it out.
Connection::~Connection()
{
    try {
        close();
    } catch (const std::exception& e) {
        reportSwallowed(QStringLiteral("closing ") + m_database, e);
    }
}

// Any previous attachment is closed first, which also rolls back its transaction. An empty user or
// password is left out of the DPB. A negative forcedWrites leaves the database's setting as it is.
void Connection::attach(const QString& database, const Credentials& credentials, bool create, int forcedWrites)
{
    close();
    Client& c = loadedClient();
    Status st;
    Owned<IXpbBuilder> dpb(c.util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
    st.check();
    const QByteArray user = credentials.user.toUtf8();
    const QByteArray password = credentials.password.toUtf8();
    if (!user.isEmpty())
        dpb->insertString(&st, isc_dpb_user_name, user.constData());
    if (!password.isEmpty())
        dpb->insertString(&st, isc_dpb_password, password.constData());
    // The connection character set is WIN1251, matching the cp1251 encoding of all texts sent and
    // received.
    dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1251");
    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    if (create) {
        dpb->insertInt(&st, isc_dpb_page_size, 4096);
        dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1251");
        // Building the schema commits many times; syncing each one costs seconds.
        forcedWrites = 0;
    }
    if (forcedWrites >= 0)
        dpb->insertInt(&st, isc_dpb_force_write, forcedWrites);
    st.check();
    // File names go to the operating system as they are; the system speaks UTF-8.
    const QByteArray name = database.toUtf8();
    IAttachment* att =
        create ? c.provider->createDatabase(&st, name.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st))
               : c.provider->attachDatabase(&st, name.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    // On failure this throws with m_attachment null, since close() already ran.
    st.check();
    m_attachment = att;
    m_database = database;
    m_credentials = credentials;
}

// Forced writes can be switched only by attaching again. The pending transaction is rolled back by
// close().
void Connection::setForcedWrites(bool on)
{
    const QString database = m_database;
    const Credentials credentials = m_credentials;
    close();
    attach(database, credentials, false, on ? 1 : 0);
}

void Connection::open(const QString& database, const Credentials& credentials)
{
    attach(database, credentials, false);
}

void Connection::create(const QString& database, const Credentials& credentials)
{
    attach(database, credentials, true);
}

// An open transaction is rolled back, not committed. Calling close() without an attachment does
// nothing.
void Connection::close()
{
    if (m_transaction) {
        Status st;
        m_transaction->rollback(&st);
        if (st.failed())
            m_transaction->release();
        m_transaction = nullptr;
    }
    if (m_attachment) {
        Status st;
        m_attachment->detach(&st);
        if (st.failed()) {
            // A broken link cannot detach cleanly; drop it anyway.
            m_attachment->release();
        }
        m_attachment = nullptr;
    }
}

// A successful drop also ends the attachment. If it fails, check throws and m_attachment is kept.
void Connection::drop()
{
    if (!m_attachment)
        throw Error(QStringLiteral("Няма връзка с базата данни"));
    if (m_transaction) {
        Status st;
        m_transaction->rollback(&st);
        if (st.failed())
            m_transaction->release();
        m_transaction = nullptr;
    }
    Status st;
    m_attachment->dropDatabase(&st);
    st.check();
    m_attachment = nullptr;
}

bool Connection::isOpen() const
{
    return m_attachment != nullptr;
}

bool Connection::inTransaction() const
{
    return m_transaction != nullptr;
}

// Read committed with record versions reads the latest committed data. With nowait, a lock
// conflict fails at once instead of waiting. Does nothing when a transaction is already open.
void Connection::startTransaction()
{
    if (!m_attachment)
        throw Error(QStringLiteral("Няма връзка с базата данни"));
    if (m_transaction)
        return;
    Client& c = loadedClient();
    Status st;
    Owned<IXpbBuilder> tpb(c.util->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
    st.check();
    tpb->insertTag(&st, isc_tpb_read_committed);
    tpb->insertTag(&st, isc_tpb_rec_version);
    tpb->insertTag(&st, isc_tpb_nowait);
    tpb->insertTag(&st, isc_tpb_write);
    ITransaction* tra = m_attachment->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    st.check();
    m_transaction = tra;
}

// Every query path goes through here, so the first statement opens the transaction. It throws
// without an attachment.
ITransaction* Connection::transaction()
{
    startTransaction();
    return m_transaction;
}

namespace {

// Ends the transaction in hand through `end`; a retaining end keeps it open. Harmless
// without one.
template <typename End> void endTransaction(ITransaction*& transaction, bool retaining, End end)
{
    // If the end fails, check throws before the pointer is cleared, so the transaction stays in
    // hand for a rollback.
    if (!transaction)
        return;
    Status st;
    end(transaction, st);
    st.check();
    if (!retaining)
        transaction = nullptr;
}

} // namespace

void Connection::commit()
{
    endTransaction(m_transaction, false, [](ITransaction* t, Status& st) { t->commit(&st); });
}

void Connection::commitRetaining()
{
    endTransaction(m_transaction, true, [](ITransaction* t, Status& st) { t->commitRetaining(&st); });
}

void Connection::rollback()
{
    endTransaction(m_transaction, false, [](ITransaction* t, Status& st) { t->rollback(&st); });
}

void Connection::rollbackRetaining()
{
    endTransaction(m_transaction, true, [](ITransaction* t, Status& st) { t->rollbackRetaining(&st); });
}

// Starts the transaction if needed, encodes the SQL as WIN1251 (throwing on characters the code
// page lacks) and prepares it in dialect 3.
Statement Connection::prepare(const QString& sql)
{
    ITransaction* tra = transaction();
    const QByteArray text = encodeOrThrow(sql);
    Status st;
    IStatement* stmt = m_attachment->prepare(&st, tra, unsigned(text.size()), text.constData(), 3,
                                             IStatement::PREPARE_PREFETCH_METADATA);
    st.check();
    auto impl = std::make_unique<Statement::Impl>();
    impl->conn = this;
    impl->stmt = stmt;
    impl->type = stmt->getType(&st);
    st.check();
    return Statement(std::move(impl));
}

// The cursor takes over the prepared statement, so it outlives the Statement s, whose destructor
// then finds nothing to release. prepare() has already started the transaction used here.
Cursor Connection::query(const QString& sql, const QVariantList& params)
{
    Statement s = prepare(sql);
    if (!s.isSelect())
        throw Error(QStringLiteral("Заявката не връща редове: ") + sql);
    auto impl = openOn(s.m_impl->stmt, m_attachment, m_transaction, params);
    impl->stmt = s.m_impl->stmt; // the cursor now owns the statement
    s.m_impl->stmt = nullptr;
    return Cursor(std::move(impl));
}

// The prepared statement is released as soon as the call returns.
QVariantList Connection::execute(const QString& sql, const QVariantList& params)
{
    return prepare(sql).execute(params);
}

// ---- TransactionGuard -----------------------------------------------------------

TransactionGuard::TransactionGuard(Connection& db, End end) : m_db(db), m_end(end) {}

// A guard that was never committed rolls back when it goes out of scope.
TransactionGuard::~TransactionGuard()
{
    if (!m_done)
        rollback();
}

void TransactionGuard::commit()
{
    if (m_end == End::Retaining)
        m_db.commitRetaining();
    else
        m_db.commit();
    m_done = true;
}

// Never throws: a failed commit is followed by a rollback, and false is returned.
bool TransactionGuard::commitOrRollback() noexcept
{
    try {
        commit();
        return true;
    } catch (...) {
        rollback();
        return false;
    }
}

// m_done is set first, so the destructor will not roll back a second time even if this attempt
// fails. A retaining rollback keeps the transaction open.
void TransactionGuard::rollback() noexcept
{
    m_done = true;
    try {
        if (m_end == End::Retaining)
            m_db.rollbackRetaining();
        else
            m_db.rollback();
    } catch (const std::exception& e) {
        reportSwallowed(QStringLiteral("rollback"), e);
    }
}

} // namespace fb
