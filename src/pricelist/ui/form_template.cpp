/*
 * Runs the settings dialog with two pages: categories with their percentages and group marks, and
 * the price policy (display and payment currency, tax, markups, euro start date). FormCreate loads
 * the policy and the categories into the widgets. Category names and percentages are written to
 * the database as they are typed, while a category's group marks are stored when the selection
 * leaves it. FormDestroy, reached through done() or the destructor and acting only once, stores
 * the last marks and writes the policy back, so closing with Cancel saves too. RunCategoriesDialog
 * runs the dialog modally and then reloads the tree.
 */
#include "pricelist/ui/form_template.h"

#include "data/currency.h"
#include "data/interaction.h"
#include "data/td.h"
#include "data/ui/ok_cancel.h"
#include "pricelist/categories.h"

#include <QAction>
#include <QButtonGroup>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Hands every change of a cell's text to the dialog while it is typed, so nothing
// typed waits for the editor to close.
class LiveEditDelegate : public QStyledItemDelegate {
public:
    LiveEditDelegate(QObject* parent, std::function<void(const QModelIndex&, const QString&)> onEdit)
        : QStyledItemDelegate(parent)
        , m_onEdit(std::move(onEdit))
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Only line-edit editors get the live hookup; any other editor behaves as in the base
        // delegate.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // A persistent index follows its row if rows move and turns invalid if the row is
            // removed, so a deleted row gets no more writes from an open editor.
            const QPersistentModelIndex at(index);
            // The connection's context is the editor itself, so it ends when the editor is
            // destroyed.
            connect(line, &QLineEdit::textEdited, line, [this, at](const QString& text) {
                if (at.isValid())
                    m_onEdit(at, text);
            });
        }
        return editor;
    }

private:
    std::function<void(const QModelIndex&, const QString&)> m_onEdit;
};

QButtonGroup* radioGroup(QWidget* parent, const char* name, const QString& caption, QGroupBox** box)
{
    *box = new QGroupBox(caption, parent);
    (*box)->setObjectName(QLatin1String(name));
    auto* group = new QButtonGroup(*box);
    group->setObjectName(QLatin1String(name) + QStringLiteral("Buttons"));
    auto* layout = new QVBoxLayout(*box);
    const QString captions[] = {QStringLiteral("USD"), QStringLiteral("BGL")};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(captions[i], *box);
        b->setObjectName(QLatin1String(name) + QString::number(i));
        // The ids 0 and 1 are the values that pricePolicy.currency and payCurrency hold:
        // FormCreate checks a button by id, and FormDestroy stores checkedId.
        group->addButton(b, i);
        layout->addWidget(b);
    }
    return group;
}

QLineEdit* numberBox(QWidget* parent, const char* name, const QString& caption, QGroupBox** box)
{
    *box = new QGroupBox(caption, parent);
    auto* edit = new QLineEdit(*box);
    edit->setObjectName(QLatin1String(name));
    edit->setMaximumWidth(80);
    auto* layout = new QVBoxLayout(*box);
    layout->addWidget(edit);
    // The frame goes back through the out parameter for the caller's layout; the edit box is the
    // return value.
    return edit;
}

QString percentText(double value)
{
    // With 'g' and 15 significant digits, 12.5 shows as "12.5" and 10.0 as "10", without trailing
    // zeros.
    return QString::number(value, 'g', 15);
}

} // namespace

