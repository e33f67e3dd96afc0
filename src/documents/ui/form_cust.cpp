/*
 * A customer register dialog built around one shown customer, m_record. Typing in the search combo
 * refills the list through FillCustomers, and selecting a row loads that customer into the editor
 * panel. Typing in a panel box writes into m_record and sets m_editing. That pending change is
 * stored by storePending when the focus leaves the panel, another row is picked, a customer is
 * added, the choice is confirmed or the dialog closes. kBoxes drives both the panel's layout and
 * the text checks before storing, and kRowColumns maps stored fields back onto list columns 1 to
 * 5. m_loading keeps refills from counting as typing.
 */
#include "documents/ui/form_cust.h"

#include "data/format.h"
#include "data/input_check.h"
#include "data/interaction.h"
#include "data/log.h"
#include "data/td.h"
#include "data/ui/listview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// One editor box: the database column it edits, the label shown beside it (also named in refusal
// messages) and the maximum length given to its line edit.
struct BoxInfo {
    const char* column;
    const char* label;
    int maxLength;
};

// Three columns of five, as the editor panel lays them out.
const BoxInfo kBoxes[3][5] = {
    {{"GRP", "Група", 64}, {"NUM", "Номер", 8}, {"DN", "ИН", 16}, {"BS", "ИНЗДДС", 16}, {"NM", "Фирма", 128}},
    {{"ADDRESS", "Адрес", 128},
     {"MOL1", "МОЛ 1", 64},
     {"MOL2", "МОЛ 2", 64},
     {"EGN", "ЕГН", 10},
     {"IDCARD", "ЛК #", 16}},
    {{"PHONE1", "тел.1", 32},
     {"PHONE2", "тел.2", 32},
     {"EMAIL", "email", 32},
     {"BANKNAME", "Банка", 64},
     {"BANKACNT", "Сметка", 64}},
};

// List columns: 0 caption, 1 ID, 2 NUM, 3 NM, 4 DN, 5 BS.
const char* const kRowColumns[] = {"ID", "NUM", "NM", "DN", "BS"};

} // namespace

// showRecord runs before FillCustomers, so the panel starts disabled and empty until a row is
// selected; FillCustomers then selects presetId when that customer is in the list.
TformCust::TformCust(Td& td, int presetId, QWidget* parent) : QDialog(parent), m_td(td)
{
    setObjectName(QStringLiteral("formCust"));
    setWindowTitle(QStringLiteral("Клиенти"));
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    resize(720, 520);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Търси"), this));
    m_boxText = new QComboBox(this);
    m_boxText->setObjectName(QStringLiteral("boxText"));
    m_boxText->setEditable(true);
    m_boxText->setInsertPolicy(QComboBox::NoInsert);
    top->addWidget(m_boxText, 1);
    auto* btnSelect = new QPushButton(QStringLiteral("Избери"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setDefault(true);
    top->addWidget(btnSelect);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    SetupListView(m_list);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_menu = new QMenu(this);
    QAction* mnuAdd = m_menu->addAction(QStringLiteral("Добавяне на нов клиент"));
    mnuAdd->setObjectName(QStringLiteral("mnuAdd"));
    QAction* mnuDel = m_menu->addAction(QStringLiteral("Изтриване на избрания клиент"));
    mnuDel->setObjectName(QStringLiteral("mnuDel"));

    m_panelBottom = new QWidget(this);
    m_panelBottom->setObjectName(QStringLiteral("panelBottom"));
    auto* grid = new QGridLayout(m_panelBottom);
    // The table is walked column by column. Each label goes to grid column col*2 and its box to
    // col*2+1 on the same row; for example "EGN", kBoxes[1][3], lands in row 3 with its label in
    // column 2 and its box in column 3.
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 5; ++row) {
            const BoxInfo& box = kBoxes[col][row];
            const QString column = QString::fromLatin1(box.column);
            grid->addWidget(new QLabel(QString::fromUtf8(box.label), m_panelBottom), row, col * 2);
            QLineEdit* edit = nullptr;
            QWidget* widget = nullptr;
            // The group combo's own line edit goes into m_boxes, so showRecord and onBoxEdited
            // handle it like every other box.
            if (column == QLatin1String("GRP")) {
                // A combo box without a list: only its text matters.
                m_boxGrp = new QComboBox(m_panelBottom);
                m_boxGrp->setEditable(true);
                m_boxGrp->setInsertPolicy(QComboBox::NoInsert);
                edit = m_boxGrp->lineEdit();
                widget = m_boxGrp;
            } else {
                edit = new QLineEdit(m_panelBottom);
                widget = edit;
            }
            widget->setObjectName(QStringLiteral("box") + column);
            edit->setMaxLength(box.maxLength);
            m_boxes.insert(column, edit);
            // The column is captured by value, so each box's edits land in its own field of
            // m_record.
            connect(edit, &QLineEdit::textEdited, this, [this, column](const QString& t) { onBoxEdited(column, t); });
            grid->addWidget(widget, row, col * 2 + 1);
        }
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_panelBottom);

    connect(btnSelect, &QPushButton::clicked, this, &TformCust::btnSelectClick);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TformCust::btnSelectClick);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TformCust::ListView1SelectItem);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_list->viewport()->mapToGlobal(pos)); });
    connect(mnuAdd, &QAction::triggered, this, &TformCust::mnuAddClick);
    connect(mnuDel, &QAction::triggered, this, &TformCust::mnuDelClick);
    // Every change of the search text queries again, with nothing preselected.
    connect(m_boxText, &QComboBox::editTextChanged, this, [this](const QString& text) { FillCustomers(text, 0); });
    // focusChanged is application-wide; the connection is held in m_watches.
    m_watches.keep(connect(qApp, &QApplication::focusChanged, this, &TformCust::onFocusChanged));

    showRecord();
    FillCustomers(QString(), presetId);
}

