/*
 * Builds and runs the dialog that issues a credit or debit note on one invoice of a document. The
 * constructor lays out the widgets, wires their signals and calls load(), which reads the invoices
 * a note may go on and the notes already issued, fills the invoice combo and redraws through
 * showInvoice and showNotes. Any change of invoice, quantity, amount or radio choice ends in
 * updateSums, which turns the input into note lines through chosenLines and shows their base, VAT
 * and total. btnOKClick walks the same path with checks, issues the note, closes the dialog and
 * passes the note's print code and number to the print callback.
 */
#include "documents/ui/form_note.h"

#include "data/format.h"
#include "data/interaction.h"
#include "data/td.h"
#include "data/ui/ok_cancel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column indices of the lines table; kNoteColumns comes last and is passed as the table's column
// count, so a new column belongs before it.
enum NoteLineColumn { kNoteColName, kNoteColInvoiced, kNoteColCredited, kNoteColPrice, kNoteColQuantity, kNoteColumns };

QString noteFormMoney(double value)
{
    // Fixed two decimals: 12.5 gives "12.50" and 3 gives "3.00".
    return QString::number(value, 'f', 2);
}

// Two to four decimals, as the invoice printed the price.
QString noteFormPrice(double value)
{
    // Starts from four decimals and drops at most two trailing zeros: 1.5 gives "1.5000" then
    // "1.50", 1.234 gives "1.2340" then "1.234", and 1.2345 stays "1.2345".
    QString text = QString::number(value, 'f', 4);
    for (int i = 0; i < 2 && text.endsWith(QLatin1Char('0')); ++i)
        text.chop(1);
    return text;
}

