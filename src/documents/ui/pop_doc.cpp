/*
 * Builds the dialog that edits a document's paper numbers, dates, payment ways, text fields and
 * paid amount, and prints its papers. Each editor widget is bound to a column of the working
 * record through m_bindings; a user edit writes the value into m_record and showRecord repaints
 * every other bound widget. reread loads the record and items and clears m_editing, save writes
 * pending edits, and saveCommitReread also commits and reloads. Number buttons, caption presses
 * and the tab bar lead to numberButton and rxMouseUp, which store edits, assign numbers (invoice
 * numbers through IssueInvoice) and call the print handler with a positive or negative paper code.
 * OK commits and closes; Cancel drops what is pending.
 */
#include "documents/ui/pop_doc.h"

#include "data/format.h"
#include "data/interaction.h"
#include "data/log.h"
#include "data/paper_codes.h"
#include "data/td.h"
#include "data/ui/edit_boxes.h"
#include "data/ui/ok_cancel.h"
#include "documents/doc_operations.h"
#include "documents/invoice_register.h"
#include "documents/sequences.h"
#include "documents/ui/form_cust.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One paper of a document: its tag, caption, the record columns of its number and date, the
// function giving the last number used for it, and the column of its payment way where it has one.
struct PaperRow {
    int tag;
    const char* caption;
    const char* number;
    const char* date;
    int (*last)(Td&);
    const char* payWay;
    const char* question; // asked before a new number is given at printing
};

// The row with tag 100 is the document's own number and date, read-only on the sale tab. The
// delivery tab takes rows from the top until a tag exceeds Paper::Invoice, so the order of rows
// matters.
const PaperRow kPapers[] = {
    {100, "Система", "DOCNUM", "DOCDATE", LastDocNumber, nullptr, nullptr},
    {Paper::Offer, "Оферта", "NOFF", "DOFF", LastOfferNumber, nullptr, nullptr},
    {Paper::Invoice, "Фактура", "NINV", "DINV", LastInvoiceNumber, "PAYWAY",
     "Да се създаде ли фактура с номер %1 / %2 ?"},
    {Paper::Warranty, "Гаранция", "NWAR", "DWAR", LastWarrantyNumber, nullptr,
     "Да се създаде ли гаранционна карта с номер %1 / %2 ?"},
    {Paper::Protocol, "Протокол", "NPRO", "DPRO", LastProtocolNumber, nullptr,
     "Да се създаде ли протокол с номер %1 / %2 ?"},
    {Paper::AdvanceInvoice, "Фактура 20%", "NCCB1", "DCCB1", LastInvoiceNumber, "PAYWAY1",
     "Да се създаде ли фактура с номер %1 / %2 ?"},
    {Paper::FinalInvoice, "Фактура 80%", "NCCB2", "DCCB2", LastInvoiceNumber, "PAYWAY2",
     "Да се създаде ли фактура с номер %1 / %2 ?"},
};

// An unknown tag falls back to the first row.
const PaperRow& paper(int tag)
{
    for (const PaperRow& p : kPapers)
        if (p.tag == tag)
            return p;
    return kPapers[0];
}

QString col(const char* name)
{
    return QString::fromLatin1(name);
}

