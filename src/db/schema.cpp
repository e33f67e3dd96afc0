#include "db/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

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
    // An element's rows newest first: finding its group reads one row, however many
    // supplier versions the database keeps.
    "CREATE DESCENDING INDEX PL_TID_TS ON PL (TID, TS, ID)",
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
// description or the customer's name ignoring letter case, '' meaning no filter. The rows
// come oldest first (by ID), read in that order through the primary key, so the list
// needs no sort of its own.
const char* const kDocList =
    R"sql(CREATE OR ALTER PROCEDURE DOC_LIST (PTYPE INTEGER, PLODATE DATE, PHIDATE DATE, PTEXT VARCHAR(256))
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
    ORDER BY D.ID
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
// procedure call per item: the element's newest row that has a named group gives the
// group, and the group of the item before is not looked up again (an offer's items mostly
// come a group at a time). With the TID fixed, the order by TID, TS and ID descending is
// GET_ITEM_CAT's (a row without a time stamp last) and walks the index PL_TID_TS, so the
// rows of older versions are not read. A category name is at most CAT.NM long; declared so, a list
// sorts by it without handling a key three times as long.
const char* const kDocItems = R"sql(CREATE OR ALTER PROCEDURE DOC_ITEMS (PDOCID INTEGER)
RETURNS (ID INTEGER, TID INTEGER, CID INTEGER, PAYID INTEGER, DELIVDOCID INTEGER,
         NAME VARCHAR(192), CATEGORY VARCHAR(64),
         KTQTY DOUBLE PRECISION, KTPRC DOUBLE PRECISION, KTRAT DOUBLE PRECISION, KTBGL DOUBLE PRECISION,
         DTQTY DOUBLE PRECISION, DTPRC DOUBLE PRECISION, DTRAT DOUBLE PRECISION, DTBGL DOUBLE PRECISION,
         SERIAL VARCHAR(64), NOTE VARCHAR(128), WR1 VARCHAR(16), WR2 VARCHAR(16))
AS
DECLARE VARIABLE EPID INTEGER;
DECLARE VARIABLE LASTPID INTEGER;
DECLARE VARIABLE G VARCHAR(192);
DECLARE VARIABLE LASTCAT VARCHAR(64);
BEGIN
  LASTPID = NULL;
  LASTCAT = NULL;
  FOR SELECT I.ID, I.TID, I.CID, I.PAYID, I.DELIVDOCID, I.KTQTY, I.KTPRC, I.KTRAT, I.KTBGL,
             I.DTQTY, I.DTPRC, I.DTRAT, I.DTBGL, I.SERIAL, I.NOTE, I.WR1, I.WR2, T.TEXT
    FROM ITEM I LEFT JOIN TXT T ON T.ID = I.TID WHERE I.DOCID = :PDOCID
    INTO :ID, :TID, :CID, :PAYID, :DELIVDOCID, :KTQTY, :KTPRC, :KTRAT, :KTBGL, :DTQTY, :DTPRC, :DTRAT, :DTBGL,
         :SERIAL, :NOTE, :WR1, :WR2, :NAME
  DO BEGIN
    NAME = COALESCE(NAME, '');
    CATEGORY = '';
    FOR SELECT E.PID FROM PL E WHERE E.TID = :TID ORDER BY E.TID DESC, E.TS DESC, E.ID DESC INTO :EPID DO
    BEGIN
      IF (EPID = LASTPID) THEN
      BEGIN
        CATEGORY = COALESCE(LASTCAT, '');
        LEAVE;
      END
      SELECT GT.TEXT FROM PL GP JOIN TXT GT ON GT.ID = GP.TID WHERE GP.ID = :EPID INTO :G;
      IF (ROW_COUNT > 0) THEN
      BEGIN
        LASTPID = EPID;
        LASTCAT = NULL;
        IF (G IS NOT NULL) THEN
          SELECT FIRST 1 NM FROM CAT WHERE POSITION('~' || :G || '~' IN '~' || GRP) > 0 ORDER BY ID INTO :LASTCAT;
        CATEGORY = COALESCE(LASTCAT, '');
        LEAVE;
      END
    END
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