// Up to three decimals, without trailing zeros.
QString noteFormQuantity(double value)
{
    // Trailing zeros go one by one, then the point if nothing is left after it: 2.5 gives "2.500"
    // then "2.5"; 10 gives "10.000", stops at the point, then "10". Zeros of the integer part are
    // never reached, because the point always stands between them and the end.
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

// The kind picks the window title and the caption of the middle group; the widget set is otherwise
// the same, with the line controls hidden for a debit note.
TformNote::TformNote(Td& td, int docId, NoteKind kind, PrintNote print, QWidget* parent)
    : QDialog(parent)
    , m_td(td)
    , m_docId(docId)
    , m_kind(kind)
    , m_print(std::move(print))
{
    setObjectName(QStringLiteral("formNote"));
    setWindowTitle(kind == NoteKind::Credit ? QStringLiteral("Кредитно известие") : QStringLiteral("Дебитно известие"));
    resize(760, 560);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_cbInvoice = new QComboBox(this);
    m_cbInvoice->setObjectName(QStringLiteral("cbInvoice"));
    form->addRow(QStringLiteral("Към фактура"), m_cbInvoice);
    m_lblRemaining = new QLabel(this);
    m_lblRemaining->setObjectName(QStringLiteral("lblRemaining"));
    form->addRow(QString(), m_lblRemaining);
    layout->addLayout(form);

    auto* what = new QGroupBox(kind == NoteKind::Credit ? QStringLiteral("Какво се кредитира")
                                                        : QStringLiteral("С колко се увеличава стойността"),
                               this);
    auto* whatLayout = new QVBoxLayout(what);
    m_rbLines = new QRadioButton(QStringLiteral("Редове и количества"), what);
    m_rbLines->setObjectName(QStringLiteral("rbLines"));
    m_rbAmount = new QRadioButton(QStringLiteral("Сума без ДДС"), what);
    m_rbAmount->setObjectName(QStringLiteral("rbAmount"));
    // Created with no rows; showInvoice adds one row per line of the chosen invoice.
    m_twLines = new QTableWidget(0, kNoteColumns, what);
    m_twLines->setObjectName(QStringLiteral("twLines"));
    m_twLines->setHorizontalHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("Фактурирано"),
                                          QStringLiteral("Кредитирано"), QStringLiteral("Ед. цена"),
                                          QStringLiteral("Количество")});
    m_twLines->horizontalHeader()->setSectionResizeMode(kNoteColName, QHeaderView::Stretch);
    m_twLines->verticalHeader()->hide();
    m_boxAmount = new QLineEdit(what);
    m_boxAmount->setObjectName(QStringLiteral("boxAmount"));
    whatLayout->addWidget(m_rbLines);
    whatLayout->addWidget(m_twLines, 1);
    whatLayout->addWidget(m_rbAmount);
    whatLayout->addWidget(m_boxAmount);
    layout->addWidget(what, 1);
    // Only the amount box stays visible, and byLines() is false for a debit note whatever the
    // radio buttons hold, so chosenLines always takes the amount path.
    if (kind == NoteKind::Debit) {
        // A price rise is an amount; there are no lines to choose.
        m_rbLines->hide();
        m_twLines->hide();
        m_rbAmount->hide();
    }

    auto* bottom = new QFormLayout;
    m_boxReason = new QLineEdit(this);
    m_boxReason->setObjectName(QStringLiteral("boxReason"));
    m_boxReason->setMaxLength(256);
    bottom->addRow(QStringLiteral("Основание"), m_boxReason);
    m_lblSums = new QLabel(this);
    m_lblSums->setObjectName(QStringLiteral("lblSums"));
    bottom->addRow(QStringLiteral("Известие"), m_lblSums);
    layout->addLayout(bottom);

    auto* issued = new QGroupBox(QStringLiteral("Издадени известия по документа"), this);
    auto* issuedLayout = new QVBoxLayout(issued);
    m_lvNotes = new QTreeWidget(issued);
    m_lvNotes->setObjectName(QStringLiteral("lvNotes"));
    m_lvNotes->setRootIsDecorated(false);
    // showNotes stores each note's number in column 0 and its print code in column 1 as user data;
    // btnPrintNoteClick prints from those, not from the displayed text.
    m_lvNotes->setHeaderLabels({QStringLiteral("Номер"), QStringLiteral("Вид"), QStringLiteral("Дата"),
                                QStringLiteral("Към фактура"), QStringLiteral("Основа"), QStringLiteral("ДДС"),
                                QStringLiteral("Общо"), QStringLiteral("Основание")});
    auto* printNote = new QPushButton(QStringLiteral("Отпечатай известието"), issued);
    printNote->setObjectName(QStringLiteral("btnPrintNote"));
    issuedLayout->addWidget(m_lvNotes);
    issuedLayout->addWidget(printNote, 0, Qt::AlignLeft);
    layout->addWidget(issued);

    const OkCancel buttons = MakeOkCancel(this, QStringLiteral("Издай"));
    layout->addWidget(buttons.box);

    connect(buttons.ok, &QPushButton::clicked, this, &TformNote::btnOKClick);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(printNote, &QPushButton::clicked, this, &TformNote::btnPrintNoteClick);
    connect(m_cbInvoice, &QComboBox::currentIndexChanged, this, &TformNote::showInvoice);
    // Only m_rbLines is connected: both radio buttons have the group box as parent and are
    // auto-exclusive, so checking either one toggles m_rbLines.
    connect(m_rbLines, &QRadioButton::toggled, this, &TformNote::updateSums);
    connect(m_boxAmount, &QLineEdit::textEdited, this, &TformNote::updateSums);
    // Fires for every cell change, programmatic ones included, which is why showInvoice blocks the
    // table's signals while it builds rows.
    connect(m_twLines, &QTableWidget::itemChanged, this, &TformNote::updateSums);
    // The press before a double click selects the row, so btnPrintNoteClick finds it among the
    // selected items.
    connect(m_lvNotes, &QTreeWidget::itemDoubleClicked, this, &TformNote::btnPrintNoteClick);

    // Called last because it fills the combo, table and labels created above.
    load();
}

void TformNote::load()
{
    // A failed read shows the message and keeps the lists as they were (empty on the first call),
    // and the widgets are still redrawn from them; the commit runs only when both reads succeed.
    try {
        m_invoices = NotableInvoices(m_td, m_docId);
        m_notes = NotesOfDocument(m_td, m_docId);
        m_td.commitRetaining();
    } catch (const fb::Error& e) {
        ui().error(e.message());
    }
    // Without the blocker the first addItem, which moves the index from -1 to 0, would run
    // showInvoice before the list is complete; it runs once below instead.
    const QSignalBlocker block(m_cbInvoice);
    m_cbInvoice->clear();
    // Entries are added in m_invoices order, so a combo index is also an index into m_invoices;
    // currentInvoice relies on that.
    for (const NotedInvoice& inv : m_invoices)
        m_cbInvoice->addItem(QStringLiteral("№ %1 от %2 (%3), %4 %5 без ДДС")
                                 .arg(FormatInvoiceNumber(inv.number), FormatDate(inv.date), inv.paperCaption(),
                                      noteFormMoney(inv.base), CurrencySign(inv.currency)));
    showInvoice();
    showNotes();
}