TformCust::~TformCust() = default;

QTreeWidgetItem* TformCust::selectedRow() const
{
    const QList<QTreeWidgetItem*> rows = m_list->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

// Linear search over the top-level rows for a caption equal to the decimal id, so id 42 matches
// "42"; null when the search has filtered that customer out.
QTreeWidgetItem* TformCust::rowOf(int id) const
{
    const QString caption = QString::number(id);
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->text(0) == caption)
            return m_list->topLevelItem(i);
    return nullptr;
}

// A failed query is reported and the list keeps whatever FillListView left in it; sorting,
// selection and the caption update still follow.
void TformCust::FillCustomers(const QString& search, int selectId)
{
    try {
        FillListView(m_td, m_list, CustomerListSql(search), QStringLiteral("Моля изчакайте ..."));
    } catch (const std::exception& e) {
        ui().error(ErrorText(e));
    }
    // The rows stay in the order of their ids compared as text.
    m_list->sortItems(0, Qt::AscendingOrder);
    // Selection comes after sorting, so the row scrolled to is already in its final place. A
    // selectId missing from the filtered list selects nothing.
    if (selectId != 0) {
        if (QTreeWidgetItem* row = rowOf(selectId)) {
            m_list->setCurrentItem(row);
            m_list->scrollToItem(row);
        }
    }
    listChanged();
}

// With 37 rows, for example, the caption reads "Клиенти (37 записа)". The delete action is found
// by its object name and is enabled only while a row is selected.
void TformCust::listChanged()
{
    setWindowTitle(QStringLiteral("Клиенти (%1 записа)").arg(m_list->topLevelItemCount()));
    if (QAction* del = m_menu->findChild<QAction*>(QStringLiteral("mnuDel")))
        del->setEnabled(selectedRow() != nullptr);
}