TformTemplate::TformTemplate(Td& td, QWidget* parent) : QDialog(parent), m_td(td)
{
    setObjectName(QStringLiteral("formTemplate"));
    setWindowTitle(QStringLiteral("НАСТРОЙКА"));
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    resize(640, 440);

    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));

    // Categories and their groups.
    auto* groupsPage = new QWidget(pages);
    groupsPage->setObjectName(QStringLiteral("tabSheetGroups"));
    m_vle = new QTableWidget(0, 2, groupsPage);
    m_vle->setObjectName(QStringLiteral("vle"));
    m_vle->setHorizontalHeaderLabels({QStringLiteral("КАТЕГОРИЯ"), QStringLiteral("%")});
    m_vle->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_vle->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_vle->verticalHeader()->hide();
    m_vle->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed starts the editor on the first key, and the delegate then reports every
    // keystroke.
    m_vle->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    m_vle->setItemDelegate(new LiveEditDelegate(m_vle, [this](const QModelIndex& index, const QString& text) {
        vleSetEditText(index.row(), index.column(), text);
    }));
    m_append = new QAction(QStringLiteral("Добави нова категория"), m_vle);
    m_append->setObjectName(QStringLiteral("Append1"));
    m_delete = new QAction(QStringLiteral("Изтрий категорията"), m_vle);
    m_delete->setObjectName(QStringLiteral("Delete1"));
    m_vle->addActions({m_append, m_delete});
    m_vle->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_append, &QAction::triggered, this, &TformTemplate::Append1Click);
    connect(m_delete, &QAction::triggered, this, &TformTemplate::Delete1Click);
    // The lambda takes only the new row. A move between the columns of the same row also runs
    // vleSelectCell, which stores and reshows the same category.
    connect(m_vle, &QTableWidget::currentCellChanged, this, [this](int row) { vleSelectCell(row); });

    auto* right = new QWidget(groupsPage);
    auto* caption = new QLabel(QStringLiteral("Групи в категорията"), right);
    m_clb = new QListWidget(right);
    m_clb->setObjectName(QStringLiteral("clb"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(caption);
    rightLayout->addWidget(m_clb);
    auto* splitter = new QSplitter(groupsPage);
    splitter->addWidget(m_vle);
    splitter->addWidget(right);
    auto* groupsLayout = new QHBoxLayout(groupsPage);
    groupsLayout->addWidget(splitter);
    pages->addTab(groupsPage, QStringLiteral("ГРУПИ И КАТЕГОРИИ"));

    // Price policy.
    auto* percentPage = new QWidget(pages);
    percentPage->setObjectName(QStringLiteral("tabSheetPercents"));
    QGroupBox* box = nullptr;
    auto* percentLayout = new QVBoxLayout(percentPage);
    auto* radios = new QHBoxLayout;
    m_currency = radioGroup(percentPage, "rgCurrency", QStringLiteral(" Показвай цените в "), &box);
    radios->addWidget(box);
    m_payCurrency = radioGroup(percentPage, "rgPayCurrency", QStringLiteral(" Плащане в "), &box);
    radios->addWidget(box);
    radios->addStretch();
    percentLayout->addLayout(radios);
    m_boxTax = numberBox(percentPage, "boxTaxRatio", QStringLiteral(" ДДС (%) "), &box);
    percentLayout->addWidget(box);
    m_boxInterest0 = numberBox(percentPage, "boxInterest0", QStringLiteral(" Надценка в % (потребителска) "), &box);
    // The consumer markup box is disabled, but its value is still loaded here and parsed and saved
    // by FormDestroy.
    m_boxInterest0->setEnabled(false);
    percentLayout->addWidget(box);
    m_boxInterest1 = numberBox(percentPage, "boxInterest1", QStringLiteral(" Надценка в % (МОСТ) "), &box);
    percentLayout->addWidget(box);
    box = new QGroupBox(QStringLiteral(" Домашна валута: лева до деня преди, евро от "), percentPage);
    m_boxEuroSince = new QDateEdit(box);
    m_boxEuroSince->setObjectName(QStringLiteral("boxEuroSince"));
    m_boxEuroSince->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_boxEuroSince->setCalendarPopup(true);
    auto* euroLayout = new QHBoxLayout(box);
    euroLayout->addWidget(m_boxEuroSince);
    euroLayout->addWidget(new QLabel(QStringLiteral("1 € = 1.95583 лв."), box));
    euroLayout->addStretch();
    percentLayout->addWidget(box);
    percentLayout->addStretch();
    pages->addTab(percentPage, QStringLiteral("ПРОЦЕНТИ"));

    // The bottom panel; its double click is the hidden re-assignment.
    m_panelBottom = new QWidget(this);
    m_panelBottom->setObjectName(QStringLiteral("panelBottom"));
    // The dialog filters the panel's events; eventFilter picks out the double click.
    m_panelBottom->installEventFilter(this);
    auto* dot = new QLabel(QStringLiteral("."), m_panelBottom);
    dot->setAlignment(Qt::AlignCenter);
    const OkCancel buttons = MakeOkCancel(m_panelBottom);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout(m_panelBottom);
    bottom->addStretch();
    bottom->addWidget(dot, 1);
    bottom->addWidget(buttons.box);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addWidget(m_panelBottom);

    // FormCreate fills the widgets, so it runs only after all of them exist.
    FormCreate();
}

TformTemplate::~TformTemplate()
{
    // Covers a dialog destroyed without done(); after done() this call is a no-op.
    FormDestroy();
}

void TformTemplate::done(int result)
{
    // done() runs on accept and on reject alike, so Cancel also writes the policy.
    FormDestroy();
    QDialog::done(result);
}

bool TformTemplate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panelBottom && event->type() == QEvent::MouseButtonDblClick)
        panelBottomDblClick();
    return QDialog::eventFilter(watched, event);
}

