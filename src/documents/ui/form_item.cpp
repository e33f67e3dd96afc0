/*
 * An editor for one document item row. load reads the row into m_row, and fill copies it into the
 * widgets with m_loading set. Each edit writes into m_row through onTextEdited, and number edits
 * then go through boxChange, which derives either the dollar price or the line amount in the
 * document's currency from the other three values. btnOKClick checks the item limits and saves
 * inside a retaining transaction, while EditItem wraps the modal run and finishes the transaction
 * afterwards. A right click with Ctrl, Alt and Shift on the button panel clears the document's
 * sold mark and reloads.
 */
#include "documents/ui/form_item.h"

#include "data/currency.h"
#include "data/format.h"
#include "data/interaction.h"
#include "data/log.h"
#include "data/money.h"
#include "data/td.h"
#include "data/ui/edit_boxes.h"
#include "data/ui/ok_cancel.h"
#include "documents/doc_operations.h"
#include "documents/item_limits.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Row captions are flat buttons that take no focus, so Tab moves only between the boxes.
QPushButton* rowCaption(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("text-align: left"));
    return b;
}

// NoInsert keeps typed text out of the drop-down list; the maximum length applies to the text
// typed.
QComboBox* textCombo(const QString& name, int maxLength, const QStringList& items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    c->lineEdit()->setMaxLength(maxLength);
    return c;
}

} // namespace

TformItem::TformItem(Td& td, QWidget* parent) : QDialog(parent), m_td(td)
{
    setObjectName(QStringLiteral("formItem"));
    setWindowTitle(QStringLiteral("Редактиране на данни за компонент"));

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(rowCaption(QStringLiteral(" КАТЕГОРИЯ"), this), row, 0);
    m_btnCategory = rowCaption(QString(), this);
    m_btnCategory->setObjectName(QStringLiteral("btnCategory"));
    grid->addWidget(m_btnCategory, row++, 1, 1, 2);
    grid->addWidget(rowCaption(QStringLiteral(" КОМПОНЕНТ"), this), row, 0);
    m_btnName = rowCaption(QString(), this);
    m_btnName->setObjectName(QStringLiteral("btnName"));
    grid->addWidget(m_btnName, row++, 1, 1, 2);

    // Each number edit first writes the box's own value into its column, then lets boxChange
    // derive the dependent value, so m_row holds both.
    auto numberRow = [&](const char* caption, const QString& column, const QString& pattern) {
        grid->addWidget(rowCaption(QString::fromUtf8(caption), this), row, 0);
        auto* box = new NumberBox(pattern, this);
        box->setObjectName(QStringLiteral("box") + column);
        grid->addWidget(box, row++, 1);
        connect(box, &NumberBox::valueEdited, this, [this, box, column] {
            onTextEdited(column, box->value());
            boxChange(box);
        });
        return box;
    };
    m_qty = numberRow(" Количество", QStringLiteral("KTQTY"), QStringLiteral("0.###"));
    m_rate = numberRow(" Курс (1 USD)", QStringLiteral("KTRAT"), QStringLiteral("0.00000"));
    m_usd = numberRow(" Цена в USD", QStringLiteral("KTPRC"), QStringLiteral("0.00"));
    m_bgn = numberRow(" Цена в BGN", QStringLiteral("KTBGL"), QStringLiteral("0.00"));
    // row has already moved past the last number row, so row-1 is the leva row; fill renames its
    // caption after the document's currency.
    m_bgnCaption = grid->itemAtPosition(row - 1, 0)->widget();
    // The box holds the home currency per dollar, as the item keeps it; beside it the rate
    // as the status bar and the prompt say it.
    m_rateText = new QLabel(this);
    m_rateText->setObjectName(QStringLiteral("lblRate"));
    // After the four number rows, row-3 is the rate row: quantity sits at 2, rate at 3, USD at 4
    // and BGN at 5, and row ends at 6.
    grid->addWidget(m_rateText, row - 3, 2);
    connect(m_rate, &NumberBox::valueEdited, this, &TformItem::showRateText);

    const QStringList warranties = {QStringLiteral("3 месеца"),  QStringLiteral("6 месеца"),
                                    QStringLiteral("12 месеца"), QStringLiteral("18 месеца"),
                                    QStringLiteral("24 месеца"), QStringLiteral("36 месеца")};
    auto textRow = [&](const char* caption, QWidget* box, const char* label = nullptr) {
        grid->addWidget(rowCaption(QString::fromUtf8(caption), this), row, 0);
        grid->addWidget(box, row, 1);
        if (label)
            grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 2);
        ++row;
    };
    m_serial = textCombo(QStringLiteral("boxSERIAL"), 64, {}, this);
    textRow(" Сериен #", m_serial);
    m_wr1 = textCombo(QStringLiteral("boxWR1"), 16, warranties, this);
    textRow(" WTY/C ", m_wr1, "Гаранция за клиента");
    m_wr2 = textCombo(QStringLiteral("boxWR2"), 16, warranties, this);
    textRow(" WTY/D ", m_wr2, "Гаранция от доставчика");
    auto* noteBox = new QWidget(this);
    auto* noteLayout = new QHBoxLayout(noteBox);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    m_note = new QLineEdit(noteBox);
    m_note->setObjectName(QStringLiteral("boxNOTE"));
    m_note->setMaxLength(128);
    noteLayout->addWidget(m_note, 1);
    noteLayout->addWidget(new QToolButton(noteBox)); // carries no action
    textRow(" Забележка", noteBox);

    // Typing stores null for an emptied box; picking from the list stores the picked text.
    const std::pair<QComboBox*, QString> texts[] = {
        {m_serial, QStringLiteral("SERIAL")}, {m_wr1, QStringLiteral("WR1")}, {m_wr2, QStringLiteral("WR2")}};
    for (const auto& [combo, column] : texts) {
        connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                [this, column](const QString& t) { onTextEdited(column, t.isEmpty() ? QVariant() : QVariant(t)); });
        connect(combo, &QComboBox::activated, this,
                [this, combo, column] { onTextEdited(column, combo->currentText()); });
    }
    connect(m_note, &QLineEdit::textEdited, this,
            [this](const QString& t) { onTextEdited(QStringLiteral("NOTE"), t.isEmpty() ? QVariant() : QVariant(t)); });

    m_labelFlag = new QLabel(this);
    m_labelFlag->setObjectName(QStringLiteral("labelFlag"));

    m_panel1 = new QWidget(this);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    // The panel's mouse presses are watched for the sold-mark gesture in eventFilter.
    m_panel1->installEventFilter(this);
    auto* bottom = new QHBoxLayout(m_panel1);
    bottom->addStretch(1);
    // OK goes through btnOKClick, which can keep the dialog open; Cancel rejects directly.
    const OkCancel buttons = MakeOkCancel(m_panel1);
    bottom->addWidget(buttons.box);
    connect(buttons.ok, &QPushButton::clicked, this, &TformItem::btnOKClick);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_labelFlag);
    layout->addWidget(m_panel1);
}

