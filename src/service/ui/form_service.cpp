/*
 * Edits one service protocol in a modal tool dialog. setProtocol copies a loaded ServiceProtocol
 * into the boxes, protocol() builds one back from them, and EditProtocol joins the load, exec and
 * the end of the transaction step. OK checks the two dates, the five texts and the price range
 * before SaveServiceProtocol writes the row, and the dialog closes only once that write went
 * through. Edited dates carry the times of day kept by setProtocol, and the currency passes from
 * load to save unchanged. updateOk keeps OK disabled while the number box holds no acceptable
 * integer or the price box holds text that ParseNumber rejects.
 */
#include "service/ui/form_service.h"

#include "data/currency.h"
#include "data/format.h"
#include "data/input_check.h"
#include "data/interaction.h"
#include "data/td.h"
#include "data/ui/date_box.h"
#include "data/ui/ok_cancel.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The caption of a field: a flat button that does nothing.
QPushButton* captionButton(const QString& text, QWidget* parent)
{
    // Focus is refused and autoDefault is off, so a caption never becomes the button that Enter
    // presses; no signal of it is connected.
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setMinimumWidth(96);
    return button;
}

QLineEdit* textBox(const QString& name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    // Every free-text field stops at 64 characters while typing; btnOKClick still passes each one
    // to FieldTextMessage.
    box->setMaxLength(64);
    return box;
}

} // namespace

TformService::TformService(Td& td, QWidget* parent) : QDialog(parent), m_td(td)
{
    setObjectName(QStringLiteral("formService"));
    setWindowTitle(QStringLiteral("СЕРВИЗЕН ПРОТОКОЛ"));
    setWindowFlag(Qt::Tool);
    setMinimumSize(130, 50);
    resize(423, 309);

    boxNum = new QLineEdit(this);
    boxNum->setObjectName(QStringLiteral("boxNum"));
    // A QIntValidator with no range treats empty text as intermediate input. updateOk then keeps
    // OK disabled, so protocol() never reads a number from an empty box.
    boxNum->setValidator(new QIntValidator(boxNum));
    boxD1 = new DateBox(this);
    boxD1->setObjectName(QStringLiteral("boxD1"));
    boxD2 = new DateBox(this);
    boxD2->setObjectName(QStringLiteral("boxD2"));
    boxCust = textBox(QStringLiteral("boxCust"), this);
    boxComp = textBox(QStringLiteral("boxComp"), this);
    boxFail = textBox(QStringLiteral("boxFail"), this);
    boxSerN = textBox(QStringLiteral("boxSerN"), this);
    boxNote = textBox(QStringLiteral("boxNote"), this);
    boxPrc = new QLineEdit(this);
    boxPrc->setObjectName(QStringLiteral("boxPrc"));
    boxPrc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Accepts an optional minus, digits and one dot, each part optional, so "-", "." and "" all
    // pass. updateOk lets the empty box through and enables OK for the rest only when ParseNumber
    // reads them.
    boxPrc->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), boxPrc));

    btnNote = new QToolButton(this);
    btnNote->setObjectName(QStringLiteral("btnNote"));
    btnNote->setText(QStringLiteral("..."));
    btnNote->setFocusPolicy(Qt::NoFocus); // the note keeps its cursor and selection
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    for (const QString& text : {QStringLiteral("Гаранционен"), QStringLiteral("Извънгаранционен"),
                                QStringLiteral("Профилактика"), QStringLiteral("Диагностика")}) {
        QAction* action = PopupMenu1->addAction(text);
        // Each action captures its own text, so the one handler inserts whichever phrase was
        // chosen.
        connect(action, &QAction::triggered, this, [this, text] { PopupMenu1Click(text); });
    }

    auto* note = new QHBoxLayout;
    note->setSpacing(0);
    note->addWidget(boxNote);
    note->addWidget(btnNote);

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    int row = 0;
    // row is captured by reference and advanced after each call, so the order of the calls below
    // is the order of the rows. A layout, when given, takes the place of box.
    auto addRow = [&](const QString& caption, QWidget* box, QLayout* layout = nullptr) {
        grid->addWidget(captionButton(caption, this), row, 0);
        if (layout)
            grid->addLayout(layout, row, 1);
        else
            grid->addWidget(box, row, 1);
        ++row;
    };
    addRow(QStringLiteral("#"), boxNum);
    addRow(QStringLiteral("ПРИЕТО НА"), boxD1);
    addRow(QStringLiteral("ГОТОВО ЗА"), boxD2);
    addRow(QStringLiteral("КЛИЕНТ"), boxCust);
    addRow(QStringLiteral(" КОМПОНЕНТ"), boxComp);
    addRow(QStringLiteral("ПОВРЕДА"), boxFail);
    addRow(QStringLiteral("СЕРИЕН #"), boxSerN);
    addRow(QStringLiteral("ЗАБЕЛЕЖКА"), nullptr, note);
    // The price is in the protocol's currency, which the sign beside it says.
    lblCurr = new QLabel(this);
    lblCurr->setObjectName(QStringLiteral("lblCurr"));
    auto* price = new QHBoxLayout;
    price->addWidget(boxPrc);
    price->addWidget(lblCurr);
    addRow(QStringLiteral("ЦЕНА"), nullptr, price);
    grid->setColumnStretch(1, 1);

    const OkCancel buttons = MakeOkCancel(this);
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    // Cancel never becomes the default button that Enter presses.
    btnCancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(buttons.box);

    connect(btnNote, &QToolButton::clicked, this, &TformService::btnNoteClick);
    connect(btnOK, &QPushButton::clicked, this, &TformService::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(boxNum, &QLineEdit::textChanged, this, &TformService::updateOk);
    connect(boxPrc, &QLineEdit::textChanged, this, &TformService::updateOk);
    // Sets OK's state before setProtocol fills the boxes; the two textChanged connections keep it
    // current afterwards.
    updateOk();
}

