#include "db/schema.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Tables keyed by a generator get it from a trigger when the insert gives no ID.
// An ID given explicitly (categories first copy the ids of their texts) moves the
// generator past it, so a later generated ID never collides with it.
QString idTrigger(const QString& table, const QString& generator)
{
    return QStringLiteral("CREATE TRIGGER %1_BI FOR %1 ACTIVE BEFORE INSERT POSITION 0 AS\n"
                          "DECLARE VARIABLE CUR BIGINT;\n"
                          "BEGIN\n"
                          "  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(%2, 1);\n"
                          "  ELSE BEGIN\n"
                          "    CUR = GEN_ID(%2, 0);\n"
                          "    IF (NEW.ID > CUR) THEN CUR = GEN_ID(%2, NEW.ID - CUR);\n"
                          "  END\n"
                          "END")
        .arg(table, generator);
}

const char* const kTables[] = {
    R"sql(CREATE TABLE PL (
  ID INTEGER NOT NULL PRIMARY KEY,
  NN SMALLINT DEFAULT 0,
  TS TIMESTAMP,
  PID INTEGER,
  TID INTEGER,
  P1 DOUBLE PRECISION,
  P2 DOUBLE PRECISION,
  P3 DOUBLE PRECISION))sql",
    "CREATE INDEX PL_TID ON PL (TID)",
    "CREATE INDEX PL_PID ON PL (PID)",
    "CREATE INDEX PL_NN_TS ON PL (NN, TS)",
    R"sql(CREATE TABLE TXT (
  ID INTEGER NOT NULL PRIMARY KEY,
  NN SMALLINT,
  LVL SMALLINT,
  TEXT VARCHAR(192)))sql",
    "CREATE INDEX TXT_NN_LVL ON TXT (NN, LVL)",
    R"sql(CREATE TABLE CAT (
  ID INTEGER NOT NULL PRIMARY KEY,
  NM VARCHAR(64) NOT NULL,
  GRP VARCHAR(32000) DEFAULT '' NOT NULL,
  PROC DOUBLE PRECISION DEFAULT 0 NOT NULL))sql",
    R"sql(CREATE TABLE DOC (
  ID INTEGER NOT NULL PRIMARY KEY,
  DOCTYPE SMALLINT,
  DOCNUM INTEGER NOT NULL,
  DOCDATE DATE NOT NULL,
  DOCTEXT VARCHAR(256) NOT NULL,
  NOTE VARCHAR(128) DEFAULT '' NOT NULL,
  CUSTID INTEGER DEFAULT 0 NOT NULL,
  PAID DOUBLE PRECISION,
  PAYCURR VARCHAR(3) DEFAULT '' NOT NULL,
  PAYSUM DOUBLE PRECISION,
  FOFFER SMALLINT DEFAULT 0 NOT NULL,
  FSTOCK SMALLINT DEFAULT 0 NOT NULL,
  FSALE SMALLINT DEFAULT 0 NOT NULL,
  NOFF INTEGER, DOFF TIMESTAMP,
  NINV INTEGER, DINV TIMESTAMP,
  NWAR INTEGER, DWAR TIMESTAMP,
  NPRO INTEGER, DPRO TIMESTAMP,
  NCCB1 INTEGER, DCCB1 TIMESTAMP,
  NCCB2 INTEGER, DCCB2 TIMESTAMP,
  PAYWAY VARCHAR(8), PAYWAY1 VARCHAR(8), PAYWAY2 VARCHAR(8),
  DOCVOID SMALLINT DEFAULT 0,
  CURR VARCHAR(3) DEFAULT 'BGN' NOT NULL,
  ADVCURR VARCHAR(3),
  ADVNET DOUBLE PRECISION))sql",
    "CREATE INDEX DOC_TYPE_DATE ON DOC (DOCTYPE, DOCDATE)",
    R"sql(CREATE TABLE ITEM (
  ID INTEGER NOT NULL PRIMARY KEY,
  DOCID INTEGER,
  TID INTEGER,
  CID INTEGER,
  KTQTY DOUBLE PRECISION, KTPRC DOUBLE PRECISION, KTRAT DOUBLE PRECISION, KTBGL DOUBLE PRECISION,
  DTQTY DOUBLE PRECISION, DTPRC DOUBLE PRECISION, DTRAT DOUBLE PRECISION, DTBGL DOUBLE PRECISION,
  SERIAL VARCHAR(64),
  NOTE VARCHAR(128),
  PAYID INTEGER,
  DELIVDOCID INTEGER,
  WR1 VARCHAR(16),
  WR2 VARCHAR(16)))sql",
    "CREATE INDEX ITEM_DOCID ON ITEM (DOCID)",
    "CREATE INDEX ITEM_TID ON ITEM (TID)",
    R"sql(CREATE TABLE CUST (
  ID INTEGER NOT NULL PRIMARY KEY,
  NUM VARCHAR(8),
  GRP VARCHAR(64),
  NM VARCHAR(128),
  DN VARCHAR(16),
  BS VARCHAR(16),
  PHONE1 VARCHAR(32), PHONE2 VARCHAR(32),
  EMAIL VARCHAR(32),
  BANKNAME VARCHAR(64),
  BANKACNT VARCHAR(64),
  FLAG VARCHAR(4),
  ADDRESS VARCHAR(128),
  MOL1 VARCHAR(64), MOL2 VARCHAR(64),
  EGN VARCHAR(16),
  IDCARD VARCHAR(16)))sql",
    R"sql(CREATE TABLE RATIO (
  ID INTEGER NOT NULL PRIMARY KEY,
  RDATE DATE,
  RUSD DOUBLE PRECISION,
  REUR DOUBLE PRECISION))sql",
    "CREATE INDEX RATIO_RDATE ON RATIO (RDATE)",
    R"sql(CREATE TABLE SERVICE (
  ID INTEGER NOT NULL PRIMARY KEY,
  NUM INTEGER NOT NULL,
  D1 TIMESTAMP,
  D2 TIMESTAMP,
  CUST VARCHAR(64),
  COMP VARCHAR(64),
  FAIL VARCHAR(64),
  SERN VARCHAR(64),
  NOTE VARCHAR(64),
  PRC DOUBLE PRECISION,
  CURR VARCHAR(3) DEFAULT 'BGN' NOT NULL))sql",
    R"sql(CREATE TABLE CONFIG (
  ID INTEGER NOT NULL PRIMARY KEY,
  SECTION VARCHAR(64),
  KEYWORD VARCHAR(64),
  VALUE1 VARCHAR(1024),
  CONSTRAINT CONFIG_KEY UNIQUE (SECTION, KEYWORD)))sql",
    R"sql(CREATE TABLE FILES (
  ID INTEGER NOT NULL PRIMARY KEY,
  CODE SMALLINT,
  TEXT BLOB SUB_TYPE 1,
  REPORT BLOB SUB_TYPE 0))sql",
};