// Credit and debit notes: what a note says beyond its register row (the invoice it
// corrects, the reason) and its lines, kept for good like the register itself. Each with
// the system table and name that tell whether a database has it.
struct NoteSchemaObject {
    const char* systemTable;
    const char* nameColumn;
    const char* name;
    const char* sql;
};
const NoteSchemaObject kNoteSchema[] = {
    {"RDB$RELATIONS", "RDB$RELATION_NAME", "INVOICE_NOTE", R"sql(CREATE TABLE INVOICE_NOTE (
  NUM INTEGER NOT NULL,
  INVNUM INTEGER NOT NULL,
  REASON VARCHAR(256) NOT NULL,
  CONSTRAINT INVOICE_NOTE_NUM PRIMARY KEY (NUM),
  CONSTRAINT INVOICE_NOTE_REGISTER FOREIGN KEY (NUM) REFERENCES INVOICE_REGISTER (NUM),
  CONSTRAINT INVOICE_NOTE_INVOICE FOREIGN KEY (INVNUM) REFERENCES INVOICE_REGISTER (NUM)))sql"},
    {"RDB$RELATIONS", "RDB$RELATION_NAME", "INVOICE_NOTE_LINE", R"sql(CREATE TABLE INVOICE_NOTE_LINE (
  NUM INTEGER NOT NULL,
  LINE SMALLINT NOT NULL,
  ITEMID INTEGER,
  NAME VARCHAR(192) NOT NULL,
  QTY DOUBLE PRECISION NOT NULL,
  PRICE DOUBLE PRECISION NOT NULL,
  AMOUNT DOUBLE PRECISION NOT NULL,
  CONSTRAINT INVOICE_NOTE_LINE_KEY PRIMARY KEY (NUM, LINE),
  CONSTRAINT INVOICE_NOTE_LINE_NOTE FOREIGN KEY (NUM) REFERENCES INVOICE_NOTE (NUM)))sql"},
    {"RDB$TRIGGERS", "RDB$TRIGGER_NAME", "INVOICE_NOTE_BUD",
     R"sql(CREATE TRIGGER INVOICE_NOTE_BUD FOR INVOICE_NOTE ACTIVE BEFORE UPDATE OR DELETE POSITION 0 AS
BEGIN
  EXCEPTION INVOICE_RULE 'Издадено известие не се променя и не се изтрива.';
END)sql"},
    {"RDB$TRIGGERS", "RDB$TRIGGER_NAME", "INVOICE_NOTE_LINE_BUD",
     R"sql(CREATE TRIGGER INVOICE_NOTE_LINE_BUD FOR INVOICE_NOTE_LINE ACTIVE BEFORE UPDATE OR DELETE POSITION 0 AS
BEGIN
  EXCEPTION INVOICE_RULE 'Издадено известие не се променя и не се изтрива.';
END)sql"},
};

// The invoice register: one row per invoice number ever issued, kept for good. The
// triggers below hold its rules for every writer, the program or any SQL client.
const char* const kInvoiceRegister = R"sql(CREATE TABLE INVOICE_REGISTER (
  NUM INTEGER NOT NULL,
  KIND SMALLINT NOT NULL,
  DOCID INTEGER NOT NULL,
  ISSUED DATE NOT NULL,
  CURR VARCHAR(3),
  BASE DOUBLE PRECISION,
  VAT DOUBLE PRECISION,
  TOTAL DOUBLE PRECISION,
  VATRATE SMALLINT,
  BUYER_NM VARCHAR(128),
  BUYER_DN VARCHAR(16),
  BUYER_BS VARCHAR(16),
  BUYER_ADDRESS VARCHAR(128),
  ISSUED_BY VARCHAR(64),
  ISSUED_AT TIMESTAMP,
  STATE SMALLINT DEFAULT 0 NOT NULL,
  CANCEL_DATE DATE,
  CANCEL_REASON VARCHAR(256),
  CANCELLED_BY VARCHAR(64),
  CONSTRAINT INVOICE_REGISTER_NUM PRIMARY KEY (NUM),
  CONSTRAINT INVOICE_REGISTER_POSITIVE CHECK (NUM > 0),
  CONSTRAINT INVOICE_REGISTER_STATE CHECK (STATE IN (0, 1))))sql";