void TformTemplate::FormCreate()
{
    Td& td = m_td;
    td.LoadPricePolicy();
    // The supplier's second price column is the base price from now on.
    td.pricePolicy.column[1] = 1;
    m_boxTax->setText(QString::number(td.pricePolicy.taxRatio));
    m_boxInterest0->setText(QString::number(td.pricePolicy.interest[0]));
    m_boxInterest1->setText(QString::number(td.pricePolicy.interest[1]));
    // button(id) gives null for a stored value other than 0 or 1; then no button is checked and
    // FormDestroy stores 0.
    if (QAbstractButton* b = m_currency->button(td.pricePolicy.currency))
        b->setChecked(true);
    if (QAbstractButton* b = m_payCurrency->button(td.pricePolicy.payCurrency))
        b->setChecked(true);
    m_boxEuroSince->setDate(EuroSince(td));
    // Held by what is dated from it on; a rate stored before it may still hold a move to
    // an earlier day, which saving says.
    const QString lock = EuroSinceLock(td);
    // A non-empty lock text disables the date and shows the reason as a tooltip; FormDestroy then
    // leaves the date alone.
    if (!lock.isEmpty()) {
        m_boxEuroSince->setEnabled(false);
        m_boxEuroSince->setToolTip(lock);
    }

    SeedCategories(td);
    for (const QString& group : CategoryGroupTexts(td)) {
        auto* item = new QListWidgetItem(group, m_clb);
        // Every group is listed unchecked; showGroups sets the marks for the selected category.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }

    // Signals are blocked while rows are added and the first cell is selected, so vleSelectCell
    // does not run; m_currentId and the marks are set by hand below.
    const QSignalBlocker blocker(m_vle);
    for (const Category& c : LoadCategories(td))
        addRow(c.id, c.name, percentText(c.proc));
    if (m_vle->rowCount() > 0) {
        m_vle->setCurrentCell(0, 0);
        m_currentId = rowId(0);
        showGroups(m_currentId);
    }
}

void TformTemplate::FormDestroy()
{
    // done() and the destructor both call this; only the first call stores anything.
    if (m_closed)
        return;
    m_closed = true;
    // The marks of the category still selected are kept too.
    storeGroups();

    PricePolicy& p = m_td.pricePolicy;
    // checkedId is -1 when no button is checked, which is stored as 0.
    p.currency = std::max(0, m_currency->checkedId());
    p.payCurrency = std::max(0, m_payCurrency->checkedId());
    QLineEdit* boxes[] = {m_boxTax, m_boxInterest0, m_boxInterest1};
    int* values[] = {&p.taxRatio, &p.interest[0], &p.interest[1]};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // For example, " 20 " trims to 20, while "20.5" or an empty box fails: the error shows,
        // the policy is not saved and the euro date is not changed. The dialog still closes, since
        // done() goes on after this returns.
        const int v = boxes[i]->text().trimmed().toInt(&ok, 10);
        if (!ok) {
            ui().error(QStringLiteral("'%1' is not a valid integer value").arg(boxes[i]->text()));
            return;
        }
        *values[i] = v;
    }
    m_td.SavePricePolicy();
    // Only a changed, unlocked date is considered. A non-empty lock for the new date is the reason
    // the move is refused; otherwise SetEuroSince stores it.
    if (m_boxEuroSince->isEnabled() && m_boxEuroSince->date() != EuroSince(m_td)) {
        const QString lock = EuroSinceLock(m_td, m_boxEuroSince->date());
        if (!lock.isEmpty())
            ui().error(lock);
        else
            SetEuroSince(m_td, m_boxEuroSince->date());
    }
}

