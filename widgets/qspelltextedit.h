#pragma once

#include "longtextfield.h"
#include "qspelltextsyntaxhighlighter.h"

#include <QList>
#include <QPointer>

class QAction;
class SpellChecker;

// A long-text field that underlines misspelt words and offers the checker's suggestions and
// "Add to Dictionary" at the top of its context menu.
class QSpellTextEdit : public LongTextField
{
    Q_OBJECT
public:
    explicit QSpellTextEdit(QWidget *parent = nullptr);

    // The checker of every edit without one of its own; not owned.
    static void setDefaultChecker(SpellChecker *checker);
    static SpellChecker *defaultChecker();

    // Also the highlighter's; text already shown keeps its marks until it is highlighted again.
    void setChecker(SpellChecker *checker);
    SpellChecker *checker() const;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private slots:
    void replaceWord();
    void addToDictionary();

private:
    // Goes with its document, should the edit be given another one.
    QPointer<QSpellTextSyntaxHighlighter> m_highlighter;
    SpellChecker *m_checker = nullptr;
    QList<QAction *> m_suggestionActions;
    QAction *m_addToDictionaryAction;
    QString m_word;

    static SpellChecker *s_defaultChecker;
};