// The three invoice papers of a sale document: number column, date column, register kind.
struct InvoiceColumns {
    const char* number;
    const char* date;
    int kind;
};
const InvoiceColumns kInvoiceColumns[] = {{"NINV", "DINV", 1}, {"NCCB1", "DCCB1", 2}, {"NCCB2", "DCCB2", 3}};

// "any invoice number stands on the row" for the given row alias (OLD or NEW).
QString anyNumber(const QString& row)
{
    QStringList parts;
    for (const InvoiceColumns& c : kInvoiceColumns)
        parts << QStringLiteral("COALESCE(%1.%2, 0) <> 0").arg(row, QLatin1String(c.number));
    return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// Currency and item amounts of a document that holds only its advance invoice may change
// when the program converts it to the euro and says so in the transaction.
const char* const kConversionAllowed = "RDB$GET_CONTEXT('USER_TRANSACTION', 'QUB_ADVANCE_CONVERSION') = '1'";

// Before a DOC row changes: an issued number is never cleared or changed unless its
// register row was cancelled; a number once in the register is never written again;
// the date of issue stays; and while a number stands, what the paper states stays.
QString docInvoiceUpdateTrigger()
{
    QString body;
    for (const InvoiceColumns& c : kInvoiceColumns) {
        const QString n = QLatin1String(c.number), d = QLatin1String(c.date);
        body +=
            QStringLiteral(
                "  IF (COALESCE(OLD.%1, 0) <> 0 AND NEW.%1 IS DISTINCT FROM OLD.%1 AND NOT EXISTS "
                "(SELECT 1 FROM INVOICE_REGISTER R WHERE R.NUM = OLD.%1 AND R.STATE = 1)) THEN\n"
                "    EXCEPTION INVOICE_RULE 'Фактура № ' || OLD.%1 || ' е издадена: номерът на издадена фактура не се "
                "освобождава и не се сменя.';\n"
                "  IF (COALESCE(NEW.%1, 0) <> 0 AND NEW.%1 IS DISTINCT FROM OLD.%1 AND EXISTS "
                "(SELECT 1 FROM INVOICE_REGISTER R WHERE R.NUM = NEW.%1)) THEN\n"
                "    EXCEPTION INVOICE_RULE 'Номер ' || NEW.%1 || ' вече е издаден: номер на фактура "
                "не се дава втори път.';\n"
                "  IF (COALESCE(OLD.%1, 0) <> 0 AND NEW.%1 = OLD.%1 AND NEW.%2 IS DISTINCT FROM "
                "OLD.%2) THEN\n"
                "    EXCEPTION INVOICE_RULE 'Датата на издадена фактура не се сменя.';\n")
                .arg(n, d);
    }
    QStringList held;
    for (const InvoiceColumns& c : kInvoiceColumns)
        held << QStringLiteral("(COALESCE(NEW.%1, 0) <> 0 AND NEW.%1 = OLD.%1)").arg(QLatin1String(c.number));
    body += QStringLiteral("  IF (%1) THEN BEGIN\n"
                           "    IF (NEW.CUSTID IS DISTINCT FROM OLD.CUSTID OR NEW.DOCDATE IS DISTINCT FROM OLD.DOCDATE "
                           "OR NEW.DOCTYPE IS DISTINCT FROM OLD.DOCTYPE OR (OLD.FSALE <> 0 AND NEW.FSALE = 0)) THEN\n"
                           "      EXCEPTION INVOICE_RULE 'Документът има издадена фактура: клиентът, датата и "
                           "продажбата му не се променят.';\n"
                           "    IF ((NEW.CURR IS DISTINCT FROM OLD.CURR OR NEW.ADVCURR IS DISTINCT FROM OLD.ADVCURR OR "
                           "NEW.ADVNET IS DISTINCT FROM OLD.ADVNET) AND NOT (%2 AND COALESCE(NEW.NINV, 0) = 0 AND "
                           "COALESCE(NEW.NCCB2, 0) = 0)) THEN\n"
                           "      EXCEPTION INVOICE_RULE 'Документът има издадена фактура: валутата му не се "
                           "променя.';\n"
                           "  END\n")
                .arg(held.join(QStringLiteral(" OR ")), QLatin1String(kConversionAllowed));
    return QStringLiteral("CREATE TRIGGER DOC_INVOICE_BU FOR DOC ACTIVE BEFORE UPDATE POSITION 10 AS\n"
                          "BEGIN\n"
                          "  IF (OLD.DOCTYPE IS DISTINCT FROM 0 AND NEW.DOCTYPE IS DISTINCT FROM 0) THEN EXIT;\n"
                          "%1"
                          "END")
        .arg(body);
}

// After a DOC row is written: each new invoice number of a sale document goes into the
// register in the same transaction; a number already there fails on the register's key.
QString docInvoiceRegisterTrigger()
{
    QString body;
    for (const InvoiceColumns& c : kInvoiceColumns)
        body +=
            QStringLiteral("  IF (COALESCE(NEW.%1, 0) <> 0 AND (INSERTING OR NEW.%1 IS DISTINCT FROM OLD.%1)) "
                           "THEN\n"
                           "    INSERT INTO INVOICE_REGISTER (NUM, KIND, DOCID, ISSUED, CURR, ISSUED_BY, ISSUED_AT) "
                           "VALUES (NEW.%1, %3, NEW.ID, COALESCE(CAST(NEW.%2 AS DATE), CURRENT_DATE), NEW.CURR, "
                           "CURRENT_USER, CURRENT_TIMESTAMP);\n")
                .arg(QLatin1String(c.number), QLatin1String(c.date), QString::number(c.kind));
    return QStringLiteral("CREATE TRIGGER DOC_INVOICE_AIU FOR DOC ACTIVE AFTER INSERT OR UPDATE POSITION 10 AS\n"
                          "BEGIN\n"
                          "  IF (NEW.DOCTYPE IS DISTINCT FROM 0) THEN EXIT;\n"
                          "%1"
                          "END")
        .arg(body);
}

QString docInvoiceDeleteTrigger()
{
    return QStringLiteral("CREATE TRIGGER DOC_INVOICE_BD FOR DOC ACTIVE BEFORE DELETE POSITION 10 AS\n"
                          "BEGIN\n"
                          "  IF ((OLD.DOCTYPE = 0 AND %1) OR EXISTS (SELECT 1 FROM INVOICE_REGISTER R "
                          "WHERE R.DOCID = OLD.ID)) THEN\n"
                          "    EXCEPTION INVOICE_RULE 'Документ с издадена фактура не се изтрива.';\n"
                          "END")
        .arg(anyNumber(QStringLiteral("OLD")));
}

// Items of a document with an issued invoice: serial numbers, warranties and notes may
// change, nothing that the paper's amounts come from.
QString itemInvoiceTrigger()
{
    return QStringLiteral(
               "CREATE TRIGGER ITEM_INVOICE_BIUD FOR ITEM ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 10 AS\n"
               "DECLARE VARIABLE D INTEGER;\n"
               "DECLARE VARIABLE AMOUNTS SMALLINT;\n"
               "BEGIN\n"
               "  AMOUNTS = 0;\n"
               "  IF (UPDATING) THEN BEGIN\n"
               "    IF (NEW.DOCID IS NOT DISTINCT FROM OLD.DOCID AND NEW.TID IS NOT DISTINCT FROM OLD.TID AND "
               "NEW.KTQTY IS NOT DISTINCT FROM OLD.KTQTY AND NEW.KTPRC IS NOT DISTINCT FROM OLD.KTPRC AND "
               "NEW.KTRAT IS NOT DISTINCT FROM OLD.KTRAT AND NEW.KTBGL IS NOT DISTINCT FROM OLD.KTBGL) THEN EXIT;\n"
               "    IF (NEW.DOCID IS NOT DISTINCT FROM OLD.DOCID AND NEW.TID IS NOT DISTINCT FROM OLD.TID AND "
               "NEW.KTQTY IS NOT DISTINCT FROM OLD.KTQTY AND NEW.KTPRC IS NOT DISTINCT FROM OLD.KTPRC) THEN "
               "AMOUNTS = 1;\n"
               "  END\n"
               "  IF (DELETING OR UPDATING) THEN D = OLD.DOCID; ELSE D = NEW.DOCID;\n"
               "  IF (UPDATING AND NEW.DOCID IS DISTINCT FROM OLD.DOCID AND EXISTS (SELECT 1 FROM DOC "
               "WHERE ID = NEW.DOCID AND DOCTYPE = 0 AND %1)) THEN\n"
               "    EXCEPTION INVOICE_RULE 'Документът има издадена фактура: стоките му не се променят.';\n"
               "  IF (EXISTS (SELECT 1 FROM DOC WHERE ID = :D AND DOCTYPE = 0 AND %1 AND NOT (:AMOUNTS = 1 AND %2 "
               "AND COALESCE(NINV, 0) = 0 AND COALESCE(NCCB2, 0) = 0))) THEN\n"
               "    EXCEPTION INVOICE_RULE 'Документът има издадена фактура: стоките му не се променят.';\n"
               "END")
        .arg(anyNumber(QStringLiteral("DOC")).replace(QStringLiteral("DOC."), QString()),
             QLatin1String(kConversionAllowed));
}

// A register row is never deleted; its number, kind, document and date never change;
// what it states is written once; a cancellation is for good.
const char* const kRegisterUpdateTrigger =
    R"sql(CREATE TRIGGER INVOICE_REGISTER_BU FOR INVOICE_REGISTER ACTIVE BEFORE UPDATE POSITION 0 AS
BEGIN
  IF (NEW.NUM IS DISTINCT FROM OLD.NUM OR NEW.KIND IS DISTINCT FROM OLD.KIND OR NEW.DOCID IS DISTINCT FROM OLD.DOCID
      OR NEW.ISSUED IS DISTINCT FROM OLD.ISSUED) THEN
    EXCEPTION INVOICE_RULE 'Записът на издадена фактура не се променя.';
  IF (OLD.TOTAL IS NOT NULL AND (NEW.CURR IS DISTINCT FROM OLD.CURR OR NEW.BASE IS DISTINCT FROM OLD.BASE
      OR NEW.VAT IS DISTINCT FROM OLD.VAT OR NEW.TOTAL IS DISTINCT FROM OLD.TOTAL
      OR NEW.VATRATE IS DISTINCT FROM OLD.VATRATE OR NEW.BUYER_NM IS DISTINCT FROM OLD.BUYER_NM
      OR NEW.BUYER_DN IS DISTINCT FROM OLD.BUYER_DN OR NEW.BUYER_BS IS DISTINCT FROM OLD.BUYER_BS
      OR NEW.BUYER_ADDRESS IS DISTINCT FROM OLD.BUYER_ADDRESS)) THEN
    EXCEPTION INVOICE_RULE 'Сумите и купувачът на издадена фактура не се променят.';
  IF (OLD.STATE = 1 AND (NEW.STATE <> 1 OR NEW.CANCEL_DATE IS DISTINCT FROM OLD.CANCEL_DATE
      OR NEW.CANCEL_REASON IS DISTINCT FROM OLD.CANCEL_REASON OR NEW.CANCELLED_BY IS DISTINCT FROM OLD.CANCELLED_BY)) THEN
    EXCEPTION INVOICE_RULE 'Анулирането на фактура е окончателно.';
END)sql";

