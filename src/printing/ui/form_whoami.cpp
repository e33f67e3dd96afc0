/*
 * Edits the ten company texts loaded by LoadWhoAmI in a form of line edits, refuses "ОК" while any
 * text fails FieldTextMessage, and saves through SaveWhoAmI from the destructor. The stored array
 * is indexed by keyword number modulo 10, so box i maps to slot (i + 1) % 10: the first box fills
 * slot 1 and the tenth fills slot 0. The save happens only if the dialog ended Accepted, so the
 * dialog must be destroyed after exec for anything to be written.
 */
#include "printing/ui/form_whoami.h"

#include "data/input_check.h"
#include "data/interaction.h"
#include "data/td.h"
#include "data/ui/ok_cancel.h"
#include "printing/report_data.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TformWhoAmI::TformWhoAmI(Td& td, QWidget* parent) : QDialog(parent), m_td(td)
{
    setObjectName(QStringLiteral("formWhoAmI"));
    setWindowTitle(QStringLiteral("Данни за фирмата"));
    const char* const labels[] = {"НАИМЕНОВАНИЕ",       "ДАНЪЧЕН НОМЕР",   "БУЛСТАТ", "АДРЕС",          "МОЛ",
                                  "ПОДПИСАЛ ДОКУМЕНТА", "ИЗДАЛ ДОКУМЕНТА", "БАНКА",   "БАНКОВА СМЕТКА", "БАНКОВ КОД"};
    const std::array<QString, 10> who = LoadWhoAmI(m_td);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    for (int i = 0; i < 10; ++i) {
        // For i = 9 this yields (9 + 1) % 10 = 0, so the last label reads and names slot 0.
        const QString keyword = WhoAmIKeyword((i + 1) % 10);
        auto* box = new QLineEdit(who[size_t((i + 1) % 10)], this);
        box->setObjectName(QStringLiteral("box") + keyword);
        box->setMinimumWidth(360);
        box->setMaxLength(1024); // CONFIG.VALUE1
        // The caption is kept on the box so that done can name the field in the refusal message.
        box->setProperty("caption", QString::fromUtf8(labels[i]));
        m_boxes[size_t(i)] = box;
        form->addRow(QString::fromUtf8(labels[i]), box);
    }
    const OkCancel buttons = MakeOkCancel(this);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons.box);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TformWhoAmI::done(int result)
{
    if (result == QDialog::Accepted) {
        for (const QLineEdit* box : m_boxes) {
            // The first refused box stops the loop, and returning without QDialog::done keeps the
            // dialog open for correction.
            const QString refused = FieldTextMessage(box->property("caption").toString(), box->text());
            if (!refused.isEmpty()) {
                ui().error(refused);
                return;
            }
        }
    }
    QDialog::done(result);
}

TformWhoAmI::~TformWhoAmI()
{
    // Cancel or closing the window leaves result() not Accepted, and nothing is written.
    if (result() != QDialog::Accepted)
        return;
    std::array<QString, 10> who;
    for (int i = 0; i < 10; ++i)
        who[size_t((i + 1) % 10)] = m_boxes[size_t(i)]->text();
    SaveWhoAmI(m_td, who);
}
