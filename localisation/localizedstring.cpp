#include "localizedstring.h"

#include "contentfile.h"
#include "savefilewrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QSet>

namespace {

struct LocalizationState
{
    QList<LocalizedString> strings;
    // Large packs hold tens of thousands of texts: found by hash, not by scanning the list.
    // The value is the entry's position plus one.
    QHash<QString, qsizetype> entryOfText;
    // Most texts occur in a few places, where a scan is cheapest; a text used all over the
    // pack gets a set of its references.
    QHash<qsizetype, QSet<QString>> manyReferences;
    // Epilogue files are named by many calls; each is read once per run. The value is the
    // position plus one of the file's entry, 0 for a file that adds nothing.
    QHash<QString, qsizetype> textFiles;
    QString errors;
    QString packPath;
};

LocalizationState &state()
{
    static LocalizationState instance;
    return instance;
}

constexpr int kSegmentWidth = 80;

// Characters of the word that starts at start: up to the next blank or line feed. A surrogate
// pair counts as one character, an escape as its two.
int wordLength(const QString &text, qsizetype start)
{
    int length = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\n'))
            break;
        if (c.isLowSurrogate() && i > start && text.at(i - 1).isHighSurrogate())
            continue;
        ++length;
    }
    return length;
}

// A reference as the gettext tools write a file name: one holding blanks is enclosed in the
// isolates U+2068 and U+2069, so that tools that join and re-wrap "#:" lines keep it whole.
QString poReference(const QString &reference)
{
    const bool blanks = std::any_of(reference.cbegin(), reference.cend(), [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t');
    });
    if (!blanks)
        return reference;
    return QChar(0x2068) + reference + QChar(0x2069);
}

} // namespace

const QList<LocalizedString> &localizedStrings()
{
    return state().strings;
}

void clearLocalizedStrings()
{
    LocalizationState &s = state();
    s.strings.clear();
    s.entryOfText.clear();
    s.manyReferences.clear();
    s.textFiles.clear();
}

QString localizationErrors()
{
    return state().errors;
}

void setLocalizationErrors(const QString &text)
{
    state().errors = text;
}

void appendLocalizationError(const QString &message)
{
    state().errors += message;
}

QString localizationPackPath()
{
    return state().packPath;
}

void setLocalizationPackPath(const QString &path)
{
    state().packPath = path;
}

namespace {

// Adds a reference to an entry unless the entry holds it already.
void addReference(qsizetype entry, const QString &reference)
{
    LocalizationState &s = state();
    QStringList &references = s.strings[entry].references;
    constexpr qsizetype kScanLimit = 16;
    if (references.size() < kScanLimit) {
        if (references.contains(reference))
            return;
    } else {
        QSet<QString> &set = s.manyReferences[entry];
        if (set.isEmpty())
            set = QSet<QString>(references.cbegin(), references.cend());
        if (set.contains(reference))
            return;
        set.insert(reference);
    }
    references.append(reference);
}

// The entry of a text, made when new; -1 for an empty text.
qsizetype addText(const QString &text, const QString &reference)
{
    if (text.isEmpty())
        return -1;
    LocalizationState &s = state();
    // One hash look-up: a new text finds its slot holding 0; entries are stored plus one.
    qsizetype &slot = s.entryOfText[text];
    if (slot == 0) {
        s.strings.append(LocalizedString { text, QStringList { reference } });
        slot = s.strings.size();
        return slot - 1;
    }
    addReference(slot - 1, reference);
    return slot - 1;
}

} // namespace

void addLocalizedString(const QString &text, const QString &reference)
{
    addText(text, reference);
}

void addLocalizedTextFile(const QString &path, const QString &reference)
{
    LocalizationState &s = state();
    const QString fileReference = reference + QLatin1String(":TextFile");
    // A file seen before is neither read nor hashed again.
    const auto found = s.textFiles.constFind(path);
    if (found != s.textFiles.constEnd()) {
        if (found.value() > 0)
            addReference(found.value() - 1, fileReference);
        return;
    }
    QString content;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        content = QString::fromUtf8(file.readAll());
    // Line ends are read as line feeds: a carriage return in a msgid is rejected by the
    // gettext tools, and the text is the same whatever system wrote the file.
    content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    content.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.textFiles.insert(path, addText(content, fileReference) + 1);
}

