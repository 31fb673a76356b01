/*
 * First use and reset both take their hooks from one default builder, so they give the same state.
 */
#include "browserhooks.h"

#include "filedropdowndialog.h"

namespace {

BrowserHooks defaultHooks()
{
    BrowserHooks hooks;
    hooks.selectMapFile = [] {
        return FileDropdownDialog::getFile(QObject::tr("Select Map File"),
                                           QStringLiteral("/data/maps"), QStringLiteral("*.qvm*"),
                                           QString());
    };
    return hooks;
}

} // namespace

BrowserHooks &BrowserHooks::instance()
{
    static BrowserHooks hooks = defaultHooks();
    return hooks;
}

void BrowserHooks::reset()
{
    // Overwrites the object in place: references from instance() stay valid, but hooks set since
    // are dropped.
    instance() = defaultHooks();
}