QDateTime today()
{
    // Midnight of the current day, so a stored date carries no time of day.
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

// These captions stay enabled, so their mouse presses reach eventFilter.
QPushButton* captionButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TpopupDoc::TpopupDoc(Td& td, int docId, PrintHandler print, QWidget* parent)
    : QDialog(parent)
    , m_td(td)
    , m_docId(docId)
    , m_print(std::move(print))
{
    setObjectName(QStringLiteral("popupDoc"));
    setWindowTitle(QStringLiteral("Номера и дати на документи"));
    setWindowFlag(Qt::Tool);

    // Both tabs are built before reread() so every bound widget exists when showRecord fills them.
    m_pcDocType = new QTabWidget(this);
    m_pcDocType->setObjectName(QStringLiteral("pcDocType"));
    auto* sale = new QWidget;
    auto* delivery = new QWidget;
    m_pcDocType->addTab(sale, QStringLiteral("ПРОДАЖБА"));
    m_pcDocType->addTab(delivery, QStringLiteral("ДОСТАВКА"));
    buildSaleTab(sale);
    buildDeliveryTab(delivery);
    // A release on the tab bar goes to rxMouseUp with the tab widget's tag property, 1 once
    // construction ends, so pending edits are saved, committed and reread.
    m_pcDocType->tabBar()->installEventFilter(this);

    m_panel1 = new QWidget(this);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    // Watched for the Ctrl+Alt+Shift right click handled in eventFilter.
    m_panel1->installEventFilter(this);
    auto* bottom = new QHBoxLayout(m_panel1);
    auto* cancelInvoice = new QPushButton(QStringLiteral("Анулирай фактура"), m_panel1);
    cancelInvoice->setObjectName(QStringLiteral("btnCancelInvoice"));
    cancelInvoice->setAutoDefault(false);
    connect(cancelInvoice, &QPushButton::clicked, this, &TpopupDoc::btnCancelInvoiceClick);
    bottom->addWidget(cancelInvoice);
    bottom->addStretch(1);
    const OkCancel buttons = MakeOkCancel(m_panel1);
    m_btnOK = buttons.ok;
    bottom->addWidget(buttons.box);
    connect(m_btnOK, &QPushButton::clicked, this, &TpopupDoc::btnOKClick);
    connect(buttons.cancel, &QPushButton::clicked, this, &TpopupDoc::btnCanceClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pcDocType);
    layout->addWidget(m_panel1);

    // Show: the working record, its items and the tab of the document's type, which
    // then cannot be left.
    reread();
    // DOCTYPE 1 selects the delivery page (index 1); any other value or a missing record selects
    // the sale page, and the page not chosen is disabled.
    const int page = m_record && m_record->number(QStringLiteral("DOCTYPE")) == 1 ? 1 : 0;
    m_pcDocType->setCurrentIndex(page);
    m_pcDocType->setTabEnabled(1 - page, false);
    m_pcDocType->setProperty("tag", 1);
    // While the tag is set no change of tab is accepted.
    connect(m_pcDocType, &QTabWidget::currentChanged, this, [this, page](int index) {
        if (index != page && m_pcDocType->property("tag").toInt() != 0) {
            QSignalBlocker block(m_pcDocType);
            m_pcDocType->setCurrentIndex(page);
        }
    });
    m_btnOK->setFocus();
}

void TpopupDoc::buildSaleTab(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    int row = 0;
    // Grid columns: caption 0, number 1, number button 2, date 3, payment way 4.
    for (const PaperRow& p : kPapers) {
        const QString n = QString::number(p.tag - 89); // 11 .. 17
        QPushButton* caption =
            captionButton(QString::fromUtf8(p.caption), QStringLiteral("btnCaption%1").arg(p.tag), page);
        caption->setProperty("tag", p.tag);
        grid->addWidget(caption, row, 0);
        auto* number = new NumberBox(QStringLiteral("0"), page);
        number->setObjectName(QStringLiteral("rxbN") + n);
        grid->addWidget(number, row, 1);
        auto* date = new NullableDateEdit(p.tag != 100, page);
        date->setObjectName(QStringLiteral("rxDate") + n);
        grid->addWidget(date, row, 3);
        if (p.tag == 100) {
            // The document's own number and date are given when it is created.
            number->setReadOnly(true);
            date->setReadOnly(true);
        } else {
            // Only these captions are registered, so a press on the system row's caption is not
            // handled; eventFilter maps a caption back to its tag through this map.
            m_captionTags.insert(caption, p.tag);
            caption->installEventFilter(this);
            auto* button = new QToolButton(page);
            button->setObjectName(QStringLiteral("rxbN%1Button").arg(n));
            button->setText(QStringLiteral("№"));
            grid->addWidget(button, row, 2);
            // The tag is captured by value so each button acts on its own paper.
            connect(button, &QToolButton::clicked, this, [this, tag = p.tag] { numberButton(tag); });
        }
        bindNumber(number, col(p.number));
        bindDate(date, col(p.date));
        if (p.payWay) {
            auto* way = new QComboBox(page);
            way->setObjectName(QStringLiteral("cbPayWay") + n);
            // The empty entry stands for no payment way; bindPayWay stores it as a null value.
            way->addItems({QString(), QStringLiteral("cash"), QStringLiteral("bank")});
            grid->addWidget(way, row, 4);
            bindPayWay(way, col(p.payWay));
        }
        ++row;
    }
    // Adds a caption and a box spanning columns 1 to 4 on the current row, binds it and moves row
    // on by one.
    auto textRow = [&](const char* caption, const QString& name, const QString& column, int maxLength) {
        grid->addWidget(captionButton(QString::fromUtf8(caption), QString(), page), row, 0);
        auto* box = new QLineEdit(page);
        box->setObjectName(name);
        box->setMaxLength(maxLength);
        grid->addWidget(box, row++, 1, 1, 4);
        bindText(box, column);
        return box;
    };
    textRow("Описание", QStringLiteral("rxBox18"), QStringLiteral("DOCTEXT"), 256);
    // The customer is chosen in the register, never typed.
    QLineEdit* customer = textRow("Клиент", QStringLiteral("rxBox19"), QStringLiteral("CUST_NM"), 128);
    customer->setReadOnly(true);
    auto* choose = new QToolButton(page);
    choose->setObjectName(QStringLiteral("rxBox19Button"));
    choose->setText(QStringLiteral("..."));
    // row - 1 because textRow has already moved past the customer row.
    grid->addWidget(choose, row - 1, 5);
    connect(choose, &QToolButton::clicked, this, &TpopupDoc::rxBox19ButtonClick);
    textRow("Забележка", QStringLiteral("rxBox20"), QStringLiteral("NOTE"), 128);
    grid->addWidget(captionButton(QStringLiteral("Платено"), QString(), page), row, 0);
    auto* paid = new NumberBox(QStringLiteral("0.00"), page);
    paid->setObjectName(QStringLiteral("rxBox21"));
    grid->addWidget(paid, row++, 1);
    bindNumber(paid, QStringLiteral("PAID"));
}

void TpopupDoc::buildDeliveryTab(QWidget* page)
{
    // Numbers of a delivery are typed by hand; its buttons have no action.
    auto* grid = new QGridLayout(page);
    int row = 0;
    for (const PaperRow& p : kPapers) {
        // Takes rows in kPapers order until a tag exceeds Paper::Invoice.
        if (p.tag > Paper::Invoice)
            break;
        const QString n = QString::number(p.tag - 79); // 21 .. 23
        grid->addWidget(captionButton(QString::fromUtf8(p.caption), QString(), page), row, 0);
        auto* number = new NumberBox(QStringLiteral("0"), page);
        number->setObjectName(QStringLiteral("rxbN") + n);
        grid->addWidget(number, row, 1);
        auto* date = new NullableDateEdit(p.tag != 100, page);
        date->setObjectName(QStringLiteral("rxDate") + n);
        grid->addWidget(date, row, 2);
        bindNumber(number, col(p.number));
        bindDate(date, col(p.date));
        ++row;
    }
    const char* const captions[] = {"Описание", "Клиент", "Забележка"};
    const char* const columns[] = {"DOCTEXT", "CUST_NM", "NOTE"};
    const int lengths[] = {256, 128, 128};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(captionButton(QString::fromUtf8(captions[i]), QString(), page), row, 0);
        auto* box = new QLineEdit(page);
        box->setObjectName(QStringLiteral("rxBox%1").arg(28 + i));
        box->setMaxLength(lengths[i]);
        // Index 1 is the customer, read-only here as on the sale tab but with no chooser button.
        box->setReadOnly(i == 1);
        grid->addWidget(box, row++, 1, 1, 2);
        bindText(box, col(columns[i]));
    }
    grid->addWidget(captionButton(QStringLiteral("Платено"), QString(), page), row, 0);
    auto* paid = new NumberBox(QStringLiteral("0.00"), page);
    paid->setObjectName(QStringLiteral("rxBox31"));
    grid->addWidget(paid, row, 1);
    bindNumber(paid, QStringLiteral("PAID"));
}