void TformCust::ListView1SelectItem()
{
    QTreeWidgetItem* row = selectedRow();
    listChanged();
    if (!row)
        return;
    // The id is taken from the row's caption. Reselecting the customer already shown keeps its
    // unsaved edits.
    const int id = row->text(0).toInt();
    if (m_record && m_record->value(QStringLiteral("ID")).toInt() == id)
        return;
    // A change of the customer shown is stored before another one replaces it.
    if (m_editing && !storePending()) {
        // When the pending change cannot be stored, the selection goes back to the shown
        // customer's row. The signal blocker keeps that move from re-entering this slot. If that
        // row is not in the list, the new row stays selected while the old customer stays shown.
        if (QTreeWidgetItem* back = m_record ? rowOf(m_record->value(QStringLiteral("ID")).toInt()) : nullptr) {
            QSignalBlocker block(m_list);
            m_list->setCurrentItem(back);
        }
        return;
    }
    loadRecord(id);
}

// m_editing is cleared first, so a change from the previous customer can never be stored over this
// one. A failed read leaves no record and a disabled panel.
void TformCust::loadRecord(int id)
{
    m_editing = false;
    try {
        m_record = ReadCustomer(m_td, id);
    } catch (const std::exception& e) {
        m_record.reset();
        ui().error(ErrorText(e));
    }
    showRecord();
}

// Any text edits during the refill are ignored because m_loading is set. The panel is usable only
// while a customer is loaded.
void TformCust::showRecord()
{
    m_loading = true;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        it.value()->setText(m_record ? NullableText(m_record->value(it.key())) : QString());
    m_loading = false;
    m_panelBottom->setEnabled(m_record.has_value());
}

// Typing again clears m_refusalShown, so the next refusal is told even on a quiet repeat.
void TformCust::onBoxEdited(const QString& column, const QString& text)
{
    if (m_loading || !m_record)
        return;
    // An emptied box is a null field, as the database edit boxes make it.
    m_record->insert(column, text.isEmpty() ? QVariant() : QVariant(text));
    m_editing = true;
    m_refusalShown = false;
}

// Nothing to store counts as success. Every null column except ID is given a single space before
// the checks, so those boxes show a space after showRecord below.
bool TformCust::storePending(bool quietRepeat)
{
    if (!m_editing || !m_record)
        return true;
    for (const QString& c : CustomerColumns()) {
        if (c != QLatin1String("ID") && m_record->value(c).isNull())
            m_record->insert(c, QStringLiteral(" "));
    }
    // The real reason, once: a character the database cannot hold names its field.
    const auto refuse = [&](const QString& reason) {
        if (!(quietRepeat && m_refusalShown))
            ui().error(reason);
        m_refusalShown = true;
        return false;
    };
    // The fifteen boxes are checked in kBoxes order, and the first one FieldTextMessage refuses
    // stops the store with that message.
    for (const auto& column : kBoxes) {
        for (const BoxInfo& box : column) {
            const QString refused = FieldTextMessage(QString::fromUtf8(box.label),
                                                     m_record->value(QString::fromLatin1(box.column)).toString());
            if (!refused.isEmpty())
                return refuse(QStringLiteral("Клиентът не е записан: ") + refused);
        }
    }
    try {
        StoreCustomer(m_td, *m_record);
    } catch (const std::exception& e) {
        return refuse(QStringLiteral("Клиентът не е записан: ") + ErrorText(e));
    }
    // Success clears both flags and redisplays the stored values.
    m_refusalShown = false;
    m_editing = false;
    showRecord();
    // The stored customer's row shows the change at once, wherever the focus went.
    if (QTreeWidgetItem* row = rowOf(m_record->value(QStringLiteral("ID")).toInt())) {
        // kRowColumns[i] fills list column i+1: ID to 1, NUM to 2, NM to 3, DN to 4 and BS to 5.
        for (int i = 0; i < 5; ++i)
            row->setText(i + 1, NullableText(m_record->value(QString::fromLatin1(kRowColumns[i]))));
    }
    return true;
}

// Refreshes the selected row from m_record with the same column mapping that storePending uses.
bool TformCust::panelBottomExit(bool quietRepeat)
{
    if (!storePending(quietRepeat))
        return false;
    QTreeWidgetItem* row = selectedRow();
    if (row && m_record) {
        for (int i = 0; i < 5; ++i)
            row->setText(i + 1, NullableText(m_record->value(QString::fromLatin1(kRowColumns[i]))));
    }
    return true;
}

