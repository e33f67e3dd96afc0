#pragma once

#include "data/interaction.h"
#include "pricelist/supplier_import.h"

// A supplier update run as the windows run it: the confirmation and the please-wait
// window go through the installed interaction (a ScriptedInteraction in the tests), and
// what the update tells is shown there.
inline SupplierUpdateOptions asking(SupplierUpdateOptions options = {})
{
    options.confirm = AskUser;
    options.progress = ShowProgress;
    return options;
}

inline SupplierUpdateOutcome shown(const SupplierUpdateResult& result)
{
    Tell(result.notices);
    return result.outcome;
}