const char* const kGenerators[] = {"GEN_PL_ID",      "GEN_TXT_ID",  "GEN_CAT_ID",   "GEN_DOC_ID",   "GEN_ITEM_ID",
                                   "GEN_SERVICE_ID", "GEN_CUST_ID", "GEN_RATIO_ID", "GEN_CONFIG_ID"};

// The element's category: the category whose group list names the group that holds
// the element's newest price row.
const char* const kGetItemCat = R"sql(CREATE PROCEDURE GET_ITEM_CAT (ETID INTEGER)
RETURNS (ID INTEGER, CATEGORY VARCHAR(192), PROC DOUBLE PRECISION)
AS
DECLARE VARIABLE G VARCHAR(192);
BEGIN
  G = NULL;
  SELECT FIRST 1 T.TEXT FROM PL E
    JOIN PL GP ON GP.ID = E.PID
    JOIN TXT T ON T.ID = GP.TID
    WHERE E.TID = :ETID
    ORDER BY E.TS DESC NULLS LAST, E.ID DESC
    INTO :G;
  IF (G IS NOT NULL) THEN
    FOR SELECT FIRST 1 ID, NM, PROC FROM CAT
      WHERE POSITION('~' || :G || '~' IN '~' || GRP) > 0
      ORDER BY ID
      INTO :ID, :CATEGORY, :PROC
    DO SUSPEND;
