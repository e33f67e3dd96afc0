/*
 * Computes the lines and sums of a credit or debit note, and decides whether a set of note lines
 * may be issued against an invoice. Line amounts are rounded with RoundMoney before they are
 * summed, and NoteSums hands the base to WithVat. NoteLinesRefusal uses those same sums together
 * with each invoice line's quantity left.
 */
#include "documents/note_money.h"

#include <QHash>

#include <cmath>

namespace {

// Quantities are typed with up to three decimals; within that they count as equal.
constexpr double kQuantityEpsilon = 0.0005;

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

NoteLine CreditLine(const InvoiceLine& line, double quantity)
{
    NoteLine n;
    n.itemId = line.itemId;
    n.name = line.name;
    n.quantity = quantity;
    // Crediting all that is left takes the line's remaining amount instead of quantity x price.
    // With an amount of 10.00 and a price of 3.33, crediting 1, then 1, then the last 1 gives
    // 3.33, 3.33 and 3.34.
    if (std::fabs(quantity - line.quantityLeft()) < kQuantityEpsilon)
        n.amount = RoundMoney(static_cast<long double>(line.amount) - line.creditedAmount);
    else
        n.amount = RoundMoney(static_cast<long double>(quantity) * line.price);
    n.price = PrintedUnitPrice(n.amount, quantity);
    return n;
}

NoteLine AmountLine(const QString& name, double amount)
{
    NoteLine n;
    n.name = name;
    n.quantity = 1;
    n.amount = RoundMoney(amount);
    n.price = n.amount;
    return n;
}

TaxedAmount NoteSums(const QList<NoteLine>& lines, int taxPercent)
{
    long double base = 0;
    for (const NoteLine& l : lines)
        base += RoundMoney(l.amount);
    return WithVat(base, taxPercent);
}

int InvoiceTaxPercent(double base, double vat, int preferred)
{
    // With base 100, VAT 9 and preferred 20, the preferred rate does not give back 9, so the
    // result is lround(9.0) = 9. A zero base keeps preferred and avoids dividing by zero.
    if (base == 0 || WithVat(base, preferred).vat == RoundMoney(vat))
        return preferred;
    return static_cast<int>(std::lround(vat / base * 100.0));
}

QString NoteLinesRefusal(NoteKind kind, const QList<NoteLine>& noteLines, const QList<InvoiceLine>& invoiceLines,
                         double remaining, int taxPercent, const QString& currencySign)
{
    if (noteLines.isEmpty())
        return QStringLiteral("Няма какво да се запише в известието: изберете редове и количества или въведете сума.");
    QHash<int, double> taken;
    for (const NoteLine& l : noteLines) {
        if (l.quantity <= 0 || l.amount <= 0)
            return QStringLiteral("Количествата и сумите в известието трябва да са по-големи от 0.");
        if (l.itemId == 0)
            continue;
        // Quantities add up per invoice line, so two note lines on one item are checked together.
        // Amount lines (itemId 0) are only checked for being positive.
        taken[l.itemId] += l.quantity;
    }
    for (const InvoiceLine& line : invoiceLines) {
        const double q = taken.value(line.itemId);
        if (q > line.quantityLeft() + kQuantityEpsilon)
            return QStringLiteral("По реда „%1“ е останало количество %2, не може да се кредитира %3.")
                .arg(line.name, QString::number(line.quantityLeft(), 'g', 10), QString::number(q, 'g', 10));
    }
    const TaxedAmount sums = NoteSums(noteLines, taxPercent);
    // Only a credit note is bounded by what remains; a debit note may add any base. The 0.001
    // allows for floating error after rounding.
    if (kind == NoteKind::Credit && sums.base > RoundMoney(remaining) + 0.001)
        return QStringLiteral("Известието не може да кредитира повече, отколкото е останало по фактурата: "
                              "остават %1 %3 без ДДС, а известието е за %2 %3.")
            .arg(money(std::max(0.0, RoundMoney(remaining))), money(sums.base), currencySign);
    return {};
}