// Acts only when the focus moves from inside the panel to outside it while the dialog is visible.
// quietRepeat keeps a refusal already told from appearing again at every focus move.
void TformCust::onFocusChanged(QWidget* old, QWidget* now)
{
    const bool wasInside = old && m_panelBottom->isAncestorOf(old);
    const bool isInside = now && m_panelBottom->isAncestorOf(now);
    if (wasInside && !isInside && isVisible())
        panelBottomExit(true);
}

// A pending change must be stored before the new customer can be shown. The new row carries only
// the id (caption and ID column) and the number, and it is made current after sorting and
// scrolling so it is selected where it ended up. The focus then goes to the NUM box.
void TformCust::mnuAddClick()
{
    if (m_editing && !storePending())
        return;
    const QString number = NextCustomerNumber(m_td);
    int id = 0;
    try {
        id = InsertCustomer(m_td, number);
    } catch (const std::exception& e) {
        ui().error(ErrorText(e));
        return;
    }
    auto* row = new QTreeWidgetItem;
    row->setText(0, QString::number(id));
    row->setText(1, QString::number(id));
    row->setText(2, number);
    AlignListRow(m_list, row);
    m_list->addTopLevelItem(row);
    m_list->sortItems(0, Qt::AscendingOrder);
    m_list->scrollToItem(row);
    m_list->setCurrentItem(row);
    listChanged();
    m_boxes.value(QStringLiteral("NUM"))->setFocus();
}

// CustomerDocumentCount decides: a positive count names how many documents refer to the customer,
// a negative one means the check failed, and only zero goes on to confirmation.
void TformCust::mnuDelClick()
{
    QTreeWidgetItem* row = selectedRow();
    if (!row)
        return;
    const int id = row->text(0).toInt();
    // A customer that documents still name stays: deleting it would leave them without one.
    const int documents = CustomerDocumentCount(m_td, id);
    if (documents != 0) {
        ui().message(
            documents > 0
                ? QStringLiteral("Клиентът не може да бъде изтрит, защото е посочен в %1 документа.").arg(documents)
                : QStringLiteral("Клиентът не може да бъде изтрит: не може да се провери "
                                 "дали е посочен в документи."));
        return;
    }
    if (!ui().question(QStringLiteral("Моля потвърдете изтриването")))
        return;
    if (!DeleteCustomer(m_td, id)) {
        ui().error(QStringLiteral("Клиентът не беше изтрит: базата данни отказа изтриването."));
        return;
    }
    // If the deleted customer is the one shown, its record is dropped so no pending change can
    // store it later.
    if (m_record && m_record->value(QStringLiteral("ID")).toInt() == id) {
        m_record.reset();
        m_editing = false;
        showRecord();
    }
    // Deleting the item removes the row from the tree.
    delete row;
    listChanged();
}

void TformCust::btnSelectClick()
{
    // A caption that is not a number reads as id 0 and is refused as well.
    QTreeWidgetItem* row = selectedRow();
    // Without a selected row there is no choice to hand out; the dialog stays open.
    if (!row || row->text(0).toInt() == 0)
        return;
    // The name handed out is the one just typed, so it is stored first.
    if (!panelBottomExit())
        return;
    // The name is read after panelBottomExit has refreshed the row. Column 3 holds NM, and a blank
    // or spaces-only name becomes "<noname>".
    m_chosenId = row->text(0).toInt();
    const QString name = row->text(3);
    m_chosenName = name.trimmed().isEmpty() ? QStringLiteral("<noname>") : name;
    accept();
}

// A pending change is tried on every close. Only an accepted close waits for it to succeed; cancel
// or close goes ahead and drops the change after the error is shown.
void TformCust::done(int result)
{
    if (m_editing && !storePending() && result == QDialog::Accepted)
        return; // the choice waits until the change can be stored
    m_editing = false;
    m_record.reset();
    QDialog::done(result);
}