void TpopupDoc::bindNumber(NumberBox* box, const QString& column)
{
    // Each bind method records the widget with its column for showRecord and connects a user-edit
    // signal to setField, passing the widget as the source.
    m_bindings << Binding{box, column};
    connect(box, &NumberBox::valueEdited, this, [this, box, column] { setField(column, box->value(), box); });
}

void TpopupDoc::bindDate(NullableDateEdit* box, const QString& column)
{
    m_bindings << Binding{box, column};
    connect(box, &NullableDateEdit::valueEdited, this, [this, box, column] { setField(column, box->value(), box); });
}

void TpopupDoc::bindText(QLineEdit* box, const QString& column)
{
    m_bindings << Binding{box, column};
    // textEdited is not emitted by setText, so showRecord's writes to a line edit do not come back
    // here.
    connect(box, &QLineEdit::textEdited, this, [this, box, column](const QString& t) { setField(column, t, box); });
}

void TpopupDoc::bindPayWay(QComboBox* box, const QString& column)
{
    m_bindings << Binding{box, column};
    connect(box, &QComboBox::activated, this, [this, box, column] {
        // An empty choice is stored as a null value, not as an empty string.
        setField(column, box->currentText().isEmpty() ? QVariant() : QVariant(box->currentText()), box);
    });
}

