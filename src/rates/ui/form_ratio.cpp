/*
 * Shows the RATIO rows newest first in a three-column table where only the dollar column is
 * editable. Edits pass through RateDelegate, which hands the typed text to TformRatio::storeUsd;
 * the date and euro columns are read-only. Each row keeps its raw data in item roles: the date
 * item holds the id under UserRole and the date under UserRole + 1, and each rate item holds its
 * stored value under UserRole, while the visible text carries the unit. storeUsd validates the
 * value, asks about large jumps, writes through UpdateRate and only then changes the cell. done
 * flushes an editor that is still open, and the delete action removes a row after confirmation.
 */
#include "rates/ui/form_ratio.h"

#include "data/currency.h"
#include "data/format.h"
#include "data/interaction.h"
#include "data/td.h"
#include "rates/rates.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kUsdFormat = QStringLiteral("0.00000;; ");
constexpr int kColumnDate = 0;
constexpr int kColumnUsd = 1;
constexpr int kColumnEur = 2;

QString usdText(const QVariant& v)
{
    // A null value gives an empty editor instead of formatted text.
    return v.isNull() ? QString() : FormatFloat(kUsdFormat, v.toDouble());
}

} // namespace

// A row's rate with its unit: "1 $ = 1.66250 лв." before the switch, "1 € = 1.17640 $" from it.
QString TformRatio::rateText(const QDate& date, const QVariant& v) const
{
    // A zero rate shows as a blank cell, just like a null one.
    if (v.isNull() || v.toDouble() == 0)
        return QString();
    // m_euroSince is read once in the constructor, and a date equal to it already counts as euro.
    return RateText(date >= m_euroSince ? Currency::Euro : Currency::Leva, static_cast<long double>(v.toDouble()));
}

// Edits the dollar rate in its own format and hands the text to the dialog to store.
class RateDelegate : public QStyledItemDelegate {
public:
    explicit RateDelegate(TformRatio* form) : QStyledItemDelegate(form), m_form(form) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("editUsd"));
        // The pattern allows only digits and one point, so a sign cannot be typed; empty text is
        // still accepted here and refused later by storeUsd.
        editor->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*\\.?\\d*")), editor));
        // The editor is remembered so that done can commit it; QPointer turns null once the view
        // destroys the editor, which makes commitOpenEditor do nothing after an edit has closed.
        m_open = editor;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The editor starts from the stored number under UserRole, not from the displayed text
        // with its unit.
        static_cast<QLineEdit*>(editor)->setText(usdText(index.data(Qt::UserRole)).trimmed());
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        // The model is bypassed: storeUsd writes both the database and the item itself, and its
        // false result leaves the cell unchanged.
        m_form->storeUsd(index.row(), static_cast<QLineEdit*>(editor)->text());
    }

    // The row still being edited when the dialog closes is stored.
    void commitOpenEditor()
    {
        if (m_open)
            emit commitData(m_open);
    }

private:
    TformRatio* m_form;
    // This is mutable because createEditor is const.
    mutable QPointer<QLineEdit> m_open;
};

TformRatio::TformRatio(Td& td, QWidget* parent) : QDialog(parent), m_td(td), m_euroSince(EuroSince(td))
{
    setObjectName(QStringLiteral("formRatio"));
    setWindowTitle(QStringLiteral("Валутни курсове"));

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("gridRatio"));
    // The stored rate is leva for a dollar before the switch and dollars for a euro from it
    // on: every cell says which, so one column cannot be read two ways.
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("Дата"), QStringLiteral("Валутен курс"), QStringLiteral("Курс на еврото")});
    m_grid->horizontalHeaderItem(kColumnUsd)
        ->setToolTip(
            QStringLiteral("Преди %1: левове за 1 $; от тази дата: долари за 1 €").arg(FormatDate(m_euroSince)));
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing start an edit without double-clicking first.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_delegate = new RateDelegate(this);
    m_grid->setItemDelegateForColumn(kColumnUsd, m_delegate);

    m_delete = new QAction(QStringLiteral("Изтриване"), m_grid);
    m_delete->setObjectName(QStringLiteral("actDelete"));
    m_delete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // The shortcut fires only while the grid itself has focus.
    m_delete->setShortcutContext(Qt::WidgetShortcut);
    m_grid->addAction(m_delete);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_delete, &QAction::triggered, this, &TformRatio::deleteCurrentRow);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    fill();
    // As wide as its columns at their content, so nothing is cut at the first size.
    m_grid->resizeColumnsToContents();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    int columns = 0;
    for (int c = 0; c < m_grid->columnCount(); ++c)
        columns += m_grid->columnWidth(c);
    const QMargins margins = layout->contentsMargins();
    // Example: columns of 300 px with a 1 px frame, a 17 px scroll bar and 11 px margins on each
    // side give 300 + 2 + 17 + 22 = 341, which the 360 px floor raises to 360; the height is fixed
    // at 420.
    const int width = columns + 2 * m_grid->frameWidth() + m_grid->verticalScrollBar()->sizeHint().width() +
                      margins.left() + margins.right();
    setFixedSize(std::max(360, width), 420);
}

