/*
 * Builds a context menu with spelling help for the word under the mouse. contextMenuEvent finds
 * the word, asks the checker about it and, if it is rejected, selects it and adds the suggestions
 * above the standard entries. That selection is what links the menu to the slots: replaceWord and
 * addToDictionary both insert over it, so it must be set before the menu runs. Underlining is
 * separate work, done by a highlighter attached to the document.
 */
#include "qspelltextedit.h"

#include "qspelltextsyntaxhighlighter.h"
#include "spellchecker.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDebug>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocumentFragment>

SpellChecker *QSpellTextEdit::s_defaultChecker = nullptr;

namespace {

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('\'');
}

// The null character returned for an empty selection is neither letter, number nor apostrophe.
QChar lastSelected(const QTextCursor &cursor)
{
    const QString text = cursor.selectedText();
    return text.isEmpty() ? QChar() : text.back();
}

} // namespace

QSpellTextEdit::QSpellTextEdit(QWidget *parent)
    : LongTextField(parent)
    , m_highlighter(new QSpellTextSyntaxHighlighter(document()))
    , m_addToDictionaryAction(new QAction(tr("Add to Dictionary"), this))
{
    connect(m_addToDictionaryAction, &QAction::triggered, this, &QSpellTextEdit::addToDictionary);
}

// Serves the context menu only: the highlighter class keeps a default of its own, which this call
// doesn't set.
void QSpellTextEdit::setDefaultChecker(SpellChecker *checker)
{
    s_defaultChecker = checker;
}

SpellChecker *QSpellTextEdit::defaultChecker()
{
    return s_defaultChecker;
}

// Null goes back to the defaults. The highlighter may be gone already if its document was
// replaced.
void QSpellTextEdit::setChecker(SpellChecker *checker)
{
    m_checker = checker;
    if (m_highlighter)
        m_highlighter->setChecker(checker);
}

SpellChecker *QSpellTextEdit::checker() const
{
    return m_checker ? m_checker : s_defaultChecker;
}

void QSpellTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    SpellChecker *spellChecker = checker();
    if (!spellChecker) {
        qDebug() << "No Spell checker found, falling back to normal behavior.";
        LongTextField::contextMenuEvent(event);
        return;
    }
    m_word.clear();

    QTextCursor cursor = textCursor();
    const int position = cursorForPosition(event->pos()).position();
    // A click at either edge of a selection counts as inside it, and the user's selection is then
    // taken as it stands.
    const bool insideSelection = cursor.hasSelection() && cursor.selectionStart() <= position
        && position <= cursor.selectionEnd();
    if (!insideSelection) {
        cursor.setPosition(position);
        // PreviousWord from a word's first character would land on the word before it.
        const QTextDocument *doc = document();
        // Position 0 is tested first because there is no character before it to look at.
        const bool atWordStart = isWordCharacter(doc->characterAt(position))
            && (position == 0 || !isWordCharacter(doc->characterAt(position - 1)));
        if (!atWordStart)
            cursor.movePosition(QTextCursor::PreviousWord, QTextCursor::MoveAnchor);
        cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        // Word ends stop at apostrophes; take "don't" whole.
        while (cursor.hasSelection() && !cursor.atEnd() && isWordCharacter(lastSelected(cursor)))
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        // The loop above overshoots by one: in "don't go" it stops at "don't " with the blank,
        // which is dropped here. Apostrophes at the end go too, so "dogs'" is looked up as "dogs".
        while (cursor.hasSelection() && !lastSelected(cursor).isLetterOrNumber())
            cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    }
    m_word = cursor.selection().toPlainText();

    // Suggestions belong to the edit, not the menu, so those of the previous menu are deleted
    // here.
    qDeleteAll(m_suggestionActions);
    m_suggestionActions.clear();
    QMenu *menu = createStandardContextMenu();
    QAction *noSuggestions = nullptr;

    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    // The checker is asked only about a single word: "two words" splits into 2 parts and gets the
    // standard menu.
    const bool qualifies =
        !m_word.isEmpty() && m_word.split(whitespace).size() == 1 && !spellChecker->spell(m_word);
    if (qualifies) {
        // The user's cursor moves only for a rejected word; a right click on any other leaves it
        // alone.
        setTextCursor(cursor);
        // Everything is inserted before the first standard entry, so the order of the calls below
        // is the order shown: suggestions, separator, "Add to Dictionary", separator, standard
        // entries.
        QAction *before = menu->actions().value(0);
        const QStringList suggestions = spellChecker->suggest(m_word);
        qDebug() << "Suggestions for" << m_word << ":" << suggestions;
        for (const QString &suggestion : suggestions) {
            auto *action = new QAction(suggestion, this);
            connect(action, &QAction::triggered, this, &QSpellTextEdit::replaceWord);
            m_suggestionActions << action;
        }
        menu->insertActions(before, m_suggestionActions);
        if (suggestions.isEmpty()) {
            noSuggestions = new QAction(tr("No Spelling Suggestions"), this);
            noSuggestions->setEnabled(false);
            menu->insertAction(before, noSuggestions);
        } else {
            menu->insertSeparator(before);
        }
        menu->insertAction(before, m_addToDictionaryAction);
        m_addToDictionaryAction->setText(QStringLiteral("Add to Dictionary: ") + m_word);
        menu->insertSeparator(before);
    }
    // A choice may close the form that holds the edit while the menu runs.
    const QPointer<QSpellTextEdit> alive(this);
    menu->exec(event->globalPos());
    // The edit's child actions, noSuggestions among them, went with it, so nothing here may be
    // touched or deleted again.
    if (!alive)
        return;
    delete menu;
    delete noSuggestions;
}

// The chosen action's text is the replacement, so a suggestion's label must be the bare word.
void QSpellTextEdit::replaceWord()
{
    if (const auto *action = qobject_cast<QAction *>(sender()))
        insertPlainText(action->text());
}

void QSpellTextEdit::addToDictionary()
{
    // The word is added first, because the insertion below has the checker asked about it again.
    if (SpellChecker *spellChecker = checker())
        spellChecker->addToUserWordlist(m_word);
    // Writing the word over itself has its block highlighted again, without the underline.
    insertPlainText(m_word);
}