QString quotePoString(QString text)
{
    // Most texts are short single lines with nothing to escape: one segment as they stand.
    if (text.size() <= kSegmentWidth) {
        const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
            return c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('\t')
                || c == QLatin1Char('\n');
        });
        if (plain)
            return QLatin1Char('"') + text + QLatin1Char('"');
    }
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));

    const QLatin1String lineBreak("\\n\"\n\"");
    const QLatin1String wrap("\"\n\"");
    QString result;
    result.reserve(text.size() + text.size() / 16 + 2);
    result += QLatin1Char('"');
    // Columns count characters (a surrogate pair is one), an escape its two; a cut never
    // falls inside a surrogate pair or an escape, which gettext would reject.
    int column = 0;
    QChar previous = QLatin1Char(' ');
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            result += lineBreak;
            column = 1;
            previous = c;
            ++i;
            continue;
        }
        if ((previous == QLatin1Char(' ') || previous == QLatin1Char('\n'))
            && c != QLatin1Char(' ')) {
            const int length = wordLength(text, i);
            if (column + length > kSegmentWidth && length <= kSegmentWidth) {
                result += wrap;
                column = 0;
            }
        }
        qsizetype units = 1;
        int width = 1;
        if (c == QLatin1Char('\\') && i + 1 < size) {
            units = 2;
            width = 2;
            // The escape would straddle the cut: the segment ends before it instead.
            if (column + 1 > kSegmentWidth) {
                result += wrap;
                column = 0;
            }
        } else if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            units = 2;
        }
        result += QStringView(text).mid(i, units);
        column += width;
        if (column > kSegmentWidth) {
            result += wrap;
            column = 0;
        }
        previous = text.at(i + units - 1);
        i += units;
    }
    result += QLatin1Char('"');
    return result;
}

SaveResult writeLocalizationTemplate(const QString &packRoot)
{
    // An empty root would put the template at the top of the file system.
    if (packRoot.isEmpty())
        return SaveResult::failure(QString(), QObject::tr("no Content Pack folder"));
    const QString folder = packRoot + QLatin1String("/resources/locale");
    const QString path = folder + QLatin1String("/Strings.pot");
    // The failure box gives the file and the file system's own reason.
    const auto fail = [&path](const QString &reason) { return SaveResult::failure(path, reason); };
    try {
        if (!QDir().mkpath(folder)) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            return fail(QObject::tr("the folder %1 could not be made: %2")
                            .arg(QDir::toNativeSeparators(folder), why));
        }
        // Written beside the old template and renamed over it: a full disk or a crash never
        // leaves a truncated file.
        QSaveFile file(path);
        // Unbuffered: a write cut short by a full disk fails here instead of being committed.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return fail(SaveFailureReason(file));
        const QString created = QLocale::c().toString(QDateTime::currentDateTimeUtc(),
                                                      QStringLiteral("ddd MMM d hh:mm:ss yyyy"));
        QString text;
        text += QLatin1String("# SOME DESCRIPTIVE TITLE.\n"
                              "# Copyright (C) YEAR THE PACKAGE'S COPYRIGHT HOLDER\n"
                              "# This file is distributed under the same license as the PACKAGE "
                              "package.\n"
                              "# FIRST AUTHOR <EMAIL@ADDRESS>, YEAR.\n"
                              "#\n"
                              "#, fuzzy\n"
                              "msgid \"\"\n"
                              "msgstr \"\"\n"
                              "\"Project-Id-Version: PACKAGE VERSION\\n\"\n"
                              "\"Report-Msgid-Bugs-To: \\n\"\n"
                              "\"POT-Creation-Date: ");
        text += created;
        text += QLatin1String("\\n\"\n"
                              "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"\n"
                              "\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\"\n"
                              "\"Language-Team: LANGUAGE <LL@li.org>\\n\"\n"
                              "\"MIME-Version: 1.0\\n\"\n"
                              "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                              "\"Content-Transfer-Encoding: 8bit\\n\"\n"
                              "\n");
        for (const LocalizedString &entry : std::as_const(state().strings)) {
            for (const QString &reference : entry.references) {
                text += QLatin1String("#: ");
                text += poReference(reference);
                text += QLatin1Char('\n');
            }
            text += QLatin1String("msgid ");
            text += quotePoString(entry.text);
            text += QLatin1String("\nmsgstr \"\"\n\n");
        }
        // UTF-8 without a byte-order mark, line feeds as they are.
        const QByteArray bytes = text.toUtf8();
        if (!WriteAllBytes(&file, bytes.constData(), bytes.size())) {
            const QString reason = SaveFailureReason(file);
            file.cancelWriting();
            return fail(reason);
        }
        if (!file.commit())
            return fail(SaveFailureReason(file));
        return SaveResult::success(path);
    } catch (...) {
        // Out of memory: the old template stays.
        return fail(QObject::tr("out of memory"));
    }
}
