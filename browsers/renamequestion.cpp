#include "renamequestion.h"

#include "contentwritequestion.h"
#include "stringinputdialog.h"
#include "windowhelpers.h"

#include <QAction>
#include <QMessageBox>

QPair<QAction *, QAction *> AddRenameDeleteActions(QWidget *tree)
{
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
    QString typed = current;
    for (;;) {
        const QMap<int, QString> answer = StringInputDialog::getString(
            true, false, prompt, typed, QString(), QString(), QString());
        if (answer.firstKey() != 1)
            return QString();
        typed = answer.first().trimmed();
        if (typed == current)
            return QString();
        const QString why = refusal ? refusal(typed) : QString();
        if (why.isEmpty())
            return typed;
        ContentWriteQuestion::refuseName(why);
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
    box.setTextFormat(Qt::PlainText);
    if (removes || !uses.isEmpty())
        box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}
