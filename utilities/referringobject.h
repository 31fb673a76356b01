#pragma once

#include "contentindex.h"

#include <functional>

// ContentIndex::referringObject, with the name a definition shows (its "Name") for a placed prop
// that has no name of its own: the prop "Chest" (crate) rather than the prop "crate". Lists the
// user reads take it; validation's log keeps the plain form.
QString ReferringObjectShown(const QList<ContentReferenceStep> &steps,
                             const std::function<QString(const QString &)> &propShownName);