int TformTemplate::rowId(int row) const
{
    // A negative row (no current row) or a missing item gives 0, which the callers treat as no
    // category.
    const QTableWidgetItem* item = row >= 0 ? m_vle->item(row, 0) : nullptr;
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

int TformTemplate::addRow(int id, const QString& name, const QString& percent)
{
    const int row = m_vle->rowCount();
    m_vle->insertRow(row);
    auto* key = new QTableWidgetItem(name);
    // The category id rides on the name cell; the percent cell holds only text.
    key->setData(Qt::UserRole, id);
    m_vle->setItem(row, 0, key);
    m_vle->setItem(row, 1, new QTableWidgetItem(percent));
    return row;
}

bool TformTemplate::storeGroups()
{
    // With no category shown there is nothing to store, and that counts as success.
    if (m_currentId == 0)
        return true;
    QStringList checked;
    for (int i = 0; i < m_clb->count(); ++i)
        if (m_clb->item(i)->checkState() == Qt::Checked)
            checked << m_clb->item(i)->text();
    // On failure the category's name is found by its id for the message, and false tells
    // vleSelectCell to keep the selection.
    if (StoreCategoryGroups(m_td, m_currentId, checked))
        return true;
    QString name;
    for (int row = 0; row < m_vle->rowCount(); ++row)
        if (rowId(row) == m_currentId)
            name = m_vle->item(row, 0)->text();
    ui().error(QStringLiteral("Групите на категорията „%1“ не могат да се запишат (%2 групи са твърде много); "
                              "отметките не са записани.")
                   .arg(name, QString::number(checked.size())));
    return false;
}

void TformTemplate::showGroups(int categoryId)
{
    // Id 0 gives an empty list, so every group shows unchecked.
    const QString list = categoryId != 0 ? CategoryGroupList(m_td, categoryId) : QString();
    for (int i = 0; i < m_clb->count(); ++i) {
        QListWidgetItem* item = m_clb->item(i);
        item->setCheckState(IsGroupInList(list, item->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

void TformTemplate::vleSelectCell(int row)
{
    if (!storeGroups()) {
        // The marks stay on screen with their category, to be thinned out.
        for (int r = 0; r < m_vle->rowCount(); ++r) {
            if (rowId(r) == m_currentId) {
                // Blocked so that moving the selection back does not run this slot again;
                // m_currentId stays as it was.
                const QSignalBlocker blocker(m_vle);
                m_vle->setCurrentCell(r, 0);
            }
        }
        return;
    }
    m_currentId = rowId(row);
    showGroups(m_currentId);
}

void TformTemplate::vleSetEditText(int row, int column, const QString& text)
{
    const int id = rowId(row);
    // Id 0 means the row carries no category, and the typed text is dropped.
    if (id == 0)
        return;
    // Each keystroke is written: typing "15" in the % column stores "1", then "15".
    if (column == 0)
        StoreCategoryName(m_td, id, text);
    else
        StoreCategoryPercent(m_td, id, text);
}

void TformTemplate::Append1Click()
{
    const std::optional<QString> answer =
        ui().input(QStringLiteral("Добавяне"), QStringLiteral("Категория"), QStringLiteral("<нова категория>"));
    if (!answer)
        return;
    const QString& name = *answer;
    for (int row = 0; row < m_vle->rowCount(); ++row) {
        // The match ignores case, so "Abc" is refused when "abc" already exists.
        if (m_vle->item(row, 0)->text().compare(name, Qt::CaseInsensitive) == 0) {
            ui().message(name + QStringLiteral(" вече съществува"));
            return;
        }
    }
    // AddCategory returns 0 when nothing was written.
    const int id = AddCategory(m_td, name);
    if (id == 0) {
        ui().error(QStringLiteral("Категорията не е записана"));
        return;
    }
    const int row = addRow(id, name, QStringLiteral("0"));
    // Not blocked: the move runs vleSelectCell, which stores the marks of the previous category
    // and shows the new one's empty marks.
    m_vle->setCurrentCell(row, 0);
}

void TformTemplate::Delete1Click()
{
    // With no current row, rowId gives 0 and nothing happens.
    const int row = m_vle->currentRow();
    const int id = rowId(row);
    if (id == 0)
        return;
    if (!ui().question(QStringLiteral("Сигурен ли сте")))
        return;
    if (!DeleteCategory(m_td, id))
        return;
    // Cleared before removeRow: if the removal moves the current cell, vleSelectCell runs, and
    // storeGroups must not write marks for the deleted id.
    if (id == m_currentId)
        m_currentId = 0;
    m_vle->removeRow(row);
    // The check list follows the row that took the selection, if any.
    m_currentId = rowId(m_vle->currentRow());
    showGroups(m_currentId);
}

void TformTemplate::panelBottomDblClick()
{
    // Runs with no confirmation.
    ReassignItemCategories(m_td);
}

void RunCategoriesDialog(Td& td, QWidget* parent, const std::function<void()>& reloadTree)
{
    {
        // The block ends the dialog's life, with FormDestroy already run through done(), before
        // reloadTree is called.
        TformTemplate form(td, parent);
        form.exec();
    }
    if (reloadTree)
        reloadTree();
}
