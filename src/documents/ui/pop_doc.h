#pragma once

#include "data/paper_codes.h"
#include "documents/doc_record.h"

#include <QDialog>
#include <QHash>

#include <functional>
#include <optional>

class NullableDateEdit;
class NumberBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class Td;

// Numbers and dates of a document's papers, its description, customer, note, amount
// paid and payment ways; the papers are printed from here. Works on one document and
// keeps its working record with the calculated totals that every paper shows.
class TpopupDoc : public QDialog {
    Q_OBJECT
public:
    // Prints a paper of the dialog's document; a negative code asks for the alternative
    // template. Without one (a dialog alone), nothing is printed.
    using PrintHandler = std::function<void(TpopupDoc& dialog, int code)>;

    TpopupDoc(Td& td, int docId, PrintHandler print = {}, QWidget* parent = nullptr);

    // The main window's "Маркирай като продадена"; without one, MarkAsSold runs alone.
    void setMarkAsSoldCommand(std::function<void()> command) { m_markAsSold = std::move(command); }

    // The data a printed paper shows: the working record and the items.
    const std::optional<DocRecord>& record() const { return m_record; }
    const QList<QVariantMap>& items() const { return m_items; }
    bool editing() const { return m_editing; }
    // The invoice number whose paper is being printed when it is not the one the document
    // holds (the cancelled paper); 0 otherwise.
    int paperNumber() const { return m_paperNumber; }

public slots:
    // Drops pending changes and rolls the shared transaction back to its last commit.
    void reject() override;
    // Number buttons: offer, invoice, warranty, protocol, invoice 20 %, invoice 80 %.
    void rxbN12ButtonClick() { numberButton(Paper::Offer); }
    void rxbN13ButtonClick() { numberButton(Paper::Invoice); }
    void rxbN14ButtonClick() { numberButton(Paper::Warranty); }
    void rxbN15ButtonClick() { numberButton(Paper::Protocol); }
    void rxbN16ButtonClick() { numberButton(Paper::AdvanceInvoice); }
    void rxbN17ButtonClick() { numberButton(Paper::FinalInvoice); }
    // A paper caption pressed (tag = print code) or the page control clicked (tag 1).
    void rxMouseUp(int tag, Qt::MouseButton button);
    void rxBox19ButtonClick();
    void btnOKClick();
    void btnCanceClick();
    // Cancels an invoice of the document issued in error, with its reason, and prints the
    // cancelled paper.
    void btnCancelInvoiceClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        QWidget* widget;
        QString column;
    };
    void buildSaleTab(QWidget* page);
    void buildDeliveryTab(QWidget* page);
    void bindNumber(NumberBox* box, const QString& column);
    void bindDate(NullableDateEdit* box, const QString& column);
    void bindText(QLineEdit* box, const QString& column);
    void bindPayWay(QComboBox* box, const QString& column);
    void setField(const QString& column, const QVariant& value, QWidget* source);
    void showRecord(QWidget* except = nullptr);
    void reread();
    bool save();
    bool saveCommitReread();
    void numberButton(int tag);
    void printCode(int code);
    void onPanelMouseDown();

    Td& m_td;
    int m_docId;
    PrintHandler m_print;
    std::optional<DocRecord> m_record;
    QList<QVariantMap> m_items;
    bool m_editing = false;
    bool m_loading = false;
    std::function<void()> m_markAsSold;
    QList<Binding> m_bindings;
    QTabWidget* m_pcDocType = nullptr;
    QWidget* m_panel1 = nullptr;
    QPushButton* m_btnOK = nullptr;
    QHash<QObject*, int> m_captionTags;
    int m_paperNumber = 0;
};