void TformRatio::fill()
{
    const QList<RateRow> rows = LoadRates(m_td);
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const RateRow& rate = rows.at(r);
        auto* date = new QTableWidgetItem(FormatDate(rate.date));
        date->setData(Qt::UserRole, rate.id);
        date->setData(Qt::UserRole + 1, rate.date);
        // The date item also carries the row's id and date, which storeUsd and deleteCurrentRow
        // read back.
        date->setFlags(date->flags() & ~Qt::ItemIsEditable);
        auto* usd = new QTableWidgetItem(rateText(rate.date, rate.usd));
        usd->setData(Qt::UserRole, rate.usd);
        usd->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* eur = new QTableWidgetItem(
            rate.eur.isNull() ? QString()
                              : QStringLiteral("1 € = %1 лв.").arg(QString::number(rate.eur.toDouble(), 'g', 15)));
        eur->setData(Qt::UserRole, rate.eur);
        eur->setFlags(eur->flags() & ~Qt::ItemIsEditable);
        eur->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(r, kColumnDate, date);
        m_grid->setItem(r, kColumnUsd, usd);
        m_grid->setItem(r, kColumnEur, eur);
    }
}

bool TformRatio::storeUsd(int row, const QString& text)
{
    QTableWidgetItem* dateItem = m_grid->item(row, kColumnDate);
    QTableWidgetItem* usdItem = m_grid->item(row, kColumnUsd);
    if (!dateItem || !usdItem)
        return false;
    double value = 0;
    // Empty text skips parsing and leaves value at 0, so it is refused by the positive check
    // below.
    if (!text.trimmed().isEmpty() && !ParseNumber(text.trimmed(), &value)) {
        ui().error(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return false;
    }
    // A cleared cell or a zero would price everything at nothing: a row goes by deletion.
    if (!(value > 0)) {
        ui().error(NotPositiveRateMessage());
        return false;
    }
    const QVariant usd = value;
    // An unchanged value is neither questioned nor written, and still counts as success.
    if (usd == usdItem->data(Qt::UserRole))
        return true;
    const QDate date = dateItem->data(Qt::UserRole + 1).toDate();
    // The jump is measured against the row's own previous value, in the currency its date falls
    // in.
    const QString jump = RateJumpQuestion(date >= m_euroSince ? Currency::Euro : Currency::Leva,
                                          usdItem->data(Qt::UserRole).toDouble(), value);
    if (!jump.isEmpty() && !ui().question(jump))
        return false;
    RateRow rate;
    rate.id = dateItem->data(Qt::UserRole).toInt();
    rate.date = date;
    rate.usd = usd;
    // The euro value is carried over unchanged because UpdateRate rewrites every column.
    rate.eur = m_grid->item(row, kColumnEur)->data(Qt::UserRole);
    if (!UpdateRate(m_td, rate)) {
        ui().error(QStringLiteral("Курсът не е записан"));
        return false;
    }
    // The cell changes only after the database accepted the new value.
    usdItem->setData(Qt::UserRole, usd);
    usdItem->setText(rateText(date, usd));
    return true;
}

void TformRatio::deleteCurrentRow()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    if (!ui().question(QStringLiteral("Delete record?")))
        return;
    // The row is found by the id kept on its date item, not by its position.
    if (!DeleteRate(m_td, m_grid->item(row, kColumnDate)->data(Qt::UserRole).toInt())) {
        ui().error(QStringLiteral("Курсът не е изтрит"));
        return;
    }
    // Only the removed row leaves the grid; the table is not reloaded.
    m_grid->removeRow(row);
}

void TformRatio::done(int result)
{
    // The flush comes first so that an open edit is stored. A refusal or a declined question
    // during this call does not stop the dialog from closing.
    m_delegate->commitOpenEditor();
    QDialog::done(result);
}