bool TformService::EditProtocol(int id)
{
    try {
        // LoadServiceProtocol throws fb::Error on a failing read; the message is shown and the
        // dialog is never opened.
        setProtocol(LoadServiceProtocol(m_td, id));
    } catch (const fb::Error& e) {
        ui().error(e.message());
        return false;
    }
    if (m_id == 0)
        return false; // deleted meanwhile
    const bool ok = exec() == QDialog::Accepted;
    // Runs after both OK and Cancel. The caller of SaveServiceProtocol must end the step, and
    // btnOKClick has already written the row before accept.
    FinishServiceEdit(m_td);
    return ok;
}

void TformService::setProtocol(const ServiceProtocol& p)
{
    m_id = p.id;
    // The time of day is kept aside because only the date is edited. A missing date gives
    // midnight, which protocol() uses if the user then types a date.
    m_time1 = p.d1.isValid() ? p.d1.time() : QTime(0, 0);
    m_time2 = p.d2.isValid() ? p.d2.time() : QTime(0, 0);
    boxNum->setText(QString::number(p.num));
    boxD1->setDate(p.d1.date());
    boxD2->setDate(p.d2.date());
    boxCust->setText(p.cust);
    boxComp->setText(p.comp);
    boxFail->setText(p.fail);
    boxSerN->setText(p.sern);
    boxNote->setText(p.note);
    boxPrc->setText(VariantText(p.prc));
    m_currency = p.curr;
    // The sign beside the price follows the currency code the row was loaded with.
    lblCurr->setText(CurrencySign(CurrencyFromCode(p.curr)));
}

ServiceProtocol TformService::protocol() const
{
    ServiceProtocol p;
    p.id = m_id;
    p.num = boxNum->text().toInt();
    const QDate d1 = boxD1->date();
    const QDate d2 = boxD2->date();
    // A row received at 14:35 whose day is changed is saved at 14:35 on the new day. An empty box
    // gives an invalid QDateTime, the null date of ServiceProtocol.
    p.d1 = d1.isValid() ? QDateTime(d1, m_time1) : QDateTime();
    p.d2 = d2.isValid() ? QDateTime(d2, m_time2) : QDateTime();
    p.cust = boxCust->text();
    p.comp = boxComp->text();
    p.fail = boxFail->text();
    p.sern = boxSerN->text();
    p.note = boxNote->text();
    p.curr = m_currency;
    double price = 0;
    // Only text that ParseNumber reads sets prc; otherwise prc stays an invalid QVariant, the null
    // price.
    if (ParseNumber(boxPrc->text(), &price))
        p.prc = price;
    return p;
}

void TformService::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the free area of the dialog's own screen each time it is shown; the cursor then
    // starts in the customer box.
    if (QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    boxCust->setFocus();
}

void TformService::btnNoteClick()
{
    // The menu opens at the button's top-left corner, in global coordinates.
    PopupMenu1->popup(btnNote->mapToGlobal(QPoint(0, 0)));
}

void TformService::PopupMenu1Click(const QString& text)
{
    // In place of the selection, or at the cursor; the rest of the note stays.
    boxNote->insert(text);
}

void TformService::btnOKClick()
{
    // A row that cannot be written keeps the editor open with the user's input.
    for (DateBox* box : {boxD1, boxD2}) {
        if (!box->hasValidText()) {
            ui().error(QStringLiteral("Няма такава дата: ") + box->text().trimmed());
            box->setFocus();
            return;
        }
    }
    // The first refused text shows its message and stops the save. Unlike the date boxes, the
    // focus stays where it was.
    for (const auto& [caption, text] :
         {std::pair{QStringLiteral("КЛИЕНТ"), boxCust->text()}, std::pair{QStringLiteral("КОМПОНЕНТ"), boxComp->text()},
          std::pair{QStringLiteral("ПОВРЕДА"), boxFail->text()}, std::pair{QStringLiteral("СЕРИЕН #"), boxSerN->text()},
          std::pair{QStringLiteral("ЗАБЕЛЕЖКА"), boxNote->text()}}) {
        const QString refused = FieldTextMessage(caption, text);
        if (!refused.isEmpty()) {
            ui().error(refused);
            return;
        }
    }
    double price = 0;
    // A price that ParseNumber cannot read skips the range check; protocol() turns it into a null
    // price.
    if (ParseNumber(boxPrc->text(), &price)) {
        const QString refused = NumberRangeMessage(QStringLiteral("ЦЕНА"), price);
        if (!refused.isEmpty()) {
            ui().error(refused);
            return;
        }
    }
    try {
        // A failed write shows the database message and leaves the dialog open with everything
        // typed.
        SaveServiceProtocol(m_td, protocol());
    } catch (const fb::Error& e) {
        ui().error(e.message());
        return;
    }
    accept();
}

void TformService::updateOk()
{
    double price = 0;
    // An empty price is allowed; any other text must read as a number.
    const bool priceOk = boxPrc->text().trimmed().isEmpty() || ParseNumber(boxPrc->text(), &price);
    btnOK->setEnabled(boxNum->hasAcceptableInput() && priceOk);
}
