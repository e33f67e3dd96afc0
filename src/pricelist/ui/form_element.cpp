/*
 * Builds and runs the dialog that edits one custom element: a group combo filled with the known
 * group texts, a name box and three price boxes. EditElement loads the element, or a blank one
 * with a proposed group, and runs the dialog modally. btnOKClick validates the prices and texts
 * before SaveCustomElement writes them, and only a successful save accepts. Typing in one price
 * box sets the other two to "0", and leaving any price box undoes the last edit of each box whose
 * text is not a number.
 */
#include "pricelist/ui/form_element.h"

#include "data/input_check.h"
#include "data/interaction.h"
#include "data/td.h"
#include "data/ui/ok_cancel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// The labels are buttons that never take the focus, as the rows' captions.
QPushButton* captionButton(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    // A caption never takes the focus, so Tab and clicks stay on the edit boxes.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(110);
    b->setStyleSheet(QStringLiteral("text-align: left; padding-left: 4px;"));
    return b;
}

// Leaving a price box runs the check of all three.
class ExitFilter : public QObject {
public:
    ExitFilter(QObject* parent, std::function<void()> onExit) : QObject(parent), m_onExit(std::move(onExit)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_onExit();
        // The filter only watches: the base result lets the FocusOut still reach the box.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onExit;
};

} // namespace

TformElement::TformElement(Td& td, QWidget* parent) : QDialog(parent), m_td(td)
{
    setObjectName(QStringLiteral("formElement"));
    setWindowTitle(QStringLiteral("ЕЛЕМЕНТ"));
    setWindowFlag(Qt::Tool);

    m_boxGroup = new QComboBox(this);
    m_boxGroup->setObjectName(QStringLiteral("boxGroup"));
    m_boxGroup->setEditable(true);
    // Typed text is not added to the list, so a new group name exists only as edit text until the
    // element is saved.
    m_boxGroup->setInsertPolicy(QComboBox::NoInsert);
    m_boxGroup->lineEdit()->setMaxLength(192);
    m_boxGroup->setMinimumWidth(320);
    m_boxName = new QLineEdit(this);
    m_boxName->setObjectName(QStringLiteral("boxName"));
    m_boxName->setMaxLength(192);

    auto* grid = new QGridLayout;
    grid->addWidget(captionButton(QStringLiteral(" ГРУПА"), this), 0, 0);
    grid->addWidget(m_boxGroup, 0, 1);
    grid->addWidget(captionButton(QStringLiteral(" НАИМЕНОВАНИЕ"), this), 1, 0);
    grid->addWidget(m_boxName, 1, 1);
    const QString captions[] = {QStringLiteral("ЦЕНА BGN"), QStringLiteral("ЦЕНА EUR"), QStringLiteral("ЦЕНА USD")};
    auto* exitFilter = new ExitFilter(this, [this] { boxP1Exit(); });
    for (int i = 0; i < 3; ++i) {
        m_boxP[i] = new QLineEdit(this);
        m_boxP[i]->setObjectName(QStringLiteral("boxP%1").arg(i + 1));
        m_boxP[i]->setMaximumWidth(120);
        m_watches.filter(m_boxP[i], exitFilter);
        grid->addWidget(captionButton(captions[i], this), 2 + i, 0);
        grid->addWidget(m_boxP[i], 2 + i, 1, Qt::AlignLeft);
        connect(m_boxP[i], &QLineEdit::textEdited, this, [this, i] { boxChange(m_boxP[i]); });
    }
    // Name and group use signals that also fire on text set by code, so OK follows the loaded
    // values too. Neither passes a price box, so nothing is zeroed.
    connect(m_boxName, &QLineEdit::textChanged, this, [this] { boxChange(m_boxName); });
    connect(m_boxGroup, &QComboBox::editTextChanged, this, [this] { boxChange(nullptr); });

    auto* hint = new QLabel(QStringLiteral("Въвеждайте цените в съответната валута без ДДС"), this);
    hint->setObjectName(QStringLiteral("labelHint"));
    hint->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

    const OkCancel buttons = MakeOkCancel(this);
    m_btnOK = buttons.ok;
    m_btnCancel = buttons.cancel;
    connect(m_btnOK, &QPushButton::clicked, this, &TformElement::btnOKClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(hint);
    layout->addWidget(buttons.box);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Both boxes start empty, so OK starts disabled.
    updateOk();
}

void TformElement::loadElement(int id)
{
    // A non-positive id gives a default element, which is how a new element starts.
    m_element = id > 0 ? LoadCustomElement(m_td, id) : CustomElement{};
    m_boxGroup->setEditText(m_element.group);
    m_boxName->setText(m_element.name);
    const QString prices[] = {m_element.p1, m_element.p2, m_element.p3};
    // Setting a box's text also clears its undo memory.
    for (int i = 0; i < 3; ++i)
        m_boxP[i]->setText(prices[i]);
    fillGroups();
    m_boxGroup->setEditText(m_element.group);
    updateOk();
}

void TformElement::loadNew(const QString& group)
{
    loadElement(-1);
    m_boxGroup->setEditText(group);
    updateOk();
}

bool TformElement::EditElement(int id)
{
    loadElement(id);
    return exec() == QDialog::Accepted;
}

bool TformElement::EditElement(const QString& group)
{
    loadNew(group);
    return exec() == QDialog::Accepted;
}

// For an editable combo, clear() also empties the edit text, so the typed text is saved first and
// written back after the refill.
void TformElement::fillGroups()
{
    const QString text = m_boxGroup->currentText();
    m_boxGroup->clear();
    m_boxGroup->addItems(CustomGroupTexts(m_td));
    m_boxGroup->setEditText(text);
}

void TformElement::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The name box takes the focus on every show, not the group combo that comes first in the
    // layout.
    m_boxName->setFocus();
}

