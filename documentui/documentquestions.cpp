/*
 * Puts the document controller's questions to the user as modal message boxes and turns the
 * clicked button into a bool or an enum answer. The plainly worded boxes are built here; those for
 * changed files, replaced content, renames and failed saves go to shared helpers. Nothing is
 * saved, dropped or reloaded here, since the caller acts on the answer, and no state is kept
 * between calls. Where a box built here offers a choice, Cancel is its default button.
 */
#include "documentquestions.h"

#include "contentwritequestion.h"
#include "document.h"
#include "documentsave.h"
#include "windowhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>

namespace {

QWidget *parentOr(QWidget *parent)
{
    return parent ? parent : DialogParent();
}

} // namespace

DocumentQuestions::~DocumentQuestions() = default;

void DocumentQuestions::refuse(const QString &title, const QString &text, QWidget *parent)
{
    QMessageBox::warning(parentOr(parent), title, text, QMessageBox::Ok);
}

bool DocumentQuestions::askCopyIntoPack(const Document &document, QWidget *parent)
{
    // Escape or closing the box counts as Cancel, so only Save itself gives true.
    return QMessageBox::warning(parentOr(parent), QObject::tr("External Content Pack"),
                                QObject::tr("WARNING: The %1 you are trying to save belongs to an "
                                            "external Content Pack.\nSaving will create a local "
                                            "copy in your active Content Pack.\nAre you sure you "
                                            "want to save?")
                                    .arg(document.kind()),
                                QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Save;
}

bool DocumentQuestions::askSaveOverChanged(const QStringList &paths, QWidget *parent)
{
    // The parent goes on as it is: the helper falls back to DialogParent() itself, and it answers
    // true without a box when paths is empty.
    return AskSaveOverChangedFiles(paths, parent);
}

bool DocumentQuestions::askReplace(const QString &what, const QList<ContentIndexEntry> &conflicts,
                                   const QString &title, QWidget *parent)
{
    return ContentWriteQuestion::askReplace(what, conflicts, title, parent);
}

bool DocumentQuestions::askOverwrite(const QString &path, QWidget *parent)
{
    QMessageBox box(QMessageBox::Warning, QObject::tr("Replace File"),
                    QObject::tr("%1 already exists.\nDo you want to replace it?")
                        .arg(QDir::toNativeSeparators(path)),
                    QMessageBox::Cancel, parentOr(parent));
    QPushButton *replace = box.addButton(QObject::tr("Replace"), QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // For a button added with its own text exec() returns no standard button value, so the clicked
    // button is compared by pointer. Cancel and Escape both give false.
    return box.clickedButton() == replace;
}

void DocumentQuestions::refuseRename(const QString &identifier,
                                     const QList<ContentIndexEntry> &conflicts, QWidget *parent)
{
    ContentWriteQuestion::refuseRename(identifier, conflicts, parentOr(parent));
}

DocumentQuestions::CloseAnswer DocumentQuestions::askClose(const Document &document,
                                                           QWidget *parent)
{
    QMessageBox box(QMessageBox::Warning, QObject::tr("Confirm Discard"),
                    QObject::tr("Are you sure you want to discard unsaved changes to the %1 "
                                "\"%2\"?")
                        .arg(document.kind().toLower(), document.displayName()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                    parentOr(parent));
    // Only the label changes: the button keeps its standard value, so the switch below still gets
    // QMessageBox::Save for it.
    box.button(QMessageBox::Save)->setText(QObject::tr("Save Changes"));
    box.setDefaultButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return CloseAnswer::Save;
    case QMessageBox::Discard:
        return CloseAnswer::Discard;
    // Cancel, Escape and closing the box end up here, so changes are dropped only by a click on
    // Discard.
    default:
        return CloseAnswer::Cancel;
    }
}

DocumentQuestions::ReloadAnswer DocumentQuestions::askReload(const Document &document,
                                                             QWidget *parent)
{
    QMessageBox box(QMessageBox::Warning, QObject::tr("Reload from Disk"),
                    QObject::tr("The %1 \"%2\" has unsaved changes.\nReload it from disk and lose "
                                "them?")
                        .arg(document.kind().toLower(), document.displayName()),
                    QMessageBox::Cancel, parentOr(parent));
    // This promise rests on DocumentController::reload(), which reads the file as one undoable
    // step over the old content. A reload that cleared the history would make the text untrue.
    box.setInformativeText(QObject::tr("Edit > Undo brings them back. Keep Mine keeps them, and "
                                       "the next save writes over the file."));
    QPushButton *reload = box.addButton(QObject::tr("Reload"), QMessageBox::DestructiveRole);
    QPushButton *keep = box.addButton(QObject::tr("Keep Mine"), QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // Both added buttons are told apart by pointer, as in askOverwrite(); whatever else ends the
    // box falls through to Cancel, which neither reads the file nor settles the question.
    if (box.clickedButton() == reload)
        return ReloadAnswer::Reload;
    if (box.clickedButton() == keep)
        return ReloadAnswer::KeepMine;
    return ReloadAnswer::Cancel;
}

void DocumentQuestions::tellSaveFailure(const SaveResult &result, const QString &heading,
                                        QWidget *parent)
{
    // An empty heading is fine here: the box then uses its own default sentence.
    ShowSaveFailure(result, heading, parent);
}
