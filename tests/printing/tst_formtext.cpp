/*
 * Drives the report window (TformText) and the company data dialog (TformWhoAmI) headless, with
 * ScriptedInteraction recording every message, error, question and file proposal and feeding back
 * queued answers. initTestCase points HOME at a temporary folder and opens one demo database
 * shared by the report tests, while init and cleanup give each test or data row a fresh
 * ScriptedInteraction and a fresh temporary folder. Each report test builds its own window, points
 * its template directory at that folder, and replaces the printer dialog, file opener or mail
 * folder through setters, so printed papers land in PDF files. Those PDFs are read back with
 * pdftotext. The company dialog tests open their own empty databases and check what reaches the
 * CONFIG table.
 */
#include "data/format.h"
#include "documents/invoice_register.h"
#include "printing/report_data.h"
#include "printing/template_store.h"
#include "printing/ui/form_design.h"
#include "printing/ui/form_text.h"
#include "printing/ui/form_whoami.h"
#include "scripted_interaction.h"
#include "testdb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// The report window and the company data dialog, driven headless.
class TestFormText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void firstPrintOriginalThenCopies();
    void markedPrints_data();
    void markedPrints();
    void cancelledPrintPrintsNothing();
    void exports();
    void exportsNamedAfterThePaper_data();
    void exportsNamedAfterThePaper();
    void failingMasterQuery();
    void emailPaper_data();
    void emailPaper();
    void emailWithoutMailProgram();
    void hiddenDesigner_data();
    void hiddenDesigner();
    void rightClickWithoutKeysDoesNothing();
    void whoAmIOkWritesAllTen();
    void whoAmICancelWritesNothing();
    void whoAmIRefusesWhatCannotBeStored();

private:
    // Shared by the report tests: opened once in initTestCase and closed in cleanupTestCase; the
    // company dialog tests open their own databases instead.
    std::unique_ptr<TestDb> m_db;
    // Recreated in init for every test function and data row, so recorded messages, errors,
    // questions and queued answers never carry over from one row to the next.
    std::unique_ptr<ScriptedInteraction> m_ui;
    // Also recreated per row; it serves as template directory, export target and mail folder, so
    // each row starts with no template files and nothing saved.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The user's home for the whole run: his documents folder and settings are the test's.
    QTemporaryDir m_home;
    // ID of the first sale document (FSALE=1) in the demo data; every document-based report test
    // prints this one document.
    int m_docId = 0;
};