const NotedInvoice* TformNote::currentInvoice() const
{
    // An empty combo gives -1 and so nullptr. The pointer points into m_invoices and holds only
    // until load() replaces the list.
    const int i = m_cbInvoice->currentIndex();
    return i >= 0 && i < m_invoices.size() ? &m_invoices.at(i) : nullptr;
}

bool TformNote::byLines() const
{
    const NotedInvoice* inv = currentInvoice();
    // True only for a credit note on an invoice that allows crediting by lines, with the lines
    // option chosen.
    return m_kind == NoteKind::Credit && inv && inv->byLines && m_rbLines->isChecked();
}

void TformNote::showInvoice()
{
    const NotedInvoice* inv = currentInvoice();
    {
        // Blocked so that building cells does not call updateSums once per item; it runs once at
        // the end.
        const QSignalBlocker block(m_twLines);
        m_twLines->setRowCount(0);
        if (inv) {
            for (const InvoiceLine& l : inv->lines) {
                const int row = m_twLines->rowCount();
                m_twLines->insertRow(row);
                const auto cell = [&](int column, const QString& text, bool editable) {
                    auto* item = new QTableWidgetItem(text);
                    if (!editable)
                        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                    if (column != kNoteColName)
                        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    m_twLines->setItem(row, column, item);
                    return item;
                };
                // The item id rides on the name cell; chosenLines reads it back to find the
                // invoice line of a row.
                cell(kNoteColName, l.name, false)->setData(Qt::UserRole, l.itemId);
                cell(kNoteColInvoiced, noteFormQuantity(l.quantity), false);
                cell(kNoteColCredited, noteFormQuantity(l.creditedQuantity), false);
                cell(kNoteColPrice, noteFormPrice(l.price), false);
                // The only editable cell of a row, and only while some quantity is left to credit;
                // it starts empty, which chosenLines treats as not chosen.
                cell(kNoteColQuantity, QString(), l.quantityLeft() > 0);
            }
        }
    }
    // Lines are preselected whenever they are possible, otherwise the amount option is forced, so
    // a debit note or an invoice without lines always lands on the amount box.
    const bool lines = m_kind == NoteKind::Credit && inv && inv->byLines;
    m_rbLines->setEnabled(lines);
    m_twLines->setEnabled(lines);
    if (lines)
        m_rbLines->setChecked(true);
    else
        m_rbAmount->setChecked(true);
    if (inv)
        m_lblRemaining->setText(QStringLiteral("Остава по фактурата: %1 %2 без ДДС")
                                    .arg(noteFormMoney(std::max(0.0, inv->remaining)), CurrencySign(inv->currency)));
    else
        m_lblRemaining->setText(QStringLiteral("Документът няма издадена фактура."));
    // Called even when the radio state did not change and so toggled did not fire.
    updateSums();
}

void TformNote::showNotes()
{
    m_lvNotes->clear();
    // Cancelled notes stay in the list, marked by a suffix on their kind.
    for (const IssuedNote& n : m_notes) {
        auto* row = new QTreeWidgetItem(m_lvNotes);
        row->setText(0, FormatInvoiceNumber(n.number));
        row->setData(0, Qt::UserRole, n.number);
        row->setData(1, Qt::UserRole, NotePrintCode(n.kind));
        row->setText(1, n.cancelled ? NoteKindName(n.kind) + QStringLiteral(" (анулирано)") : NoteKindName(n.kind));
        row->setText(2, FormatDate(n.date));
        row->setText(3, FormatInvoiceNumber(n.invoiceNumber));
        row->setText(4, noteFormMoney(n.base));
        row->setText(5, noteFormMoney(n.vat));
        row->setText(6, noteFormMoney(n.total) + QLatin1Char(' ') + CurrencySign(n.currency));
        row->setText(7, n.reason);
    }
}