void TpopupDoc::setField(const QString& column, const QVariant& value, QWidget* source)
{
    // Ignored while showRecord writes widgets, so its own setValue calls cannot feed back, and
    // when no record was read.
    if (m_loading || !m_record)
        return;
    m_record->values.insert(column, value);
    // Marks pending edits, which save() writes when a button needs the database copy. The edited
    // widget is skipped in the repaint, so the text under the user's cursor is not rewritten.
    m_editing = true;
    // The same column may be shown on both tabs.
    showRecord(source);
}

void TpopupDoc::showRecord(QWidget* except)
{
    // m_loading stays set for the whole pass.
    m_loading = true;
    for (const Binding& b : m_bindings) {
        if (b.widget == except)
            continue;
        // Without a record every widget is given an invalid value.
        const QVariant v = m_record ? m_record->value(b.column) : QVariant();
        if (auto* n = qobject_cast<NumberBox*>(b.widget)) {
            n->setValue(v);
        } else if (auto* dt = qobject_cast<NullableDateEdit*>(b.widget)) {
            dt->setValue(v);
        } else if (auto* e = qobject_cast<QLineEdit*>(b.widget)) {
            // Text is set only when it differs, so an unchanged box keeps its cursor and
            // selection.
            if (e->text() != VariantText(v))
                e->setText(VariantText(v));
        } else if (auto* c = qobject_cast<QComboBox*>(b.widget)) {
            // findText gives -1 for a value not in the list, which std::max turns into index 0,
            // the empty entry.
            c->setCurrentIndex(std::max(0, c->findText(VariantText(v))));
        }
    }
    m_loading = false;
}

void TpopupDoc::reread()
{
    try {
        // A failed read shows the error and leaves m_record and m_items as they were; m_editing is
        // cleared and the widgets are repainted either way.
        m_record = ReadDocRecord(m_td, m_docId);
        m_items = ReadDocItems(m_td, m_docId);
    } catch (const std::exception& e) {
        ui().error(ErrorText(e));
    }
    m_editing = false;
    showRecord();
}