TformItem::~TformItem() = default;

// The id is kept so Panel1MouseDown can reload the same item. A failed read is reported and leaves
// blank, unusable widgets.
bool TformItem::load(int itemId)
{
    m_itemId = itemId;
    try {
        m_row = ReadItem(m_td, itemId);
    } catch (const std::exception& e) {
        m_row.reset();
        ui().error(ErrorText(e));
    }
    m_editing = false;
    fill();
    return m_row.has_value();
}

void TformItem::fill()
{
    m_loading = true;
    // Without a row, an empty ItemRow makes every value null and the category and name blank.
    const ItemRow row = m_row.value_or(ItemRow());
    const int tid = row.value(QStringLiteral("TID")).toInt();
    m_btnCategory->setText(QLatin1Char(' ') + (m_row ? ItemCategory(m_td, tid) : QString()));
    m_btnName->setText(QLatin1Char(' ') + (m_row ? ItemName(m_td, tid) : QString()));
    m_qty->setValue(row.value(QStringLiteral("KTQTY")));
    m_rate->setValue(row.value(QStringLiteral("KTRAT")));
    m_usd->setValue(row.value(QStringLiteral("KTPRC")));
    m_bgn->setValue(row.value(QStringLiteral("KTBGL")));
    // Leva is the default. When the document's currency cannot be read, it stays Leva and the
    // failure is only logged.
    m_currency = Currency::Leva;
    try {
        if (m_row)
            m_currency = DocumentCurrency(m_td, row.value(QStringLiteral("DOCID")).toInt());
    } catch (const std::exception& e) {
        LogError(QStringLiteral("currency of the item's document"), e);
    }
    showRateText();
    if (auto* caption = qobject_cast<QPushButton*>(m_bgnCaption)) {
        caption->setText(QStringLiteral(" Цена в ") + CurrencyCode(m_currency));
    }
    // The serial list is rebuilt for this item's type. The item's own serial is set afterwards, so
    // it is shown instead of the first one offered.
    m_serial->clear();
    if (m_row)
        m_serial->addItems(OfferedSerials(m_td, tid));
    m_serial->setEditText(NullableText(row.value(QStringLiteral("SERIAL"))));
    m_wr1->setEditText(NullableText(row.value(QStringLiteral("WR1"))));
    m_wr2->setEditText(NullableText(row.value(QStringLiteral("WR2"))));
    m_note->setText(NullableText(row.value(QStringLiteral("NOTE"))));

    // A sold document keeps its amounts; only serial, warranties and note change.
    const bool sold = m_row && IsDocumentSold(m_td, row.value(QStringLiteral("DOCID")).toInt());
    m_labelFlag->setText(sold ? QStringLiteral("Можете да сменяте само гаранционния срок или серийния номер")
                              : QString());
    // Quantity, rate and both prices are locked on a sold document, so boxChange cannot run there.
    for (NumberBox* box : {m_qty, m_rate, m_usd, m_bgn})
        box->setEnabled(!sold);
    m_loading = false;
}

