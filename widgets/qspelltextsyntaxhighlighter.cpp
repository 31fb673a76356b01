/*
 * Checks a document block by block as Qt asks for it, cutting the text at Unicode word boundaries
 * and underlining the pieces the checker rejects. Setting a checker starts no new pass by itself.
 */
#include "qspelltextsyntaxhighlighter.h"

#include "spellchecker.h"

#include <algorithm>

#include <QColor>
#include <QTextBoundaryFinder>

SpellChecker *QSpellTextSyntaxHighlighter::s_defaultChecker = nullptr;

QSpellTextSyntaxHighlighter::QSpellTextSyntaxHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
    m_misspelt.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    m_misspelt.setUnderlineColor(QColor(QStringLiteral("red")));
}

void QSpellTextSyntaxHighlighter::setDefaultChecker(SpellChecker *checker)
{
    s_defaultChecker = checker;
}

SpellChecker *QSpellTextSyntaxHighlighter::defaultChecker()
{
    return s_defaultChecker;
}

void QSpellTextSyntaxHighlighter::setChecker(SpellChecker *checker)
{
    m_checker = checker;
}

SpellChecker *QSpellTextSyntaxHighlighter::checker() const
{
    return m_checker ? m_checker : s_defaultChecker;
}

void QSpellTextSyntaxHighlighter::highlightBlock(const QString &text)
{
    const SpellChecker *spellChecker = checker();
    // The block simply stays unmarked.
    if (!spellChecker)
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    // In "Teh 42 cats" the pieces are "Teh", " ", "42", " " and "cats"; only the first and last
    // reach the checker. If "Teh" is rejected, 3 characters from 0 are underlined.
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        // The finder gives -1 when it has no further boundary; taking the rest of the text keeps
        // the loop moving forward.
        if (end <= start)
            end = text.size();
        const QStringView segment = QStringView(text).mid(start, end - start);
        // Numbers, blanks and punctuation are never misspelt.
        const bool hasLetter =
            std::any_of(segment.begin(), segment.end(), [](QChar c) { return c.isLetter(); });
        if (hasLetter && !spellChecker->spell(segment.toString()))
            setFormat(int(start), int(end - start), m_misspelt);
        start = end;
    }
}