bool TpopupDoc::save()
{
    if (!m_record)
        return false;
    try {
        // A non-empty refusal means the record was not saved; the text is shown and m_editing
        // stays set, so the edits remain pending.
        const QString refusal = SaveDocRecordChecked(m_td, *m_record);
        if (!refusal.isEmpty()) {
            ui().message(refusal);
            return false;
        }
    } catch (const std::exception& e) {
        ui().error(ErrorText(e));
        return false;
    }
    m_editing = false;
    return true;
}

bool TpopupDoc::saveCommitReread()
{
    // Nothing is committed or reread when the save fails or is refused.
    if (!save())
        return false;
    try {
        m_td.commitRetaining();
    } catch (const std::exception& e) {
        ui().error(ErrorText(e));
        return false;
    }
    reread();
    return true;
}

void TpopupDoc::numberButton(int tag)
{
    if (!m_record)
        return;
    const PaperRow& p = paper(tag);
    // Every paper but the offer needs a sold document. For a final invoice only the message is
    // shown; for the others the document is marked sold, through m_markAsSold when one is set, and
    // the method returns after reread, so a second press gives the number.
    if (tag != Paper::Offer && !m_record->sold()) {
        ui().message(QStringLiteral("Протоколи, гаранционни карти и фактури се разпечатват само за продадени системи"));
        if (tag == Paper::FinalInvoice)
            return;
        if (m_markAsSold)
            m_markAsSold();
        else
            Tell(MarkAsSold(m_td, m_docId, AskUser));
        reread();
        return;
    }
    const int number = m_record->number(col(p.number));
    if (IsInvoicePaper(tag)) {
        // An issued number is never freed.
        if (number != 0) {
            ui().message(IssuedNumberText(number));
            return;
        }
        // Taken, checked and written at once, so no other paper gets it meanwhile.
        if (m_editing && !save())
            return;
        // Pending edits are saved first; IssueInvoice gets the paper's invoice kind, and the
        // record is reread whether or not it refused.
        const InvoiceIssue given = IssueInvoice(m_td, m_docId, *InvoiceKindOfCode(tag));
        if (!given.refusal.isEmpty())
            ui().message(given.refusal);
        reread();
        return;
    }
    // Other papers toggle: an empty number gets last + 1 and today (last 57 gives 58); a set
    // number is cleared without asking when it is the last one given, otherwise only after the
    // user confirms. The record is saved and committed in every case, a declined question
    // included.
    m_editing = true;
    const int last = p.last(m_td);
    QVariantMap& v = m_record->values;
    if (number == 0) {
        v.insert(col(p.number), last + 1);
        v.insert(col(p.date), today());
    } else if (number == last || ui().question(QStringLiteral(
                                     "Освобождаването на номера на документи не е безопасно. Сигурен ли сте ?"))) {
        v.insert(col(p.number), QVariant());
        v.insert(col(p.date), QVariant());
    }
    saveCommitReread();
}

