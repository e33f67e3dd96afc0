/*
 * Builds and runs the cleanup dialog. It holds a prompt strip, a checkable list of stored
 * price-list versions, a bottom strip that shows their count and toggles every mark on a double
 * click, and a hidden checkbox for the newest supplier version. The constructor lays these out and
 * calls fill, which reads the versions, their proposed marks and the newest version from the
 * database. After exec returns, the caller runs finish. It collects the marks, takes the main
 * window down, deletes each checked version while a splash names it, optimises the database,
 * rebuilds the window and reports a failed backup or restore step.
 */
#include "maintenance/ui/form_cleanup.h"

#include "data/interaction.h"
#include "data/log.h"
#include "data/td.h"
#include "maintenance/cleanup.h"
#include "maintenance/sidefiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

const QString kPrompt = QStringLiteral("Изберете ценови листи за изтриване");

// The bottom strip answers a double click.
class DoubleClickLabel : public QLabel {
public:
    DoubleClickLabel(const QString& text, std::function<void()> onDoubleClick)
        : QLabel(text)
        , m_onDoubleClick(std::move(onDoubleClick))
    {
    }

protected:
    // The event itself is ignored; only the stored callback runs.
    void mouseDoubleClickEvent(QMouseEvent*) override { m_onDoubleClick(); }

private:
    std::function<void()> m_onDoubleClick;
};

// Gives both strips the same raised panel look, a margin and an object name.
QLabel* strip(QLabel* label, const QString& name)
{
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Raised);
    label->setMargin(4);
    return label;
}

} // namespace

// Qt::Tool makes it a tool window. CleanupDatabaseCommand passes no parent, so the dialog does not
// depend on the main window.
TformCleanup::TformCleanup(Td& td, QWidget* parent) : QDialog(parent, Qt::Tool), m_td(td)
{
    setObjectName(QStringLiteral("formCleanup"));
    setWindowTitle(QStringLiteral("Отпимизиране на базата"));
    resize(420, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip(new QLabel(kPrompt), QStringLiteral("panelTop")));
    m_clb = new QListWidget;
    m_clb->setObjectName(QStringLiteral("clb"));
    // Stretch factor 1 gives the list all the height the strips and the checkbox leave.
    layout->addWidget(m_clb, 1);
    m_panelBottom =
        strip(new DoubleClickLabel(kPrompt, [this] { panelBottomDblClick(); }), QStringLiteral("panelBottom"));
    layout->addWidget(m_panelBottom);
    m_chkNewest = new QCheckBox;
    m_chkNewest->setObjectName(QStringLiteral("chkNewest"));
    m_chkNewest->setContentsMargins(4, 4, 4, 4);
    // Stays hidden unless fill finds a newest version.
    m_chkNewest->hide();
    layout->addWidget(m_chkNewest);
    fill();
}

void TformCleanup::fill()
{
    // The cursor is restored before any error dialog, so the message is not shown under a wait
    // cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<PriceListVersion> versions;
    QString newest;
    QString error;
    // Both reads share one try. If PriceListVersions throws, nothing is listed. If
    // NewestSupplierVersionText throws, the versions already read are still listed, but the error
    // is shown and the count is not.
    try {
        versions = PriceListVersions(m_td);
        newest = NewestSupplierVersionText(m_td);
    } catch (const std::exception& e) {
        error = ErrorText(e);
    }
    for (const PriceListVersion& v : versions) {
        auto* item = new QListWidgetItem(v.text, m_clb);
        // The list number is stored in UserRole, although finish identifies versions by their
        // text.
        item->setData(Qt::UserRole, v.listNumber);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The database's proposal sets the initial mark; the user can change it before closing.
        item->setCheckState(v.proposed ? Qt::Checked : Qt::Unchecked);
    }
    if (!newest.isEmpty()) {
        // A broken newest list must be removable too; the one before it becomes current.
        m_chkNewest->setText(QStringLiteral("Изтрий и текущата ценова листа ") + newest);
        m_chkNewest->setProperty("version", newest);
        m_chkNewest->show();
    }
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        ui().error(error);
        return;
    }
    // Reached only without an error, so after a failure the bottom strip keeps the prompt text.
    m_panelBottom->setText(QString::number(versions.size()) + QStringLiteral(" ценови листи"));
}

void TformCleanup::panelBottomDblClick()
{
    if (m_clb->count() == 0)
        return;
    // The first item decides the new mark. For example, marks on, off, on become all off, and off,
    // on, on become all on. The newest-version checkbox is not part of the list and is left alone.
    const Qt::CheckState state = m_clb->item(0)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    for (int i = 0; i < m_clb->count(); ++i)
        m_clb->item(i)->setCheckState(state);
}

void TformCleanup::finish(const std::function<void()>& takeDown, const std::function<void()>& rebuild)
{
    // Declining leaves the database untouched, and neither takeDown nor rebuild is called.
    if (!ui().question(QStringLiteral("Моля потвърдете изтриването на избраните ценови листи")))
        return;
    // Unchecked items are kept too, so each version still gets its splash line in list order.
    QList<std::pair<QString, bool>> items;
    for (int i = 0; i < m_clb->count(); ++i)
        items.append({m_clb->item(i)->text(), m_clb->item(i)->checkState() == Qt::Checked});
    if (m_chkNewest->isChecked())
        items.append({m_chkNewest->property("version").toString(), true});

    // The main window goes first: a please-wait window shown over it would go with it.
    if (takeDown)
        takeDown();
    ShowSplash(QStringLiteral("Оптимизирам базата, моля изчакайте ..."));
    for (const auto& [text, checked] : items) {
        ShowSplash(text);
        if (checked)
            DeletePriceListVersion(m_td, text); // a failure is logged; the others still go
    }
    ShowSplash(QStringLiteral("Последна проверка на базата ..."));
    // Runs whether or not any deletion succeeded.
    const OptimizeResult result = OptimizeDatabase(m_td);
    // The window is rebuilt before the splash hides and before any failure message, so the message
    // appears over the new main window.
    if (rebuild)
        rebuild();
    HideSplash();
    // The database is as it was before the failed step, and the user hears of it.
    if (result == OptimizeResult::BackupFailed)
        ui().message(QStringLiteral("Backup failed : ") + DefaultBackupFile());
    else if (result == OptimizeResult::RestoreFailed)
        ui().message(QStringLiteral("Restore database failed"));
}