END)sql";

const char* const kGetItemName = R"sql(CREATE PROCEDURE GET_ITEM_NAME (ETID INTEGER)
RETURNS (NAME VARCHAR(192))
AS
BEGIN
  FOR SELECT TEXT FROM TXT WHERE ID = :ETID INTO :NAME DO SUSPEND;
END)sql";

// One top row per list, its groups, and their elements; the supplier list shows its
// newest version, each group's category markup looked up once for all its elements.
const char* const kPricelist = R"sql(CREATE PROCEDURE PRICELIST (LISTNN INTEGER)
RETURNS (ID INTEGER, PID INTEGER, TID INTEGER, TEXT VARCHAR(192),
         P1 DOUBLE PRECISION, P2 DOUBLE PRECISION, P3 DOUBLE PRECISION,
         FL CHAR(1), CH DOUBLE PRECISION, PROC DOUBLE PRECISION)
AS
DECLARE VARIABLE TSV TIMESTAMP;
DECLARE VARIABLE TOPID INTEGER;
DECLARE VARIABLE GID INTEGER;
DECLARE VARIABLE GTEXT VARCHAR(192);
DECLARE VARIABLE GPROC DOUBLE PRECISION;
BEGIN
  TOPID = -1 - LISTNN;
  TSV = NULL;
  IF (LISTNN <> 0) THEN
    SELECT MAX(TS) FROM PL WHERE NN = :LISTNN INTO :TSV;
  ID = TOPID; PID = 0; TID = 0; P1 = NULL; P2 = NULL; P3 = NULL; FL = 'T'; CH = NULL; PROC = NULL;
  IF (LISTNN = 0) THEN
    TEXT = 'ПОТРЕБИТЕЛСКА ЛИСТА';
  ELSE IF (LISTNN = 1) THEN
    TEXT = 'МОСТ';
  ELSE
    TEXT = 'ЛИСТА ' || LISTNN;
  IF (TSV IS NOT NULL) THEN
    TEXT = TEXT || ' ' || LPAD(EXTRACT(DAY FROM TSV), 2, '0') || '.' || LPAD(EXTRACT(MONTH FROM TSV), 2, '0')
           || '.' || EXTRACT(YEAR FROM TSV);
  SUSPEND;
  FOR SELECT G.ID, G.TID, T.TEXT FROM PL G LEFT JOIN TXT T ON T.ID = G.TID
    WHERE G.NN = :LISTNN AND G.PID = 0 AND (:LISTNN = 0 OR G.TS = :TSV)
    ORDER BY T.TEXT, G.ID
    INTO :GID, :TID, :GTEXT
  DO BEGIN
    ID = GID; PID = TOPID; TEXT = GTEXT; P1 = NULL; P2 = NULL; P3 = NULL; FL = 'G'; PROC = NULL;
    SUSPEND;
    GPROC = NULL;
    IF (LISTNN <> 0) THEN
      SELECT FIRST 1 PROC FROM CAT WHERE POSITION('~' || :GTEXT || '~' IN '~' || GRP) > 0 ORDER BY ID INTO :GPROC;
    FOR SELECT E.ID, E.TID, T.TEXT, E.P1, E.P2, E.P3 FROM PL E LEFT JOIN TXT T ON T.ID = E.TID
      WHERE E.PID = :GID
      ORDER BY T.TEXT, E.ID
      INTO :ID, :TID, :TEXT, :P1, :P2, :P3
    DO BEGIN
      PID = GID; FL = 'E';
      PROC = CASE WHEN LISTNN = 0 THEN NULL ELSE GPROC END;
      IF (LISTNN <> 0 AND P1 IS NULL) THEN P1 = 0;
      SUSPEND;
    END
  END
END)sql";

// Dates bound DOCDATE inclusively, null meaning no bound; the text matches the
// description or the customer's name ignoring letter case, '' meaning no filter.
const char* const kDocList =
    R"sql(CREATE PROCEDURE DOC_LIST (PTYPE INTEGER, PLODATE DATE, PHIDATE DATE, PTEXT VARCHAR(256))