void TformElement::boxChange(QLineEdit* changed)
{
    // One price per element: typing one clears the other two. textEdited comes
    // from the user only, so the dialog's own settings never get here.
    if (isVisible() && changed) {
        // For example, typing 12 into the EUR box writes "0" into the BGN and USD boxes. A name
        // change matches no price box and only refreshes OK.
        for (QLineEdit* box : m_boxP) {
            if (box == changed) {
                for (QLineEdit* other : m_boxP)
                    if (other != changed)
                        other->setText(QStringLiteral("0"));
                break;
            }
        }
    }
    updateOk();
}

void TformElement::updateOk()
{
    m_btnOK->setEnabled(!m_boxGroup->currentText().isEmpty() && !m_boxName->text().isEmpty());
}

void TformElement::boxP1Exit()
{
    // Runs on the FocusOut of any price box and before OK. A box whose text came only from
    // loadElement has no undo history, so a bad loaded price stays and OK then reports it.
    for (QLineEdit* box : m_boxP)
        if (!IsNumberText(box->text()))
            box->undo();
}

void TformElement::btnOKClick()
{
    // A disabled OK means the group or the name is empty; the slot is public, so it checks again.
    if (!m_btnOK->isEnabled())
        return;
    // The undo pass runs first; any price still not a number is then reported and takes the focus.
    boxP1Exit();
    for (QLineEdit* box : m_boxP) {
        if (!IsNumberText(box->text())) {
            ui().message(QStringLiteral("Цената \"%1\" не е число").arg(box->text()));
            box->setFocus();
            return;
        }
    }
    // Whatever the database could not hold is refused before anything is written.
    const QString captions[] = {QStringLiteral("ЦЕНА BGN"), QStringLiteral("ЦЕНА EUR"), QStringLiteral("ЦЕНА USD")};
    for (int i = 0; i < 3; ++i) {
        double price = 0;
        PriceFromText(m_boxP[i]->text(), &price);
        // A non-empty result is the refusal for an out-of-range price, shown as it stands, with
        // the offending box focused.
        const QString refused = NumberRangeMessage(captions[i], price);
        if (!refused.isEmpty()) {
            ui().error(refused);
            m_boxP[i]->setFocus();
            return;
        }
    }
    // The group is checked before the name, and the first refusal stops without moving the focus.
    for (const auto& [caption, text] : {std::pair{QStringLiteral("ГРУПА"), m_boxGroup->currentText()},
                                        std::pair{QStringLiteral("НАИМЕНОВАНИЕ"), m_boxName->text()}}) {
        const QString refused = FieldTextMessage(caption, text);
        if (!refused.isEmpty()) {
            ui().error(refused);
            return;
        }
    }
    m_element.group = m_boxGroup->currentText();
    m_element.name = m_boxName->text();
    m_element.p1 = m_boxP[0]->text();
    m_element.p2 = m_boxP[1]->text();
    m_element.p3 = m_boxP[2]->text();
    // On failure the dialog stays open with the user's entries, so they can retry or cancel;
    // m_element already holds the new texts.
    if (!SaveCustomElement(m_td, m_element)) {
        ui().error(QStringLiteral("Елементът не е записан"));
        return;
    }
    accept();
}
