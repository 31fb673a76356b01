#include "localizedstring.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QStringConverter>
#include <QTextStream>

namespace {

struct LocalizationState
{
    QList<LocalizedString> strings;
    // Large packs hold tens of thousands of texts: found by hash, not by scanning the list.
    QHash<QString, qsizetype> entryOfText;
    QList<QSet<QString>> referencesOfEntry;
    // Epilogue files are named by many calls; each is read once per run (a null content
    // stands for a file that could not be opened).
    QHash<QString, QString> textFiles;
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
    s.referencesOfEntry.clear();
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

void addLocalizedString(const QString &text, const QString &reference)
{
    if (text.isEmpty())
        return;
    LocalizationState &s = state();
    const auto found = s.entryOfText.constFind(text);
    if (found != s.entryOfText.constEnd()) {
        const qsizetype entry = found.value();
        QSet<QString> &references = s.referencesOfEntry[entry];
        if (references.contains(reference))
            return;
        references.insert(reference);
        s.strings[entry].references.append(reference);
        return;
    }
    s.entryOfText.insert(text, s.strings.size());
    s.strings.append(LocalizedString { text, QStringList { reference } });
    s.referencesOfEntry.append(QSet<QString> { reference });
}

void addLocalizedTextFile(const QString &path, const QString &reference)
{
    LocalizationState &s = state();
    auto found = s.textFiles.constFind(path);
    if (found == s.textFiles.constEnd()) {
        QString content;
        // Without text mode: a carriage return before a line feed stays part of the text.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            content = QString::fromUtf8(file.readAll());
        found = s.textFiles.insert(path, content);
    }
    addLocalizedString(found.value(), reference + QLatin1String(":TextFile"));
}

QString quotePoString(QString text)
{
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

bool writeLocalizationTemplate(const QString &packRoot)
{
    // An empty root would put the template at the top of the file system.
    if (packRoot.isEmpty())
        return false;
    try {
        const QString folder = packRoot + QLatin1String("/resources/locale");
        QDir().mkpath(folder);
        // Written beside the old template and renamed over it: a full disk or a crash never
        // leaves a truncated file.
        QSaveFile file(folder + QLatin1String("/Strings.pot"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        QTextStream out(&file);
        out.setEncoding(QStringConverter::Utf8);
        out.setGenerateByteOrderMark(false);

        const QString created = QLocale::c().toString(QDateTime::currentDateTimeUtc(),
                                                       QStringLiteral("ddd MMM d hh:mm:ss yyyy"));
        out << "# SOME DESCRIPTIVE TITLE.\n"
               "# Copyright (C) YEAR THE PACKAGE'S COPYRIGHT HOLDER\n"
               "# This file is distributed under the same license as the PACKAGE package.\n"
               "# FIRST AUTHOR <EMAIL@ADDRESS>, YEAR.\n"
               "#\n"
               "#, fuzzy\n"
               "msgid \"\"\n"
               "msgstr \"\"\n"
               "\"Project-Id-Version: PACKAGE VERSION\\n\"\n"
               "\"Report-Msgid-Bugs-To: \\n\"\n"
            << "\"POT-Creation-Date: " << created << "\\n\"\n"
            << "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"\n"
               "\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\"\n"
               "\"Language-Team: LANGUAGE <LL@li.org>\\n\"\n"
               "\"MIME-Version: 1.0\\n\"\n"
               "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
               "\"Content-Transfer-Encoding: 8bit\\n\"\n"
               "\n";
        for (const LocalizedString &entry : std::as_const(state().strings)) {
            for (const QString &reference : entry.references)
                out << "#: " << reference << '\n';
            out << "msgid " << quotePoString(entry.text) << "\nmsgstr \"\"\n\n";
        }
        out.flush();
        if (out.status() != QTextStream::Ok) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    } catch (...) {
        // Out of memory: the old template stays.
        return false;
    }
}
