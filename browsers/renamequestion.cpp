/*
 * Holds the shared parts of renaming and deleting: the two actions, the question for a new name
 * and the warning that lists uses. The functions only ask and report the answer; the change itself
 * is left to the caller.
 */
#include "renamequestion.h"

#include "contentwritequestion.h"
#include "stringinputdialog.h"
#include "windowhelpers.h"

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>

QPair<QAction *, QAction *> AddRenameDeleteActions(QWidget *tree)
{
    // The tree owns both actions, and the caller has to connect them. With the widget context, F2
    // and Delete act only while the tree itself has the focus, not while text is edited elsewhere
    // in the window.
    auto *rename = new QAction(QObject::tr("Rename..."), tree);
    rename->setObjectName(QStringLiteral("actionRename"));
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    rename->setShortcutContext(Qt::WidgetShortcut);
    auto *remove = new QAction(QObject::tr("Delete..."), tree);
    remove->setObjectName(QStringLiteral("actionDelete"));
    remove->setShortcut(QKeySequence(QKeySequence::Delete));
    remove->setShortcutContext(Qt::WidgetShortcut);
    tree->addAction(rename);
    tree->addAction(remove);
    return { rename, remove };
}

QString AskNewName(const QString &prompt, const QString &current,
                   const std::function<QString(const QString &)> &refusal)
{
    // The unchanged name is no rename, never a refused one.
    const auto why = [&](const QString &name) {
        return refusal && name != current ? refusal(name) : QString();
    };
    // Lives outside the loop, so a refused name is offered again for correction.
    QString typed = current;
    for (;;) {
        StringInputDialog dialog(true, false, prompt, typed, QString(), QString(), QString(),
                                 DialogParent());
        dialog.setNameRule(why);
        auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("inputBox"));
        // An empty result means no rename, whether the user cancelled or left the name as it was.
        if (dialog.exec() != QDialog::Accepted || !field)
            return QString();
        typed = field->text().trimmed();
        if (typed == current)
            return QString();
        // The field refuses as it is typed; what changed since (or a text set around the field)
        // is refused here, the typed name asked again.
        const QString refused = why(typed);
        if (refused.isEmpty())
            return typed;
        ContentWriteQuestion::refuseName(refused);
    }
}

bool ConfirmWithUses(const QString &title, const QString &text, const QString &usesHeading,
                     const QStringList &uses, bool removes)
{
    QString question = text;
    if (!uses.isEmpty())
        question +=
            QStringLiteral("\n\n") + usesHeading + QLatin1Char('\n') + uses.join(QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Warning, title, question, QMessageBox::Yes | QMessageBox::Cancel,
                    DialogParent());
    // Names are shown literally, even if they contain something that looks like markup.
    box.setTextFormat(Qt::PlainText);
    // Enter must not confirm a deletion or a change that affects other files.
    if (removes || !uses.isEmpty())
        box.setDefaultButton(QMessageBox::Cancel);
    // Closing the box counts as Cancel.
    return box.exec() == QMessageBox::Yes;
}
