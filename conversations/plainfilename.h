#pragma once

#include <QString>

// Whether an id can name a content file by itself: one plain file-name component, not empty,
// without "/", "\", "..", a leading "." or control characters.
bool IsPlainFileName(const QString &name);

// Whether two paths name one file (a link, or a name differing only in letter case where the
// file system ignores it). False when either does not exist.
bool IsSameFile(const QString &a, const QString &b);