RETURNS (ID INTEGER, DOCNUM INTEGER, DOCDATE DATE, DOCTEXT VARCHAR(256), CUSTNM VARCHAR(128), SOLD VARCHAR(16))
AS
DECLARE VARIABLE FSALE SMALLINT;
DECLARE VARIABLE NINV INTEGER;
BEGIN
  PTEXT = COALESCE(PTEXT, '');
  FOR SELECT D.ID, D.DOCNUM, D.DOCDATE, D.DOCTEXT, C.NM, D.FSALE, D.NINV
    FROM DOC D LEFT JOIN CUST C ON C.ID = D.CUSTID
    WHERE D.DOCTYPE = :PTYPE
      AND (:PLODATE IS NULL OR D.DOCDATE >= :PLODATE)
      AND (:PHIDATE IS NULL OR D.DOCDATE <= :PHIDATE)
      AND (:PTEXT = '' OR D.DOCTEXT CONTAINING :PTEXT OR C.NM CONTAINING :PTEXT)
    INTO :ID, :DOCNUM, :DOCDATE, :DOCTEXT, :CUSTNM, :FSALE, :NINV
  DO BEGIN
    IF (COALESCE(NINV, 0) <> 0) THEN
      SOLD = LPAD(NINV, 10, '0');
    ELSE IF (FSALE <> 0) THEN
      SOLD = 'продадена';
    ELSE
      SOLD = '';
    SUSPEND;
  END
END)sql";

// The category is the element's category of today (GET_ITEM_CAT), not the one stored
// with the item, so lists, papers and the item editor agree after categories change.
// Name and category are worked out here as GET_ITEM_NAME and GET_ITEM_CAT do, without a
// procedure call per item, and the categories are searched once for each run of items
// from one group.
const char* const kDocItems = R"sql(CREATE OR ALTER PROCEDURE DOC_ITEMS (PDOCID INTEGER)
RETURNS (ID INTEGER, TID INTEGER, CID INTEGER, PAYID INTEGER, DELIVDOCID INTEGER,
         NAME VARCHAR(192), CATEGORY VARCHAR(192),
         KTQTY DOUBLE PRECISION, KTPRC DOUBLE PRECISION, KTRAT DOUBLE PRECISION, KTBGL DOUBLE PRECISION,
         DTQTY DOUBLE PRECISION, DTPRC DOUBLE PRECISION, DTRAT DOUBLE PRECISION, DTBGL DOUBLE PRECISION,
         SERIAL VARCHAR(64), NOTE VARCHAR(128), WR1 VARCHAR(16), WR2 VARCHAR(16))
AS
DECLARE VARIABLE G VARCHAR(192);
DECLARE VARIABLE LASTG VARCHAR(192);
DECLARE VARIABLE LASTCAT VARCHAR(192);
BEGIN
  LASTG = NULL;
  LASTCAT = NULL;
  FOR SELECT I.ID, I.TID, I.CID, I.PAYID, I.DELIVDOCID, I.KTQTY, I.KTPRC, I.KTRAT, I.KTBGL,
             I.DTQTY, I.DTPRC, I.DTRAT, I.DTBGL, I.SERIAL, I.NOTE, I.WR1, I.WR2, T.TEXT
    FROM ITEM I LEFT JOIN TXT T ON T.ID = I.TID WHERE I.DOCID = :PDOCID
    INTO :ID, :TID, :CID, :PAYID, :DELIVDOCID, :KTQTY, :KTPRC, :KTRAT, :KTBGL, :DTQTY, :DTPRC, :DTRAT, :DTBGL,
         :SERIAL, :NOTE, :WR1, :WR2, :NAME
  DO BEGIN
    NAME = COALESCE(NAME, '');
    G = NULL;
    SELECT FIRST 1 GT.TEXT FROM PL E
      JOIN PL GP ON GP.ID = E.PID
      JOIN TXT GT ON GT.ID = GP.TID
      WHERE E.TID = :TID
      ORDER BY E.TS DESC NULLS LAST, E.ID DESC
      INTO :G;
    IF (G IS DISTINCT FROM LASTG) THEN
    BEGIN
      LASTG = G;
      LASTCAT = NULL;
      IF (G IS NOT NULL) THEN
        SELECT FIRST 1 NM FROM CAT WHERE POSITION('~' || :G || '~' IN '~' || GRP) > 0 ORDER BY ID INTO :LASTCAT;
    END
    CATEGORY = COALESCE(LASTCAT, '');
    SUSPEND;
  END