bool TformNote::chosenLines(QList<NoteLine>* lines, QString* error) const
{
    lines->clear();
    const NotedInvoice* inv = currentInvoice();
    // With no invoice the answer is an empty list and true: nothing is chosen, yet nothing is
    // wrong.
    if (!inv)
        return true;
    if (byLines()) {
        for (int row = 0; row < m_twLines->rowCount(); ++row) {
            // showInvoice sets every cell of every row, so item() is not null here.
            const QString text = m_twLines->item(row, kNoteColQuantity)->text().trimmed();
            if (text.isEmpty())
                continue;
            // Blank cells and zero quantities are skipped; the first text that does not parse
            // stops the loop with an error naming the row, counted from 1.
            double q = 0;
            if (!ParseNumber(text, &q)) {
                *error = QStringLiteral("Количеството на ред %1 не е число: %2").arg(QString::number(row + 1), text);
                return false;
            }
            if (q == 0)
                continue;
            // Each invoice line whose item id matches gets a credit line with the typed quantity.
            // Only parsing is checked here; btnOKClick hands the result to NoteLinesRefusal before
            // issuing.
            const int itemId = m_twLines->item(row, kNoteColName)->data(Qt::UserRole).toInt();
            for (const InvoiceLine& l : inv->lines)
                if (l.itemId == itemId)
                    *lines << CreditLine(l, q);
        }
        return true;
    }
    // The amount path serves a debit note and a credit note without lines; one line carries the
    // whole amount, described by the invoice number.
    const QString text = m_boxAmount->text().trimmed();
    if (text.isEmpty())
        return true;
    double amount = 0;
    if (!ParseNumber(text, &amount)) {
        *error = QStringLiteral("Сумата не е число: ") + text;
        return false;
    }
    *lines << AmountLine(
        m_kind == NoteKind::Credit
            ? QStringLiteral("Намаление на стойността по фактура № %1").arg(FormatInvoiceNumber(inv->number))
            : QStringLiteral("Увеличение на стойността по фактура № %1").arg(FormatInvoiceNumber(inv->number)),
        amount);
    return true;
}

void TformNote::updateSums()
{
    // Overrides the enabling set in showInvoice so that only the input of the chosen option can be
    // edited.
    m_twLines->setEnabled(byLines());
    m_boxAmount->setEnabled(!byLines());
    const NotedInvoice* inv = currentInvoice();
    QList<NoteLine> lines;
    QString error;
    // No invoice, bad input or no lines leaves the label showing the error text, which is empty in
    // the first and last cases, so the label is cleared.
    if (!inv || !chosenLines(&lines, &error) || lines.isEmpty()) {
        m_lblSums->setText(error);
        return;
    }
    // Sums use the invoice's tax percent, the same call btnOKClick makes for its confirmation.
    const TaxedAmount sums = NoteSums(lines, inv->taxPercent);
    const QString sign = CurrencySign(inv->currency);
    m_lblSums->setText(QStringLiteral("данъчна основа %1 %4, ДДС %2 %4, общо %3 %4")
                           .arg(noteFormMoney(sums.base), noteFormMoney(sums.vat), noteFormMoney(sums.total), sign));
}

void TformNote::btnOKClick()
{
    const NotedInvoice* inv = currentInvoice();
    if (!inv) {
        ui().message(QStringLiteral("Документът няма издадена фактура: известие се издава към издадена фактура."));
        return;
    }
    QList<NoteLine> lines;
    QString error;
    if (!chosenLines(&lines, &error)) {
        ui().error(error);
        return;
    }
    // The reason is checked first; NoteLinesRefusal runs only when a reason was typed. An empty
    // refusal means the note may be issued.
    const QString refusal =
        m_boxReason->text().trimmed().isEmpty()
            ? QStringLiteral("Посочете основанието за известието.")
            : NoteLinesRefusal(m_kind, lines, inv->lines, inv->remaining, inv->taxPercent, CurrencySign(inv->currency));
    if (!refusal.isEmpty()) {
        ui().error(refusal);
        return;
    }
    const TaxedAmount sums = NoteSums(lines, inv->taxPercent);
    if (!ui().question(QStringLiteral("Да се издаде ли %1 към фактура № %2 за %3 %4 с ДДС?")
                           .arg(NoteKindName(m_kind), FormatInvoiceNumber(inv->number), noteFormMoney(sums.total),
                                CurrencySign(inv->currency))))
        return;
    const NoteIssue issue = IssueNote(m_td, {m_kind, inv->number, m_boxReason->text(), lines});
    // A number of 0 means the note was refused; the refusal is shown and load() redraws from what
    // the database now holds.
    if (issue.number == 0) {
        ui().error(issue.refusal);
        load(); // another workstation may have changed what remains
        return;
    }
    // Set before accept() so that a caller reading issuedNumber() after exec() returns sees the
    // new note; printing follows once the dialog has been accepted.
    m_issued = issue.number;
    accept();
    if (m_print)
        m_print(NotePrintCode(m_kind), issue.number);
}

void TformNote::btnPrintNoteClick()
{
    const QList<QTreeWidgetItem*> selected = m_lvNotes->selectedItems();
    // Nothing happens with no selection or without a print callback.
    if (selected.isEmpty() || !m_print)
        return;
    m_print(selected.first()->data(1, Qt::UserRole).toInt(), selected.first()->data(0, Qt::UserRole).toInt());
}
