#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class SpellChecker;

// Underlines the words of a document that the checker rejects.
class QSpellTextSyntaxHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit QSpellTextSyntaxHighlighter(QTextDocument *document);

    // The checker of every highlighter without one of its own; not owned.
    static void setDefaultChecker(SpellChecker *checker);
    static SpellChecker *defaultChecker();

    void setChecker(SpellChecker *checker);
    // The own checker, else the default; null means nothing is marked.
    SpellChecker *checker() const;

protected:
    void highlightBlock(const QString &text) override;

private:
    SpellChecker *m_checker = nullptr;
    QTextCharFormat m_misspelt;

    static SpellChecker *s_defaultChecker;
};