END)sql";

// Deleting a document takes its items with it.
const char* const kDocDeleteTrigger = R"sql(CREATE TRIGGER DOC_AD FOR DOC ACTIVE AFTER DELETE POSITION 0 AS
BEGIN
  DELETE FROM ITEM WHERE DOCID = OLD.ID;
END)sql";

// A new item gets its category at once; the ID comes from the generator.
const char* const kItemTrigger = R"sql(CREATE TRIGGER ITEM_BI FOR ITEM ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_ITEM_ID, 1);
  IF (NEW.CID IS NULL AND NEW.TID IS NOT NULL) THEN
    SELECT FIRST 1 ID FROM GET_ITEM_CAT(NEW.TID) INTO NEW.CID;
END)sql";

// The program enters the dollar rate only; the lev is fixed to the euro.
const char* const kRatioTrigger = R"sql(CREATE TRIGGER RATIO_BI FOR RATIO ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_RATIO_ID, 1);
  IF (NEW.REUR IS NULL) THEN NEW.REUR = 1.95583;
END)sql";

const char* const kFilesTrigger = R"sql(CREATE TRIGGER FILES_BI FOR FILES ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = NEW.CODE;
END)sql";

} // namespace

QStringList SchemaStatements()
{
    QStringList out;
    for (const char* g : kGenerators)
        out << QStringLiteral("CREATE SEQUENCE %1").arg(QLatin1String(g));
    for (const char* t : kTables)
        out << QString::fromUtf8(t);
    out << QString::fromUtf8(kGetItemName) << QString::fromUtf8(kGetItemCat) << QString::fromUtf8(kPricelist)
        << QString::fromUtf8(kDocList) << QString::fromUtf8(kDocItems);
    out << idTrigger(QStringLiteral("PL"), QStringLiteral("GEN_PL_ID"))
        << idTrigger(QStringLiteral("TXT"), QStringLiteral("GEN_TXT_ID"))
        << idTrigger(QStringLiteral("CAT"), QStringLiteral("GEN_CAT_ID"))
        << idTrigger(QStringLiteral("DOC"), QStringLiteral("GEN_DOC_ID"))
        << idTrigger(QStringLiteral("SERVICE"), QStringLiteral("GEN_SERVICE_ID"))
        << idTrigger(QStringLiteral("CONFIG"), QStringLiteral("GEN_CONFIG_ID"))
        << idTrigger(QStringLiteral("CUST"), QStringLiteral("GEN_CUST_ID")) << QString::fromUtf8(kItemTrigger)
        << QString::fromUtf8(kRatioTrigger) << QString::fromUtf8(kFilesTrigger) << QString::fromUtf8(kDocDeleteTrigger);
    return out;
}

QDate DefaultEuroSince()
{
    return QDate(2026, 1, 1);
}

QStringList CurrencyConfigStatements(const QDate& euroSince)
{
    const QDate since = euroSince.isValid() ? euroSince : DefaultEuroSince();
    return {QStringLiteral("INSERT INTO CONFIG (SECTION, KEYWORD, VALUE1) VALUES ('currency', 'home', 'EUR')"),
            QStringLiteral("INSERT INTO CONFIG (SECTION, KEYWORD, VALUE1) VALUES ('currency', 'since', '%1')")
                .arg(since.toString(Qt::ISODate))};
}

