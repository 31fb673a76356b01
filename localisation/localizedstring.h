#pragma once

#include "saveresult.h"

#include <QList>
#include <QString>
#include <QStringList>

// One translatable text of a content pack and the places where it occurs.
struct LocalizedString
{
    QString text; // never empty
    QStringList references; // in the order each was first added, none twice
};

// The state of a localisation run. It lives for the whole process; a run empties it when it
// starts and leaves it as it was at its end. GUI thread only.

// The catalogue: one entry per distinct text, in the order each text was first added.
const QList<LocalizedString> &localizedStrings();
// Empties the catalogue and forgets the text files read so far.
void clearLocalizedStrings();

// Failure messages of the run, each with its own line breaks.
QString localizationErrors();
void setLocalizationErrors(const QString &text);
void appendLocalizationError(const QString &message);

// Root folder of the pack being localised.
QString localizationPackPath();
void setLocalizationPackPath(const QString &path);

// Adds one occurrence of a text; an empty text is dropped together with its reference.
void addLocalizedString(const QString &text, const QString &reference);
// Adds the whole content of a UTF-8 text file (its line ends read as line feeds) under the
// reference followed by ":TextFile"; a file that cannot be opened adds nothing. Each file is
// read once per run.
void addLocalizedTextFile(const QString &path, const QString &reference);

// The text escaped for a PO file and split into quoted segments of at most 81 characters, one
// per line: after every line break, and before a word that would pass column 80.
QString quotePoString(QString text);

// Writes "<packRoot>/resources/locale/Strings.pot" from the catalogue, a reference holding
// blanks enclosed in U+2068 and U+2069 as the gettext tools write such file names. A failure
// names the file and the system's reason; an existing template then stays as it was.
SaveResult writeLocalizationTemplate(const QString &packRoot);
