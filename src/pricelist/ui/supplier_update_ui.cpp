#include "pricelist/ui/supplier_update_ui.h"

#include "data/interaction.h"
#include "data/log.h"
#include "data/side_files.h"
#include "data/td.h"
#include "pricelist/supplier_import.h"
#include "pricelist/supplier_update_state.h"

#include <QFileInfo>

namespace {

// The window asks and shows; false only when refused because an update is running. No
// exception may reach the event loop.
template <typename Run> bool guarded(const std::function<void()>& refreshTree, Run run)
{
    try {
        SupplierUpdateOptions options;
        options.refresh = refreshTree;
        options.confirm = AskUser;
        options.progress = ShowProgress;
        const SupplierUpdateResult result = run(options);
        Tell(result.notices);
        return result.outcome != SupplierUpdateOutcome::Refused;
    } catch (const std::exception& e) {
        ui().error(ErrorText(e));
        return true;
    }
}

} // namespace

bool RunOnlineUpdate(Td& td, const std::function<void()>& refreshTree)
{
    return guarded(refreshTree, [&](const SupplierUpdateOptions& options) {
        return StartOnlineUpdate(td, QStringLiteral("most"), options);
    });
}

bool RunFileUpdate(Td& td, const std::function<void()>& refreshTree)
{
    if (SupplierUpdateProgress().UpdateBusy) {
        ui().message(QStringLiteral("Някакъв ъпдейт вече тече, отказвам се"));
        return false;
    }
    // Asked again until an existing file is chosen or the dialog is cancelled.
    QString path;
    for (;;) {
        path = ui().openFileName(QStringLiteral("Обновяване от файл"),
                                 QStringLiteral("CSV файлове (*.csv);;Всички файлове (*)"), SideFileFolder());
        if (path.isEmpty())
            return true;
        if (QFileInfo(path).isFile())
            break;
    }
    // The import ends with its own summary: the count imported and what was skipped.
    return guarded(refreshTree,
                   [&](const SupplierUpdateOptions& options) { return StartFileUpdate(td, path, options); });
}
