/*
 * A monthly sales ledger viewer. Each change of the month, or a press of "Покажи", rereads the
 * ledger for that month into m_ledger, refills the list and rewrites the totals line. The CSV
 * export and the print callback both work from m_ledger as last read, so they follow the month
 * actually shown; after a failed read they get an empty ledger.
 */
#include "documents/ui/form_ledger.h"

#include "data/format.h"
#include "data/interaction.h"
#include "data/side_files.h"
#include "data/td.h"
#include "data/ui/layout_memory.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Two decimals, with a zero value written as plain 0 so a negative zero never shows as "-0.00";
// 1234.5 gives "1234.50".
QString ledgerFormMoney(double value)
{
    return QString::number(value == 0 ? 0.0 : value, 'f', 2);
}

} // namespace

TformLedger::TformLedger(Td& td, PrintLedger print, QWidget* parent)
    : QDialog(parent)
    , m_td(td)
    , m_print(std::move(print))
{
    setObjectName(QStringLiteral("formLedger"));
    setWindowTitle(QStringLiteral("Дневник за продажбите"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(1000, 600);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Месец"), this));
    m_boxMonth = new QDateEdit(this);
    m_boxMonth->setObjectName(QStringLiteral("boxMonth"));
    m_boxMonth->setDisplayFormat(QStringLiteral("MM.yyyy"));
    // The dialog opens on the first day of the current month.
    m_boxMonth->setDate(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    top->addWidget(m_boxMonth);
    auto* show = new QPushButton(QStringLiteral("Покажи"), this);
    show->setObjectName(QStringLiteral("btnShow"));
    top->addWidget(show);
    top->addStretch(1);
    layout->addLayout(top);

    m_lvLedger = new QTreeWidget(this);
    m_lvLedger->setObjectName(QStringLiteral("lvLedger"));
    m_lvLedger->setRootIsDecorated(false);
    m_lvLedger->setHeaderLabels(SalesLedgerColumns());
    layout->addWidget(m_lvLedger, 1);
    m_lblTotals = new QLabel(this);
    m_lblTotals->setObjectName(QStringLiteral("lblTotals"));
    layout->addWidget(m_lblTotals);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* csv = buttons->addButton(QStringLiteral("CSV"), QDialogButtonBox::ActionRole);
    csv->setObjectName(QStringLiteral("btnCsv"));
    QPushButton* printButton = buttons->addButton(QStringLiteral("Печат"), QDialogButtonBox::ActionRole);
    printButton->setObjectName(QStringLiteral("btnPrint"));
    QPushButton* exit = buttons->addButton(QStringLiteral("Изход"), QDialogButtonBox::RejectRole);
    exit->setObjectName(QStringLiteral("btnExit"));
    layout->addWidget(buttons);

    connect(show, &QPushButton::clicked, this, &TformLedger::btnShowClick);
    connect(csv, &QPushButton::clicked, this, &TformLedger::btnCsvClick);
    connect(printButton, &QPushButton::clicked, this, &TformLedger::btnPrintClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // A changed date reloads by itself; setMonth's explicit call also covers a month equal to the
    // one already shown.
    connect(m_boxMonth, &QDateEdit::dateChanged, this, &TformLedger::btnShowClick);

    btnShowClick();
}

void TformLedger::setMonth(const QDate& month)
{
    m_boxMonth->setDate(QDate(month.year(), month.month(), 1));
    btnShowClick();
}

void TformLedger::btnShowClick()
{
    // The list is emptied before reading, so a failure leaves no stale rows. Only fb::Error is
    // caught here; it empties the ledger and clears the totals.
    m_lvLedger->clear();
    try {
        m_ledger = ReadSalesLedger(m_td, m_boxMonth->date());
        m_td.commitRetaining();
    } catch (const fb::Error& e) {
        m_ledger = SalesLedger();
        m_lblTotals->clear();
        ui().error(e.message());
        return;
    }
    for (const LedgerRow& r : m_ledger.rows) {
        auto* row = new QTreeWidgetItem(m_lvLedger);
        const QStringList texts = {QString::number(r.line),
                                   r.kindCode,
                                   FormatInvoiceNumber(r.number),
                                   FormatDate(r.date),
                                   r.buyerId,
                                   r.buyer,
                                   r.text,
                                   ledgerFormMoney(r.base),
                                   ledgerFormMoney(r.vat)};
        for (int i = 0; i < texts.size(); ++i)
            row->setText(i, texts.at(i));
        // Columns 7 and 8 hold the tax base and the VAT.
        row->setTextAlignment(7, Qt::AlignRight | Qt::AlignVCenter);
        row->setTextAlignment(8, Qt::AlignRight | Qt::AlignVCenter);
    }
    // %4, the currency sign, appears twice, after the base and after the VAT.
    m_lblTotals->setText(QStringLiteral("Общо за %1: данъчна основа %2 %4, ДДС %3 %4")
                             .arg(LedgerMonthText(m_ledger.month), ledgerFormMoney(m_ledger.base),
                                  ledgerFormMoney(m_ledger.vat), CurrencySign(m_ledger.currency)));
}

void TformLedger::btnCsvClick()
{
    // Where the user keeps his files, as the papers' exports.
    const QString folder = RememberedFolder(QStringLiteral("export"), DocumentsFolder());
    // The suggested name carries the ledger's month, for example dnevnik-2024-03.csv; an empty
    // path means the user cancelled.
    const QString path = ui().saveFileName(
        QStringLiteral("CSV"), QStringLiteral("CSV (*.csv)"),
        QDir(folder).filePath(
            QStringLiteral("dnevnik-%1.csv").arg(m_ledger.month.toString(QStringLiteral("yyyy-MM")))));
    if (path.isEmpty())
        return;
    RememberFolder(QStringLiteral("export"), QFileInfo(path).absolutePath());
    const QByteArray text = SalesLedgerCsv(m_ledger);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so any failure
    // leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        ui().error(QStringLiteral("Файлът %1 не може да бъде записан: %2").arg(path, file.errorString()));
        return;
    }
    ui().message(QStringLiteral("Дневникът е записан в ") + path);
}

void TformLedger::btnPrintClick()
{
    // The callback may be empty; it receives the month of the ledger shown.
    if (m_print)
        m_print(m_ledger.month);
}