void TpopupDoc::rxMouseUp(int tag, Qt::MouseButton button)
{
    if (!m_record)
        return;
    // Whatever was typed is stored before a paper is printed from the database.
    if (m_editing && !save())
        return;
    try {
        m_td.commitRetaining();
    } catch (const std::exception& e) {
        // The paper is printed from what the database holds; reread shows that.
        LogError(QStringLiteral("document editor, before printing"), e);
    }
    reread();
    // Negative tags and papers that are not sale papers stop here, after the save and reread.
    if (!m_record || tag < 0 || !IsSalePaper(tag))
        return;
    // The left button gives the tag itself, any other button its negation: a right click on the
    // invoice caption passes -Paper::Invoice to the print handler.
    const int code = button == Qt::LeftButton ? tag : -tag;
    const PaperRow& p = paper(tag);
    // An offer needs no sold document and gets its next number and today's date without a
    // question.
    if (tag == Paper::Offer) {
        if (m_record->number(col(p.number)) == 0) {
            m_record->values.insert(col(p.number), LastOfferNumber(m_td) + 1);
            m_record->values.insert(col(p.date), today());
            if (!saveCommitReread())
                return;
        }
        printCode(code);
        return;
    }
    // Other papers need a sold document; when marking fails, or no record can be reread, nothing
    // is printed.
    if (!m_record->sold()) {
        const Outcome marked = MarkAsSold(m_td, m_docId, AskUser);
        Tell(marked);
        reread();
        if (!marked || !m_record)
            return;
    }
    const bool wasEmpty = m_record->number(col(p.number)) == 0;
    // An empty number is offered as last + 1 with today's date. If the user declines, the paper is
    // printed with its number still empty.
    if (wasEmpty) {
        const int next = p.last(m_td) + 1;
        if (ui().question(QString::fromUtf8(p.question).arg(QString::number(next), FormatDate(QDate::currentDate())))) {
            // Other papers are numbered in the record and committed; invoice papers go through
            // IssueInvoice with the number asked about.
            if (!IsInvoicePaper(tag)) {
                m_record->values.insert(col(p.number), next);
                m_record->values.insert(col(p.date), today());
                if (!saveCommitReread())
                    return;
            } else {
                // The number asked about, or none if another paper took it meanwhile.
                const InvoiceIssue given = IssueInvoice(m_td, m_docId, *InvoiceKindOfCode(tag), next);
                reread();
                if (!given.refusal.isEmpty()) {
                    ui().message(given.refusal);
                    return;
                }
                if (!m_record)
                    return;
            }
        }
    }
    // The duplicate check runs only for the plain invoice and only when it had no number before
    // this click.
    if (tag == Paper::Invoice && wasEmpty) {
        const QString duplicates = FindDuplicateInvoiceNumbers(m_td);
        if (!duplicates.isEmpty())
            ui().message(QStringLiteral("Държа да ви уведомя, че се наблюдават следните дублирани "
                                        "номера на фактури:\r\n") +
                         duplicates);
    }
    printCode(code);
}

void TpopupDoc::printCode(int code)
{
    // Without the program's report window (a dialog alone) there is nothing to print with.
    if (m_print)
        m_print(*this, code);
}

void TpopupDoc::rxBox19ButtonClick()
{
    if (!m_record)
        return;
    // The chooser opens on the current CUSTID; a cancel or a non-positive choice changes nothing,
    // otherwise the new id is saved and committed at once and reread shows what the database then
    // holds.
    TformCust dialog(m_td, m_record->number(QStringLiteral("CUSTID")), this);
    if (dialog.exec() != QDialog::Accepted || dialog.chosenId() <= 0)
        return;
    m_editing = true;
    m_record->values.insert(QStringLiteral("CUSTID"), dialog.chosenId());
    saveCommitReread();
}

void TpopupDoc::btnOKClick()
{
    if (m_editing && !save())
        return; // the error is shown and the dialog stays open
    try {
        // Commits what save() wrote together with anything the buttons left uncommitted; a failed
        // commit keeps the dialog open.
        m_td.commitRetaining();
    } catch (const std::exception& e) {
        ui().error(ErrorText(e));
        return;
    }
    accept();
}

