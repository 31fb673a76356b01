/*
 * Shows the message boxes that saves, renames and replays of file changes have in common, and
 * links widgets to the documents they show. The failure and changed-file boxes are plain
 * functions, which AskAboutRenameReplays() also hands to RenameStep and FileChangesStep as
 * callbacks, so undo and redo ask in the same words as a save. The widget link is a dynamic
 * property: SetViewDocument() writes it, and ViewDocument() finds it by walking up the parents.
 */
#include "documentsave.h"

#include "contentrename.h"
#include "document.h"
#include "documentregistry.h"
#include "filechangesstep.h"
#include "renamestep.h"
#include "windowhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

namespace {

QWidget *parentOr(QWidget *parent)
{
    return parent ? parent : DialogParent();
}

} // namespace

void ShowSaveFailure(const SaveResult &result, const QString &heading, QWidget *parent)
{
    // A list of one, so both overloads share one box; the other picks its singular or plural
    // closing sentence by the list's size.
    ShowSaveFailure(QList<SaveResult> { result }, heading, parent);
}

void ShowSaveFailure(const QList<SaveResult> &failures, const QString &heading, QWidget *parent)
{
    QMessageBox box(QMessageBox::Critical, QObject::tr("Duskwirel Editor Error"),
                    heading.isEmpty() ? QObject::tr("The file could not be saved.") : heading,
                    QMessageBox::Ok, parentOr(parent));
    // A long list goes below the box's fold, each file with its reason.
    constexpr int shown = 5;
    QStringList lines;
    for (const SaveResult &result : failures) {
        // A result without a path still gets its entry, so its reason is not lost.
        const QString file = result.path.isEmpty() ? QObject::tr("(no file)")
                                                   : QDir::toNativeSeparators(result.path);
        lines.append(QObject::tr("%1\nReason: %2").arg(file, result.reason));
    }
    // With seven failures the box lists the first five, then "... and 2 more", and the details
    // hold all seven. With five or fewer, everything is in the box and no details are set.
    QString listed = lines.mid(0, shown).join(QStringLiteral("\n\n"));
    if (lines.size() > shown) {
        listed += QStringLiteral("\n\n")
            + QObject::tr("... and %n more (see the details).", nullptr, int(lines.size() - shown));
        box.setDetailedText(lines.join(QStringLiteral("\n\n")));
    }
    const QString kept = failures.size() == 1
        ? QObject::tr("The file on disk was left as it was, and your changes are still open.")
        : QObject::tr("These files on disk were left as they were, and your changes are still "
                      "open.");
    box.setInformativeText(listed + QStringLiteral("\n\n") + kept);
    // A fixed object name finds the open box whatever the language of its text.
    box.setObjectName(QStringLiteral("saveFailureBox"));
    box.exec();
}

bool AskSaveOverChangedFiles(const QStringList &paths, QWidget *parent)
{
    // No changed files means no question, and the save goes on.
    if (paths.isEmpty())
        return true;
    QStringList lines;
    for (const QString &path : paths) {
        const QString shown = ContentRename::shownPath(path);
        // The wording goes by the disk at the moment of asking: a path that exists is told as
        // changed, one that does not as renamed or deleted.
        lines.append(QFileInfo::exists(path)
                         ? QObject::tr("%1 was changed by another program.").arg(shown)
                         : QObject::tr("%1 was renamed or deleted.").arg(shown));
    }
    QMessageBox box(QMessageBox::Warning, QObject::tr("File Changed on Disk"),
                    QObject::tr("%1\nSave over it anyway?").arg(lines.join(QLatin1Char('\n'))),
                    QMessageBox::Save | QMessageBox::Cancel, parentOr(parent));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Save;
}

void AskAboutRenameReplays()
{
    // The callbacks outlive this call, so they capture nothing; their boxes look up DialogParent()
    // when they open. The first returns true to put back the recorded versions and false to follow
    // only the names.
    RenameStep::setQuestions(
        [](const QStringList &paths) {
            QStringList shown;
            for (const QString &path : paths)
                shown << ContentRename::shownPath(path);
            QMessageBox box(QMessageBox::Warning, QObject::tr("Files Changed Since the Rename"),
                            QObject::tr("These files changed since the rename was made or "
                                        "undone:\n%1\n\nKeep their changes and follow only the "
                                        "names in them, or put back the versions the rename "
                                        "recorded (their later changes are lost)?")
                                .arg(shown.join(QLatin1Char('\n'))),
                            QMessageBox::NoButton, parentOr(nullptr));
            QPushButton *names =
                box.addButton(QObject::tr("Follow Names Only"), QMessageBox::AcceptRole);
            QPushButton *whole = box.addButton(QObject::tr("Put Back Recorded Versions"),
                                               QMessageBox::DestructiveRole);
            // Neither added button has a role that Qt takes for Escape, so one is named.
            // Dismissing the box thus picks the answer that keeps the files' later changes.
            box.setDefaultButton(names);
            box.setEscapeButton(names);
            box.exec();
            return box.clickedButton() == whole;
        },
        [](const SaveResult &failure) {
            ShowSaveFailure(failure, QObject::tr("The rename could not be undone or redone."));
        });
    // A delete's or a scene-name edit's closed files: put back over another program's change
    // only when the user says so.
    FileChangesStep::setQuestions(
        [](const QStringList &paths) { return AskSaveOverChangedFiles(paths); },
        [](const QList<SaveResult> &failures, const QString &heading) {
            // The step's own heading wins; the text here replaces the save wording
            // ShowSaveFailure() would use for an empty one.
            ShowSaveFailure(failures,
                            heading.isEmpty() ? QObject::tr("The files could not be put back.")
                                              : heading);
        });
}

namespace {

const char *const kViewDocument = "viewDocument";

} // namespace

void SetViewDocument(QWidget *view, Document *document)
{
    // Stored as QObject *, the type ViewDocument() reads back before its cast. A null document
    // still makes a valid variant, so the search stops at this view with null instead of going on
    // to its parents.
    view->setProperty(kViewDocument, QVariant::fromValue<QObject *>(document));
    // The view is the connection's context, so the connection ends with it. The document pointer
    // is only compared, not followed, as the document is already being destroyed. Clearing the
    // property with an invalid variant removes it, and later searches pass on to the parents.
    if (document) {
        // Only while it is still the view's: a view given another document keeps that one.
        QObject::connect(document, &QObject::destroyed, view, [view, document] {
            if (view->property(kViewDocument).value<QObject *>() == document)
                view->setProperty(kViewDocument, QVariant());
        });
    }
}

Document *ViewDocument(const QWidget *widget)
{
    // The nearest marked widget wins. The property is read before the window test, so a window
    // that is itself a view is found too.
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        const QVariant held = at->property(kViewDocument);
        if (held.isValid())
            return qobject_cast<Document *>(held.value<QObject *>());
        // A dialog of its own is no view of the window's document.
        if (at->isWindow())
            break;
    }
    return nullptr;
}