void TformItem::showRateText()
{
    // A euro item keeps euros per dollar; the rate reads dollars per euro.
    const double perDollar = m_rate->value().toDouble();
    m_rateText->setText(perDollar > 0 ? RateText(m_currency, HomePerDollar(m_currency, perDollar)) : QString());
}

void TformItem::onTextEdited(const QString& column, const QVariant& value)
{
    // Changes made while fill runs, or with no item loaded, are not edits.
    if (m_loading || !m_row)
        return;
    m_row->insert(column, value);
    m_editing = true;
}

void TformItem::boxChange(NumberBox* source)
{
    if (m_loading || !m_row)
        return;
    // The box typed in counts as typed, the others as they are displayed.
    auto valueOf = [source](NumberBox* box) -> long double {
        return box == source ? box->typedValue() : box->displayedValue();
    };
    const long double qty = valueOf(m_qty);
    const long double rate = valueOf(m_rate);
    const long double usd = valueOf(m_usd);
    const long double bgn = valueOf(m_bgn);
    // If any of the four values is zero, nothing is derived, which also keeps the division below
    // from using a zero rate or quantity.
    if (usd * bgn * qty * rate == 0)
        return;
    // The derived box is set with m_loading raised, so its own change is not treated as typing.
    m_loading = true;
    if (source == m_bgn) {
        // Typing the leva amount derives the dollar price: 200 / 2 / 4 gives 25 for an amount of
        // 200 at rate 2 and quantity 4.
        const double price = RoundPrice(bgn / rate / qty);
        m_usd->setValue(price);
        m_row->insert(QStringLiteral("KTPRC"), price);
    } else {
        // Otherwise the amount is derived. Euro documents use PricedLine's rounding; others round
        // qty*rate*usd, so 2 × 1.8 × 10 gives 36.
        const double amount =
            m_currency == Currency::Euro
                ? PricedLine(m_currency, static_cast<double>(qty), static_cast<double>(usd), static_cast<double>(rate))
                      .amount
                : RoundMoney(qty * rate * usd);
        m_bgn->setValue(amount);
        m_row->insert(QStringLiteral("KTBGL"), amount);
    }
    m_loading = false;
}

bool TformItem::EditItem(int itemId)
{
    if (!load(itemId))
        return false;
    m_serial->setFocus();
    const bool saved = exec() == QDialog::Accepted;
    // The transaction is finished after the dialog closes, whether the item was saved or the
    // dialog was cancelled.
    fb::TransactionGuard(m_td.db, fb::TransactionGuard::End::Retaining).commitOrRollback();
    return saved;
}

void TformItem::btnOKClick()
{
    if (!m_row)
        return;
    // The typed values stay in the dialog; the user may correct them or cancel.
    const QString refused = ItemLimitMessage(m_td, *m_row);
    if (!refused.isEmpty()) {
        ui().error(refused);
        return;
    }
    try {
        fb::TransactionGuard guard(m_td.db, fb::TransactionGuard::End::Retaining);
        SaveItem(m_td, *m_row);
        guard.commit();
    } catch (const std::exception& e) {
        // On a save failure the error is shown and the dialog stays open with the typed values.
        ui().error(QStringLiteral("Компонентът не е записан: ") + ErrorText(e));
        return;
    }
    m_editing = false;
    accept();
}

void TformItem::Panel1MouseDown()
{
    if (!m_row)
        return;
    // The result of clearing the mark is reported, then the item is reloaded, so the number boxes
    // are enabled again when the document is no longer sold.
    Tell(ClearSoldMark(m_td, m_row->value(QStringLiteral("DOCID")).toInt()));
    load(m_itemId);
}

bool TformItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panel1 && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
        // Fires only when the right button alone is pressed with all of Ctrl, Alt and Shift held;
        // extra modifiers do not prevent it.
        if (me->button() == Qt::RightButton && me->buttons() == Qt::RightButton && (me->modifiers() & all) == all)
            Panel1MouseDown();
    }
    // The event always passes on to the base class, so the panel still receives the click.
    return QDialog::eventFilter(watched, event);
}