const char* const kRegisterDeleteTrigger =
    R"sql(CREATE TRIGGER INVOICE_REGISTER_BD FOR INVOICE_REGISTER ACTIVE BEFORE DELETE POSITION 0 AS
BEGIN
  EXCEPTION INVOICE_RULE 'Издадена фактура не се изтрива от регистъра.';
END)sql";

// Every invoice number the sale documents hold, oldest date of issue first (ties: the
// document made first), with what a register row records of it.
QString heldInvoiceNumbers()
{
    QStringList parts;
    for (const InvoiceColumns& c : kInvoiceColumns)
        parts << QStringLiteral("SELECT D.%1 AS NUM, %3 AS KIND, D.ID AS DOCID, CAST(D.%2 AS DATE) AS ISSUED, "
                                "D.CURR, C.NM, C.DN, C.BS, C.ADDRESS FROM DOC D LEFT JOIN CUST C ON C.ID = D.CUSTID "
                                "WHERE D.DOCTYPE = 0 AND COALESCE(D.%1, 0) > 0")
                     .arg(QLatin1String(c.number), QLatin1String(c.date), QString::number(c.kind));
    return parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 4 NULLS FIRST, 3, 2");
}

// A database made before the register: each number the documents hold becomes a row,
// the first paper that holds it; the amounts are filled in by the documents' own
// arithmetic afterwards. A number held twice keeps its row for the first paper only.
void fillInvoiceRegister(fb::Connection& db)
{
    fb::TransactionGuard work(db);
    QList<QVariantList> rows;
    {
        fb::Cursor c = db.query(heldInvoiceNumbers());
        while (c.next())
            rows << c.row();
    }
    QSet<int> seen;
    fb::Statement insert = db.prepare(
        QStringLiteral("INSERT INTO INVOICE_REGISTER (NUM, KIND, DOCID, ISSUED, CURR, BUYER_NM, BUYER_DN, BUYER_BS, "
                       "BUYER_ADDRESS, ISSUED_AT) VALUES (?, ?, ?, COALESCE(?, CURRENT_DATE), ?, ?, ?, ?, ?, "
                       "CURRENT_TIMESTAMP)"));
    for (const QVariantList& r : rows) {
        const int number = r.at(0).toInt();
        if (seen.contains(number))
            continue;
        seen.insert(number);
        insert.execute(r);
    }
    work.commit();
}

