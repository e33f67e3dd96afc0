/*
 * Builds a read-only search window: the typed text becomes a query through SearchSql and
 * FillListView shows its rows, and selecting a row reads that row's document and shows its paper
 * numbers and dates, description, customer and note in read-only boxes. The boxes are kept in
 * m_boxes under the name of the column they show, and ListView1SelectItem fills each one from the
 * record value under the same key. A hidden list column carries the document id that links a row
 * to the record read.
 */
#include "documents/ui/form_search.h"

#include "data/format.h"
#include "data/interaction.h"
#include "data/paper_codes.h"
#include "data/td.h"
#include "data/ui/layout_memory.h"
#include "data/ui/listview.h"
#include "documents/search.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A row caption of the panel: a disabled button, carrying a print code where it has one.
QPushButton* captionButton(const QString& text, int tag, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // Disabled so it acts only as a label; with no focus and auto-default off it never takes Enter
    // from btnSearch, the default button.
    button->setEnabled(false);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    if (tag != 0)
        button->setProperty("tag", tag);
    return button;
}

} // namespace

TformSearch::TformSearch(Td& td, QWidget* parent) : QDialog(parent), m_td(td)
{
    setObjectName(QStringLiteral("formSearch"));
    setWindowTitle(QStringLiteral("Търсене по компонент, сериен # или забележка"));
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    resize(760, 520);

    boxText = new QLineEdit(this);
    boxText->setObjectName(QStringLiteral("boxText"));
    btnSearch = new QPushButton(QStringLiteral("Търси"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setDefault(true);
    auto* top = new QHBoxLayout;
    top->addWidget(boxText, 1);
    top->addWidget(btnSearch);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetupListView(ListView1);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panelDocument"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(panel);
    grid->setVerticalSpacing(2);
    // A box's object name and its key in m_boxes are both the column name, which is also the key
    // looked up in the document record.
    auto newBox = [&](const QString& column) {
        auto* box = new QLineEdit(panel);
        box->setObjectName(column);
        box->setReadOnly(true);
        m_boxes.insert(column, box);
        return box;
    };
    struct PaperBox {
        const char* caption;
        int tag;
        const char* number;
        const char* date;
    };
    const PaperBox papers[] = {
        {"Система", Paper::System, "DOCNUM", "DOCDATE"},
        {"Оферта", Paper::Offer, "NOFF", "DOFF"},
        {"Фактура", Paper::Invoice, "NINV", "DINV"},
        {"Гаранция", Paper::Warranty, "NWAR", "DWAR"},
        {"Протокол", Paper::Protocol, "NPRO", "DPRO"},
        {"Фактура 20%", Paper::AdvanceInvoice, "NCCB1", "DCCB1"},
        {"Фактура 80%", Paper::FinalInvoice, "NCCB2", "DCCB2"},
    };
    // Paper rows fill grid rows 0 to 6 in columns 0 to 2; the wide rows below restart at row 0 in
    // columns 3 and 4, so the two sets sit side by side.
    int row = 0;
    for (const PaperBox& p : papers) {
        grid->addWidget(captionButton(QString::fromUtf8(p.caption), p.tag, panel), row, 0);
        QLineEdit* number = newBox(QString::fromLatin1(p.number));
        number->setMaximumWidth(90);
        grid->addWidget(number, row, 1);
        grid->addWidget(newBox(QString::fromLatin1(p.date)), row, 2);
        ++row;
    }
    const std::pair<const char*, const char*> wide[] = {
        {"Описание", "DOCTEXT"}, {"Клиент", "CUST_NM"}, {"Забележка", "NOTE"}};
    row = 0;
    for (const auto& [caption, column] : wide) {
        grid->addWidget(captionButton(QString::fromUtf8(caption), 0, panel), row, 3);
        grid->addWidget(newBox(QString::fromLatin1(column)), row, 4);
        ++row;
    }
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(4, 3);

    btnClose = new QPushButton(QStringLiteral("Затвори"), panel);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    // Placed on the last paper row (6 for seven papers) in column 4, below the three wide rows.
    grid->addWidget(btnClose, int(std::size(papers)) - 1, 4, Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ListView1, 1);
    layout->addWidget(panel);

    // Esc closes through QDialog's own reject.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSearch, &QPushButton::clicked, this, &TformSearch::btnSearchClick);
    connect(boxText, &QLineEdit::textChanged, this, &TformSearch::boxTextChange);
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, &TformSearch::ListView1SelectItem);

    // Run once so the search button starts disabled for the empty box.
    boxTextChange();
    boxText->setFocus();
}

void TformSearch::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the screen's available area only on the first show; later shows keep the window
    // where it was.
    if (!m_centred) {
        m_centred = true;
        if (QScreen* s = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    boxText->setFocus();
}

void TformSearch::btnSearchClick()
{
    if (boxText->text().isEmpty())
        return;
    try {
        FillListView(m_td, ListView1, SearchSql(boxText->text()), QStringLiteral("Моля изчакайте ..."));
        // The internal document id only links a row to its document; the user reads the
        // document's number and kind.
        ListView1->setColumnHidden(2, true);
        FitColumns(ListView1);
    } catch (const fb::Error& e) {
        ui().error(e.message());
    }
    // The first result is shown at once, as the user would pick it anyway.
    if (ListView1->topLevelItemCount() > 0)
        SelectListRow(ListView1, ListView1->topLevelItem(0));
    // Focus returns to the box with its text selected, so typing at once replaces the search text.
    boxText->setFocus();
    boxText->selectAll();
}

void TformSearch::boxTextChange()
{
    btnSearch->setEnabled(!boxText->text().isEmpty());
}

void TformSearch::ListView1SelectItem()
{
    const QList<QTreeWidgetItem*> rows = ListView1->selectedItems();
    if (rows.isEmpty())
        return;
    // The second column after the caption holds the document's ID.
    const int docId = rows.first()->text(2).toInt();
    QVariantMap record;
    try {
        // On a read error the message is shown and the boxes keep the previous document's values.
        record = ReadSearchDocument(m_td, docId);
    } catch (const fb::Error& e) {
        ui().error(e.message());
        return;
    }
    // Every box is rewritten from the record value under its own column name.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        it.value()->setText(VariantText(record.value(it.key())));
}

void RunSearch(Td& td, QWidget* parent)
{
    // Lives on the stack; exec() blocks until the window closes.
    TformSearch form(td, parent);
    form.exec();
}
