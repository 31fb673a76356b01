#pragma once

#include "fileoperations.h"

#include <QString>

// Whether an id can name a content file by itself: one plain file-name component, not empty,
// without "/", "\", "..", a leading "." or control characters.
bool IsPlainFileName(const QString &name);