// The numbers two papers hold, each once with the documents that hold it; empty without.
QString duplicateInvoiceNumbersText(fb::Connection& db)
{
    QMap<int, QStringList> holders;
    {
        fb::Cursor c = db.query(QStringLiteral("SELECT X.NUM, D.DOCNUM FROM (%1) X JOIN DOC D ON D.ID = X.DOCID")
                                    .arg(heldInvoiceNumbers().section(QStringLiteral(" ORDER BY"), 0, 0)));
        while (c.next())
            holders[c.value(0).toInt()] << c.value(1).toString();
    }
    QStringList lines;
    for (auto it = holders.cbegin(); it != holders.cend(); ++it)
        if (it.value().size() > 1)
            lines << QStringLiteral("%1 (документи № %2)")
                         .arg(QString::number(it.key()), it.value().join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\n'));
}

// Whether the database holds a schema object: its name in the name column of a system
// table (RDB$RELATIONS and RDB$RELATION_NAME for a table, RDB$INDICES and RDB$INDEX_NAME
// for an index, ...).
bool holdsSchemaObject(fb::Connection& db, const char* systemTable, const char* nameColumn, const char* name)
{
    fb::Cursor c = db.query(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                                .arg(QLatin1String(systemTable), QLatin1String(nameColumn)),
                            {QString::fromLatin1(name)});
    return c.next() && c.value(0).toInt() > 0;
}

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
    out << InvoiceRegisterStatements() << NoteTableStatements() << InvoicePrintLogStatements();
    return out;
}