namespace {

// What the report window prints: a document's paper, or the first row of a query.
ReportSource documentSource(int docId)
{
    ReportSource source;
    source.docId = docId;
    return source;
}

// A source whose row comes from the given SQL instead of a document; failingMasterQuery shows
// prepareReport returning false when that query fails.
ReportSource querySource(const QString& sql)
{
    ReportSource source;
    source.masterQuery = sql;
    return source;
}

// Runs pdftotext with UTF-8 output to stdout; simplified() collapses line breaks and runs of
// spaces, so contains() checks do not depend on the layout. If the tool cannot start or the output
// is not ready within 30 s, the text comes back empty and the content checks fail.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// A wrong object name aborts the whole run through qFatal instead of failing one check, since the
// following click would dereference a null pointer.
QToolButton* button(const TformText& form, const char* name)
{
    auto* b = form.findChild<QToolButton*>(QString::fromLatin1(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}

} // namespace

// One demo shop for the report window; the company dialog tests make their own.
void TestFormText::initTestCase()
{
    // With XDG_CONFIG_HOME unset, settings and the Documents folder are found under HOME, so the
    // run never reads or writes the real user's configuration.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    // Opened with true, unlike the false databases of the company dialog tests, which start with
    // no whoami rows.
    m_db = std::make_unique<TestDb>(true);
    Td& td = m_db->open();
    td.LoadPricePolicy();
    // When no sale document exists, toInt gives 0 and the tests fail at their number > 0 and
    // custId > 0 checks.
    m_docId = td.QueryValue(QStringLiteral("SELECT FIRST 1 ID FROM DOC WHERE FSALE=1")).toInt();
}

void TestFormText::cleanupTestCase()
{
    // Closed here, before the temporary home folder member goes away with the test object.
    m_db.reset();
}

void TestFormText::init()
{
    m_ui = std::make_unique<ScriptedInteraction>();
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestFormText::cleanup()
{
    m_ui.reset();
    m_dir.reset();
}

// The window proposes ОРИГИНАЛ for the first print of an issued invoice and КОПИЕ after
// it; what was printed goes into the print log, a print given up does not.
void TestFormText::firstPrintOriginalThenCopies()
{
    Td& td = m_db->td();
    // The print log is keyed by this invoice number, not by the document ID.
    const int number = td.QueryValue(QStringLiteral("SELECT NINV FROM DOC WHERE ID=%1").arg(m_docId)).toInt();
    QVERIFY(number > 0);
    // An empty log is the precondition for the window to propose the original mark (1).
    QCOMPARE(InvoicePrintCount(td, number), 0);
    TformText form(td);
    form.setTemplateDir(m_dir->path());
    // Code 102 is the invoice paper; 101, used at the end, is the offer.
    QVERIFY(form.prepareReport(102, documentSource(m_docId)));
    QCOMPARE(form.proposedMark(), 1);
    // The proposed mark is shown as an underlined button.
    QVERIFY(button(form, "btnOriginal")->font().underline());
    // A chooser that returns false acts as a user closing the print dialog.
    form.setPrinterChooser([](QPrinter&) { return false; });
    button(form, "btnOriginal")->click();
    // The abandoned print leaves no row in the log, so the count is still 0.
    QCOMPARE(InvoicePrintCount(td, number), 0);
    // This chooser sends the job to a PDF file instead of a printer.
    form.setPrinterChooser([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir->filePath(QStringLiteral("first.pdf")));
        return true;
    });
    button(form, "btnOriginal")->click();
    QCOMPARE(InvoicePrintCount(td, number), 1);
    // After one logged print the proposal moves to copy (2), and the underline moves with it.
    QCOMPARE(form.proposedMark(), 2);
    QVERIFY(button(form, "btnCopy")->font().underline() && !button(form, "btnOriginal")->font().underline());
    // The user may still choose: a second ОРИГИНАЛ is recorded as such.
    button(form, "btnOriginal")->click();
    // Both original prints are logged with mark 1; the abandoned first attempt left no row, so
    // there are exactly two.
    QCOMPARE(td.QueryList(QStringLiteral("SELECT MARK FROM INVOICE_PRINTS WHERE NUM=%1").arg(number), true).texts,
             (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    // Papers that are no issued invoice propose nothing.
    QVERIFY(form.prepareReport(101, documentSource(m_docId)));
    // 0 means no mark is proposed.
    QCOMPARE(form.proposedMark(), 0);
}

void TestFormText::markedPrints_data()
{
    // mode is the watermark mode expected during printing (0 plain, 1 original, 2 copy); mark is
    // the word expected in the PDF, empty for none.
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("mark");
    QTest::newRow("plain") << "btnPrint" << 0 << "";
    QTest::newRow("original") << "btnOriginal" << 1 << "ОРИГИНАЛ";
    QTest::newRow("copy") << "btnCopy" << 2 << "КОПИЕ";
}

// The mark is in the printed paper only; the preview is prepared plainly before and after.
void TestFormText::markedPrints()
{
    Td& td = m_db->td();
    QFETCH(QString, buttonName);
    QFETCH(int, mode);
    QFETCH(QString, mark);
    TformText form(td);
    form.setTemplateDir(m_dir->path());
    QVERIFY(form.prepareReport(102, documentSource(m_docId)));
    QCOMPARE(form.windowTitle(), QStringLiteral("Печат"));
    const QString pdf = m_dir->filePath(QStringLiteral("printed.pdf"));
    QList<int> modesWhilePrinting;
    form.setPrinterChooser([&](QPrinter& printer) {
        // Recorded inside the chooser because the chooser runs while the print is under way; the
        // mode is read again after the click.
        modesWhilePrinting << form.watermarkMode();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    button(form, buttonName.toLatin1().constData())->click();
    // Exactly one print, in the button's mode; for example btnCopy gives {2}.
    QCOMPARE(modesWhilePrinting, QList<int>{mode});
    QCOMPARE(form.watermarkMode(), 0);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("ФАКТУРА")), qPrintable(text));
    // Each word appears only in its own row: in the copy row ОРИГИНАЛ must be absent and КОПИЕ
    // present.
    QCOMPARE(text.contains(QStringLiteral("ОРИГИНАЛ")), mark == QStringLiteral("ОРИГИНАЛ"));
    QCOMPARE(text.contains(QStringLiteral("КОПИЕ")), mark == QStringLiteral("КОПИЕ"));
    // The preview kept after printing carries neither mark.
    const QString preview = form.engine().document().toPlainText();
    QVERIFY(!preview.contains(QStringLiteral("ОРИГИНАЛ")) && !preview.contains(QStringLiteral("КОПИЕ")));
}

void TestFormText::cancelledPrintPrintsNothing()
{
    Td& td = m_db->td();
    TformText form(td);
    form.setTemplateDir(m_dir->path());
    QVERIFY(form.prepareReport(102, documentSource(m_docId)));
    // After a refused printer dialog the watermark is back at 0, and nothing is recorded in shown.
    form.setPrinterChooser([](QPrinter&) { return false; });
    button(form, "btnOriginal")->click();
    QCOMPARE(form.watermarkMode(), 0);
    QVERIFY(m_ui->shown.isEmpty());
}

void TestFormText::exports()
{
    Td& td = m_db->td();
    TformText form(td);
    form.setTemplateDir(m_dir->path());
    QVERIFY(form.prepareReport(101, documentSource(m_docId)));
    QStringList opened;
    // The desktop opens Word files here but has no PDF viewer.
    form.setFileOpener([&](const QString& path) {
        opened << path;
        return !path.endsWith(QLatin1String(".pdf"));
    });
    const QString rtf = m_dir->filePath(QStringLiteral("qub.rtf"));
    const QString pdf = m_dir->filePath(QStringLiteral("qub.pdf"));
    const QString jpg = m_dir->filePath(QStringLiteral("qub.jpg"));
    // The save dialogs are answered in order; the empty fourth answer cancels the second Word
    // export.
    m_ui->fileAnswers << rtf << pdf << jpg << QString();
    button(form, "btnWord")->click();
    button(form, "btnPdf")->click();
    button(form, "btnJpg")->click();
    button(form, "btnWord")->click(); // cancelled
    QVERIFY(QFile::exists(rtf) && QFile::exists(pdf) && QFile::exists(jpg));
    // Only the Word and PDF exports reach the opener; the image export and the cancelled one never
    // call it.
    QCOMPARE(opened, (QStringList{rtf, pdf}));
    // Where no viewer showed the file, the user is told where it went.
    QCOMPARE(m_ui->messages.size(), 2);
    QCOMPARE(m_ui->messages.at(0), QStringLiteral("Файлът е записан в ") + QDir::toNativeSeparators(pdf));
    QVERIFY2(m_ui->messages.at(1).startsWith(QStringLiteral("Файлът е записан в ") + m_dir->path()),
             qPrintable(m_ui->messages.at(1)));
    QVERIFY(pdfText(pdf).contains(QStringLiteral("ОФЕРТА")));

    // A path under a folder that does not exist makes the PDF export fail with one error, and the
    // opener is not called again.
    m_ui->fileAnswers << m_dir->filePath(QStringLiteral("no/such/folder/qub.pdf"));
    button(form, "btnPdf")->click();
    QCOMPARE(m_ui->errors.size(), 1);
    QCOMPARE(opened.size(), 2);
}

void TestFormText::exportsNamedAfterThePaper_data()
{
    // tenDigits marks papers whose number goes through FormatInvoiceNumber; offers use the plain
    // number.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("numberColumn");
    QTest::addColumn<bool>("tenDigits");
    QTest::newRow("invoice") << 102 << "Фактура"
                             << "NINV" << true;
    QTest::newRow("offer") << 101 << "Оферта"
                           << "NOFF" << false;
}

// The paper's own name in the user's documents folder; then the folder he saved in.
void TestFormText::exportsNamedAfterThePaper()
{
    Td& td = m_db->td();
    QFETCH(int, code);
    QFETCH(QString, paper);
    QFETCH(QString, numberColumn);
    QFETCH(bool, tenDigits);
    const int number =
        td.QueryValue(QStringLiteral("SELECT %1 FROM DOC WHERE ID=%2").arg(numberColumn, QString::number(m_docId)))
            .toInt();
    QVERIFY(number > 0);
    // For the invoice the name is the paper name, one space and a ten-digit number, hence
    // paper.size() + 11.
    const QString name = paper + QLatin1Char(' ') + (tenDigits ? FormatInvoiceNumber(number) : QString::number(number));
    if (tenDigits)
        QCOMPARE(name.size(), paper.size() + 11);

    TformText form(td);
    form.setTemplateDir(m_dir->path());
    form.setFileOpener([](const QString&) { return true; });
    QVERIFY(form.prepareReport(code, documentSource(m_docId)));
    // Created under the temporary HOME so the documents folder exists for the first proposal.
    const QString documents = m_home.filePath(QStringLiteral("Documents"));
    QVERIFY(QDir().mkpath(documents));
    const QString chosen = m_dir->filePath(QStringLiteral("папка"));
    QVERIFY(QDir().mkpath(chosen));
    // Three save dialogs: the first saves into the chosen folder, the other two cancel; every
    // proposed path is recorded in fileProposals.
    m_ui->fileAnswers << chosen + QLatin1Char('/') + name + QStringLiteral(".pdf") << QString() << QString();
    button(form, "btnPdf")->click();
    QVERIFY(QFile::exists(chosen + QLatin1Char('/') + name + QStringLiteral(".pdf")));
    button(form, "btnWord")->click(); // cancelled
    // The remembered folder is removed before the image export, so its proposal has to fall back
    // to the documents folder.
    QVERIFY(QDir(chosen).removeRecursively());
    button(form, "btnJpg")->click(); // cancelled
    const QStringList proposed = m_ui->fileProposals;
    // The first time in the documents folder: the remembered folder of an earlier row is
    // the test folder of that row, gone by now.
    QCOMPARE(proposed.value(0), documents + QLatin1Char('/') + name + QStringLiteral(".pdf"));
    // The next export is proposed where the user saved the last one.
    QCOMPARE(proposed.value(1), chosen + QLatin1Char('/') + name + QStringLiteral(".rtf"));
    // A remembered folder that is gone gives way to the documents folder.
    QCOMPARE(proposed.value(2), documents + QLatin1Char('/') + name + QStringLiteral(".jpg"));
    QVERIFY(m_ui->errors.isEmpty());
}

void TestFormText::emailPaper_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("stored");  // the customer's e-mail field
    QTest::addColumn<QString>("address"); // what the mail program gets; empty: none
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("numberColumn");
    // The first row's surrounding spaces must be trimmed away; the third row's value starts with
    // dashes and must not reach the mail program's arguments at all.
    QTest::newRow("invoice to the customer") << 102 << " anna@example.com "
                                             << "anna@example.com"
                                             << "Фактура"
                                             << "NINV";
    QTest::newRow("offer, no address") << 101 << ""
                                       << ""
                                       << "Оферта"
                                       << "NOFF";
    QTest::newRow("field that is no address") << 102 << "--cc=x@example.com"
                                              << ""
                                              << "Фактура"
                                              << "NINV";
}

// A stand-in xdg-email on PATH records the command line the window starts.
void TestFormText::emailPaper()
{
    Td& td = m_db->td();
    QFETCH(int, code);
    QFETCH(QString, stored);
    QFETCH(QString, address);
    QFETCH(QString, paper);
    QFETCH(QString, numberColumn);
    const int custId = td.QueryValue(QStringLiteral("SELECT CUSTID FROM DOC WHERE ID=%1").arg(m_docId)).toInt();
    QVERIFY(custId > 0);
    // The guard writes saved back and commits on every exit from the test, failed checks included.
    td.db.execute(QStringLiteral("UPDATE CUST SET EMAIL=? WHERE ID=?"), {stored, custId});
    const QString saved = td.QueryValue(QStringLiteral("SELECT EMAIL FROM CUST WHERE ID=%1").arg(custId)).toString();
    const auto restore = qScopeGuard([&] {
        td.db.execute(QStringLiteral("UPDATE CUST SET EMAIL=? WHERE ID=?"), {saved, custId});
        td.commitRetaining();
    });
    const QString number =
        td.QueryValue(QStringLiteral("SELECT %1 FROM DOC WHERE ID=%2").arg(numberColumn).arg(m_docId)).toString();
    QVERIFY(!number.isEmpty());
    // The company name from the whoami section, key 01, ends the mail subject.
    const QString company = td.ConfigGet(QStringLiteral("whoami"), QStringLiteral("01"));
    QVERIFY(!company.isEmpty());

    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    const QString record = m_dir->filePath(QStringLiteral("xdg-email.args"));
    QVERIFY(QDir().mkpath(bin));
    QFile script(bin + QStringLiteral("/xdg-email"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script prints each argument on its own line into a .part file and renames it only once
    // it is complete, so the wait below never reads a half-written record.
    script.write(
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && mv '%1.part' '%1'\n").arg(record).toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Put in front of PATH so this script is found before any installed xdg-email; PATH is
    // restored right after the click.
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);

    TformText form(td);
    form.setTemplateDir(m_dir->path());
    form.setMailDir(m_dir->filePath(QStringLiteral("data")));
    QVERIFY(form.prepareReport(code, documentSource(m_docId)));
    button(form, "btnEmail")->click();
    qputenv("PATH", path);
    QVERIFY2(m_ui->errors.isEmpty(), qPrintable(m_ui->errors.join('\n')));
    // The window may start the mail program without waiting for it, so the record is polled for up
    // to 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);

    QFile f(record);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(args.value(0), QStringLiteral("--utf8"));
    QCOMPARE(args.value(1), QStringLiteral("--subject"));
    // Subject: paper name, №, number, от and the company name.
    QCOMPARE(args.value(2), paper + QStringLiteral(" № ") + number + QStringLiteral(" от ") + company);
    QCOMPARE(args.value(3), QStringLiteral("--attach"));
    const QString pdf = args.value(4);
    QCOMPARE(QFileInfo(pdf).absolutePath(), m_dir->filePath(QStringLiteral("data")));
    QCOMPARE(QFileInfo(pdf).fileName(), paper + QLatin1Char('-') + number + QStringLiteral(".pdf"));
    // Group and others must have no read permission on the attached PDF.
    QCOMPARE(QFile::permissions(pdf) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QVERIFY(pdfText(pdf).contains(paper.toUpper()));
    QCOMPARE(args.value(5), address);
    // A given address is the sixth and last argument; without one there are exactly five.
    QCOMPARE(args.size(), address.isEmpty() ? 5 : 6);
}

// Without a mail program the paper is still saved, and the user is told where.
void TestFormText::emailWithoutMailProgram()
{
    Td& td = m_db->td();
    const QByteArray path = qgetenv("PATH");
    // PATH holds only the temporary folder, which contains no xdg-email.
    qputenv("PATH", QFile::encodeName(m_dir->path()));
    TformText form(td);
    form.setTemplateDir(m_dir->path());
    form.setMailDir(m_dir->filePath(QStringLiteral("data")));
    QVERIFY(form.prepareReport(101, documentSource(m_docId)));
    button(form, "btnEmail")->click();
    qputenv("PATH", path);
    QCOMPARE(m_ui->errors.size(), 1);
    // The single error names the missing program and the saved file, whose path starts with
    // data/Оферта-.
    QVERIFY2(m_ui->errors.first().contains(QStringLiteral("xdg-email")) &&
                 m_ui->errors.first().contains(m_dir->filePath(QStringLiteral("data/Оферта-"))),
             qPrintable(m_ui->errors.first()));
}

void TestFormText::failingMasterQuery()
{
    Td& td = m_db->td();
    TformText form(td);
    form.setTemplateDir(m_dir->path());
    // A failing master query makes prepareReport return false and report one error naming the
    // table.
    QVERIFY(!form.prepareReport(31, querySource(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"))));
    QCOMPARE(m_ui->errors.size(), 1);
    QVERIFY2(m_ui->errors.first().contains(QStringLiteral("NO_SUCH_TABLE")), qPrintable(m_ui->errors.first()));

    // The same window then prepares normally from a valid query, and the service protocol text
    // appears in the preview.
    QVERIFY(form.prepareReport(31, querySource(QStringLiteral("SELECT * FROM SERVICE"))));
    QVERIFY(form.engine().document().toPlainText().contains(QStringLiteral("СЕРВИЗЕН ПРОТОКОЛ")));
}

void TestFormText::hiddenDesigner_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("saved") << true;
    QTest::newRow("not saved") << false;
}

// The designed template is used at once; only "Yes" keeps it in the template file.
void TestFormText::hiddenDesigner()
{
    Td& td = m_db->td();
    QFETCH(bool, save);
    TformText form(td);
    form.setTemplateDir(m_dir->path());
    // For a negative code, prepareReport leaves a template file for -102 in the template folder,
    // which was empty before.
    QVERIFY(form.prepareReport(-102, documentSource(m_docId)));
    const QString file = TemplateFileName(-102, m_dir->path());
    QVERIFY(QFile::exists(file));
    const QString edited = QStringLiteral("<p>Нов шаблон за {{who1}}</p>");
    QString designerShowed;
    // Queued before the click because the designer runs as a modal dialog: the zero-delay timer
    // fires inside its event loop, sets the text, captures the preview and rejects the dialog.
    QTimer::singleShot(0, [&] {
        auto* designer = qobject_cast<TformDesign*>(QApplication::activeModalWidget());
        if (!designer)
            return;
        designer->setTemplateText(edited);
        designer->refreshPreview();
        designerShowed = designer->engine().document().toPlainText();
        designer->reject();
    });
    // The answer to the Save report question asked once the designer closes.
    m_ui->answers << save;
    // A right click with Ctrl, Alt and Shift held on the toolbar opens the designer;
    // rightClickWithoutKeysDoesNothing checks fewer keys.
    QTest::mouseClick(form.findChild<QToolBar*>(QStringLiteral("toolBar")), Qt::RightButton,
                      Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // {{who1}} is filled from the company data of the demo database.
    QCOMPARE(designerShowed, QStringLiteral("Нов шаблон за Компютри Люлин ООД"));
    QCOMPARE(m_ui->questions, QStringList{QStringLiteral("Save report ?")});
    QCOMPARE(form.engine().document().toPlainText(), QStringLiteral("Нов шаблон за Компютри Люлин ООД"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file holds the edited text only when the save question was answered with yes.
    QCOMPARE(QString::fromUtf8(f.readAll()) == edited, save);
}

void TestFormText::rightClickWithoutKeysDoesNothing()
{
    Td& td = m_db->td();
    TformText form(td);
    form.setTemplateDir(m_dir->path());
    QVERIFY(form.prepareReport(102, documentSource(m_docId)));
    // Ctrl alone on the toolbar, and Ctrl+Shift on a button, must not open the designer, so no
    // save question is ever asked.
    QTest::mouseClick(form.findChild<QToolBar*>(QStringLiteral("toolBar")), Qt::RightButton, Qt::ControlModifier);
    QTest::mouseClick(button(form, "btnJpg"), Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(m_ui->questions.isEmpty());
}

void TestFormText::whoAmIOkWritesAllTen()
{
    // A database without demo data, so CONFIG starts with no whoami rows and every box is empty.
    TestDb db(false);
    Td& td = db.open();
    {
        TformWhoAmI dialog(td);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Данни за фирмата"));
        const QList<QLineEdit*> boxes = dialog.findChildren<QLineEdit*>();
        QCOMPARE(boxes.size(), 10);
        for (const QLineEdit* box : boxes)
            QVERIFY(box->text().isEmpty());
        // Leading and trailing whitespace is trimmed, and the single quotes come back as double
        // quotes once stored.
        dialog.findChild<QLineEdit*>(QStringLiteral("box01"))->setText(QStringLiteral("  Фирма 'Х' ООД\t"));
        dialog.findChild<QLineEdit*>(QStringLiteral("box10"))->setText(QStringLiteral("STSABGSF"));
        // The write is checked again after the closing brace below destroys the dialog.
        dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        // Nothing is written before the dialog goes away.
        QCOMPARE(td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE SECTION='whoami'")).toInt(), 0);
    }
    // All ten keys are written, the empty ones too.
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE SECTION='whoami'")).toInt(), 10);
    // box10 is read back at index 0 and box01 at index 1; box05, left empty, gives an empty
    // string.
    const std::array<QString, 10> who = LoadWhoAmI(td);
    QCOMPARE(who[1], QStringLiteral("Фирма \"Х\" ООД"));
    QCOMPARE(who[0], QStringLiteral("STSABGSF"));
    QCOMPARE(who[5], QString());

    // A new dialog shows the stored name with its converted quotes.
    TformWhoAmI again(td);
    QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("box01"))->text(), QStringLiteral("Фирма \"Х\" ООД"));
}

void TestFormText::whoAmICancelWritesNothing()
{
    TestDb db(false);
    Td& td = db.open();
    {
        TformWhoAmI dialog(td);
        dialog.findChild<QLineEdit*>(QStringLiteral("box02"))->setText(QStringLiteral("BG999"));
        // Cancel discards the typed text, so CONFIG keeps no whoami rows.
        dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    }
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE SECTION='whoami'")).toInt(), 0);
}

void TestFormText::whoAmIRefusesWhatCannotBeStored()
{
    TestDb db(false);
    Td& td = db.open();
    // The refusal message is read from this local instance.
    ScriptedInteraction ui;
    {
        TformWhoAmI dialog(td);
        // Shown so that isVisible afterwards tells whether OK closed the dialog.
        dialog.show();
        dialog.findChild<QLineEdit*>(QStringLiteral("box01"))->setText(QStringLiteral("Müller ООД"));
        dialog.findChild<QLineEdit*>(QStringLiteral("box02"))->setText(QStringLiteral("BG999"));
        dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        // ü cannot be stored, so OK leaves the dialog open and reports the field caption and the
        // character.
        QVERIFY(dialog.isVisible());
        QCOMPARE(ui.errors, QStringList{QStringLiteral("„НАИМЕНОВАНИЕ“: Знакът „ü“ не може да се запише")});
        dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    }
    QCOMPARE(td.QueryValue(QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE SECTION='whoami'")).toInt(), 0);
}

QTEST_MAIN(TestFormText)
#include "tst_formtext.moc"