bool UpgradeSchema(fb::Connection& db)
{
    bool recorded = false;
    {
        fb::Cursor c = db.query(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS "
                                               "WHERE RDB$RELATION_NAME='DOC' AND RDB$FIELD_NAME='CURR'"));
        recorded = c.next() && c.value(0).toInt() > 0;
    }
    if (recorded)
        return false;
    if (db.inTransaction())
        db.commit();
    // One transaction: the columns and the settings come together or not at all. The
    // documents already there read the column's default, leva.
    fb::TransactionGuard work(db);
    db.execute(QStringLiteral("ALTER TABLE DOC ADD CURR VARCHAR(3) DEFAULT 'BGN' NOT NULL"));
    db.execute(QStringLiteral("ALTER TABLE DOC ADD ADVCURR VARCHAR(3)"));
    db.execute(QStringLiteral("ALTER TABLE DOC ADD ADVNET DOUBLE PRECISION"));
    for (const QString& sql : CurrencyConfigStatements())
        db.execute(sql);
    work.commit();
    return true;
}

bool RecordServiceCurrency(fb::Connection& db)
{
    {
        fb::Cursor c = db.query(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS "
                                               "WHERE RDB$RELATION_NAME='SERVICE' AND RDB$FIELD_NAME='CURR'"));
        if (c.next() && c.value(0).toInt() > 0)
            return false;
    }
    if (db.inTransaction())
        db.commit();
    // The protocols already there read the column's default: their prices were typed in leva.
    fb::TransactionGuard work(db);
    db.execute(QStringLiteral("ALTER TABLE SERVICE ADD CURR VARCHAR(3) DEFAULT 'BGN' NOT NULL"));
    work.commit();
    return true;
}

void UpdateStoredProcedures(fb::Connection& db)
{
    // Only a procedure whose text differs is replaced; the body is what the server keeps.
    const QString create = QString::fromUtf8(kDocItems);
    const QString body = create.mid(create.indexOf(QStringLiteral("\nAS\n")) + 4).trimmed();
    fb::Cursor c = db.query(
        QStringLiteral("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'DOC_ITEMS'"));
    const QString stored = c.next() ? c.value(0).toString().trimmed() : QString();
    c.close();
    if (stored == body)
        return;
    // In use by another workstation, say, the procedure is not replaced: the guard rolls
    // back and the old text serves until the next opening.
    fb::TransactionGuard work(db, fb::TransactionGuard::End::Retaining);
    db.commitRetaining();
    db.execute(create);
    work.commit();
}

void CreateDatabase(const QString& database, const fb::Credentials& credentials, bool demo,
                    const QList<SeedFile>& templates, const QDate& euroSince)
{
    fb::Connection db;
    db.create(database, credentials);
    // A file made here holds the shop's data (customers' names, identity cards): the
    // owner's only. A server's database is the server's business.
    if (QFileInfo(database).isFile())
        ::chmod(QFile::encodeName(database).constData(), S_IRUSR | S_IWUSR);
    // Each definition is committed on its own, so later ones can refer to it.
    for (const QString& sql : SchemaStatements()) {
        db.execute(sql);
        db.commit();
    }
    db.execute(QStringLiteral("INSERT INTO CONFIG (SECTION, KEYWORD, VALUE1) VALUES ('db', 'ver', '311')"));
    for (const QString& sql : CurrencyConfigStatements(euroSince))
        db.execute(sql);
    fb::Statement insert = db.prepare(QStringLiteral("INSERT INTO FILES (ID, CODE, REPORT) VALUES (?, ?, ?)"));
    for (const SeedFile& file : templates)
        insert.execute({file.code, file.code, file.content});
    if (demo)
        InsertDemoData(db, euroSince.isValid() ? euroSince : DefaultEuroSince());
    db.commit();
    // The shop's data is written through to the disk from now on.
    db.setForcedWrites(true);
    db.close();
}

void WidenColumns(fb::Connection& db)
{
    fb::Cursor c = db.query(QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R "
                                           "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                                           "WHERE R.RDB$RELATION_NAME = 'CAT' AND R.RDB$FIELD_NAME = 'GRP'"));
    const int width = c.next() ? c.value(0).toInt() : kCategoryGroupListLength;
    c.close();
    if (width >= kCategoryGroupListLength)
        return;
    db.execute(QStringLiteral("ALTER TABLE CAT ALTER COLUMN GRP TYPE VARCHAR(%1)").arg(kCategoryGroupListLength));
    db.commitRetaining();
}