QStringList InvoiceRegisterStatements()
{
    return {QStringLiteral("CREATE EXCEPTION INVOICE_RULE 'Издадена фактура не се променя.'"),
            QString::fromUtf8(kInvoiceRegister),
            QStringLiteral("CREATE INDEX INVOICE_REGISTER_DOC ON INVOICE_REGISTER (DOCID)"),
            QStringLiteral("CREATE INDEX INVOICE_REGISTER_ISSUED ON INVOICE_REGISTER (ISSUED)"),
            docInvoiceUpdateTrigger(),
            docInvoiceRegisterTrigger(),
            docInvoiceDeleteTrigger(),
            itemInvoiceTrigger(),
            QString::fromUtf8(kRegisterUpdateTrigger),
            QString::fromUtf8(kRegisterDeleteTrigger)};
}

QStringList InvoicePrintLogStatements()
{
    return {QStringLiteral("CREATE TABLE INVOICE_PRINTS (\n"
                           "  NUM INTEGER NOT NULL,\n"
                           "  CODE SMALLINT NOT NULL,\n"
                           "  PRINTED_AT TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,\n"
                           "  PRINTED_BY VARCHAR(64),\n"
                           "  MARK SMALLINT DEFAULT 0 NOT NULL)"),
            QStringLiteral("CREATE INDEX INVOICE_PRINTS_NUM ON INVOICE_PRINTS (NUM)")};
}