void TpopupDoc::btnCancelInvoiceClick()
{
    if (!m_record)
        return;
    // Pending edits are saved first so they are not lost when reread runs after the cancellation.
    if (m_editing && !save())
        return;
    QList<InvoiceRegisterRow> standing;
    try {
        // Numbers without a register row are left out.
        for (int n : StandingInvoiceNumbers(m_td, m_docId))
            if (std::optional<InvoiceRegisterRow> row = ReadInvoiceRegisterRow(m_td, n))
                standing << *row;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Reading the invoices of document %1").arg(m_docId), e);
        ui().error(ErrorText(e));
        return;
    }
    if (standing.isEmpty()) {
        ui().message(QStringLiteral("По документа няма издадена фактура."));
        return;
    }
    // The newest first: a final invoice is cancelled before the advance it deducts.
    InvoiceRegisterRow chosen = standing.first();
    // With a single invoice no number is asked for. Otherwise the prompt lists the numbers and
    // proposes the first; text that matches none of them, non-numeric text included since toInt
    // turns it into 0, ends with a message.
    if (standing.size() > 1) {
        QStringList numbers;
        for (const InvoiceRegisterRow& r : standing)
            numbers << QString::number(r.number);
        const std::optional<QString> typed =
            ui().input(QStringLiteral("Анулиране на фактура"),
                       QStringLiteral("Номер на фактурата за анулиране (%1):").arg(numbers.join(QStringLiteral(", "))),
                       QString::number(chosen.number));
        if (!typed)
            return;
        const auto it =
            std::find_if(standing.cbegin(), standing.cend(),
                         [n = typed->trimmed().toInt()](const InvoiceRegisterRow& r) { return r.number == n; });
        if (it == standing.cend()) {
            ui().message(QStringLiteral("По документа няма издадена фактура № %1.").arg(typed->trimmed()));
            return;
        }
        chosen = *it;
    }
    const std::optional<QString> reason = ui().input(
        QStringLiteral("Анулиране на фактура"),
        QStringLiteral("Причина за анулирането на фактура № %1:").arg(FormatInvoiceNumber(chosen.number)), QString());
    // Cancelling the reason prompt stops here; an empty reason is passed to CancelInvoice as
    // typed.
    if (!reason)
        return;
    const Outcome cancelled = CancelInvoice(m_td, chosen.number, *reason);
    Tell(cancelled);
    reread();
    if (!cancelled)
        return;
    // The cancelled paper, for the copies the shop keeps.
    const int codes[] = {0, Paper::Invoice, Paper::AdvanceInvoice, Paper::FinalInvoice};
    // The register kind indexes codes: kind 2 prints Paper::AdvanceInvoice, and kinds outside 1 to
    // 3 print nothing. m_paperNumber holds the cancelled number only for the duration of the print
    // call and is reset to 0 after it.
    const int kind = static_cast<int>(chosen.kind);
    if (kind >= 1 && kind <= 3) {
        m_paperNumber = chosen.number;
        printCode(codes[kind]);
        m_paperNumber = 0;
    }
}

void TpopupDoc::btnCanceClick()
{
    reject();
}

// As an override of QDialog's virtual reject, this also runs when Esc closes the dialog, not only
// for the Cancel button.
void TpopupDoc::reject()
{
    // Pending changes are dropped; what the buttons committed stays. The unit of work
    // left open since the last commit ends here: the guard rolls it back, never throwing.
    m_editing = false;
    {
        const fb::TransactionGuard pending(m_td.db, fb::TransactionGuard::End::Retaining);
    }
    QDialog::reject();
}

void TpopupDoc::onPanelMouseDown()
{
    // Shows the outcome of clearing the sold mark and rereads whatever that outcome was.
    Tell(ClearSoldMark(m_td, m_docId));
    reread();
}

bool TpopupDoc::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        // Returning false lets the panel handle the press as usual. The action fires only with the
        // right button alone held and all three of Ctrl, Alt and Shift down.
        if (watched == m_panel1) {
            const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
            if (me->button() == Qt::RightButton && me->buttons() == Qt::RightButton && (me->modifiers() & all) == all)
                onPanelMouseDown();
            return false;
        }
        // A caption press acts only on the sale tab and is consumed, so the button itself never
        // sees it; on the delivery tab it falls through.
        if (m_captionTags.contains(watched) && m_pcDocType->currentIndex() == 0) {
            rxMouseUp(m_captionTags.value(watched), me->button());
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == m_pcDocType->tabBar()) {
        // The release is still passed on to the tab bar after rxMouseUp runs.
        rxMouseUp(m_pcDocType->property("tag").toInt(), static_cast<QMouseEvent*>(event)->button());
    }
    return QDialog::eventFilter(watched, event);
}