void AddInvoicePrintLog(fb::Connection& db)
{
    if (holdsSchemaObject(db, "RDB$RELATIONS", "RDB$RELATION_NAME", "INVOICE_PRINTS"))
        return;
    if (db.inTransaction())
        db.commit();
    for (const QString& sql : InvoicePrintLogStatements()) {
        db.execute(sql);
        db.commit();
    }
}

void AddElementRowsIndex(fb::Connection& db)
{
    const bool made = holdsSchemaObject(db, "RDB$INDICES", "RDB$INDEX_NAME", "PL_TID_TS");
    const bool old = holdsSchemaObject(db, "RDB$INDICES", "RDB$INDEX_NAME", "PL_TID");
    if (made && !old)
        return;
    if (db.inTransaction())
        db.commit();
    if (!made) {
        db.execute(QStringLiteral("CREATE DESCENDING INDEX PL_TID_TS ON PL (TID, TS, ID)"));
        db.commit();
    }
    // The new index serves every lookup by TID the old one did.
    if (old) {
        db.execute(QStringLiteral("DROP INDEX PL_TID"));
        db.commit();
    }
}

QString AddInvoiceRegister(fb::Connection& db)
{
    if (holdsSchemaObject(db, "RDB$RELATIONS", "RDB$RELATION_NAME", "INVOICE_REGISTER"))
        return {};
    if (db.inTransaction())
        db.commit();
    // Definitions are committed one by one, so later ones can refer to earlier ones; should
    // one fail, the ones made are taken away again and the next opening tries anew.
    QStringList made;
    try {
        for (const QString& sql : InvoiceRegisterStatements()) {
            db.execute(sql);
            db.commit();
            made.prepend(sql.section(QLatin1Char(' '), 1, 2));
        }
        fillInvoiceRegister(db);
    } catch (const fb::Error&) {
        if (db.inTransaction())
            db.rollback();
        for (const QString& object : made) {
            try {
                db.execute(QStringLiteral("DROP ") + object);
                db.commit();
            } catch (const fb::Error&) {
                if (db.inTransaction())
                    db.rollback();
            }
        }
        throw;
    }
    return duplicateInvoiceNumbersText(db);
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
    for (const char* text : {kDocItems, kDocList}) {
        // Only a procedure whose text differs is replaced; the body is what the server keeps.
        const QString create = QString::fromUtf8(text);
        const QString name = create.section(QLatin1Char(' '), 4, 4);
        const QString body = create.mid(create.indexOf(QStringLiteral("\nAS\n")) + 4).trimmed();
        fb::Cursor c = db.query(
            QStringLiteral("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ?"), {name});
        const QString stored = c.next() ? c.value(0).toString().trimmed() : QString();
        c.close();
        if (stored == body)
            continue;
        // In use by another workstation, say, the procedure is not replaced: the guard rolls
        // back and the old text serves until the next opening.
        fb::TransactionGuard work(db, fb::TransactionGuard::End::Retaining);
        db.commitRetaining();
        db.execute(create);
        work.commit();
    }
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

QStringList NoteTableStatements()
{
    QStringList out;
    for (const NoteSchemaObject& o : kNoteSchema)
        out << QString::fromUtf8(o.sql);
    return out;
}

bool AddNoteTables(fb::Connection& db)
{
    if (db.inTransaction())
        db.commit();
    // Each definition is committed on its own, so later ones can refer to it; one that
    // failed is made at the next opening, the ones before it are not made twice.
    bool added = false;
    for (const NoteSchemaObject& o : kNoteSchema) {
        if (holdsSchemaObject(db, o.systemTable, o.nameColumn, o.name))
            continue;
        db.execute(QString::fromUtf8(o.sql));
        db.commit();
        added = true;
    }
    return added;
}
