/*
 * Builds the message boxes shown when a save or a rename collides with existing content.
 * describe() turns an index entry into one line, and both askReplace() and refuseRename() list
 * their conflicts through it, so a thing reads the same in either. Only askReplace() brings back
 * an answer; refuseRename() ends in refuseName(), which returns once the user closes the box.
 */
#include "contentwritequestion.h"

#include "contentpackregistry.h"
#include "contentrename.h"
#include "fileoperations.h"
#include "windowhelpers.h"

#include <QDir>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>

namespace {

QWidget *parentOr(QWidget *parent)
{
    return parent ? parent : DialogParent();
}

// A pack as the user knows it: by its name, its id only when it has none.
QString packName(const QString &packId)
{
    const QString name = ContentPackRegistry()->value(packId).name;
    return name.isEmpty() ? packId : name;
}

} // namespace

QString ContentWriteQuestion::describe(const ContentIndexEntry &entry)
{
    const QString kind = ContentIndex::kindName(entry.type);
    // An entry whose type has no kind name is shown by its file name instead of its identifier.
    const QString thing = kind.isEmpty() ? QObject::tr("the file \"%1\"").arg(entry.fileName)
                                         : QObject::tr("the %1 \"%2\"").arg(kind, entry.name);
    // One arg() call fills all three places in a single pass, so a "%1" inside a name is left as
    // it is.
    return QObject::tr("%1 (%2, in the content pack \"%3\")")
        .arg(thing, ContentRename::shownPath(entry.path), packName(entry.packId));
}

bool ContentWriteQuestion::askReplace(const QString &what,
                                      const QList<ContentIndexEntry> &conflicts,
                                      const QString &title, QWidget *parent)
{
    // An empty list counts as consent without a box, so callers can pass their conflicts
    // unchecked.
    if (conflicts.isEmpty())
        return true;
    QStringList lines;
    for (const ContentIndexEntry &entry : conflicts)
        lines << QStringLiteral("- ") + describe(entry);
    QMessageBox box(QMessageBox::Warning,
                    title.isEmpty() ? QObject::tr("Replace Existing Content") : title,
                    QObject::tr("Saving %1 would replace what builds to the same file or has "
                                "the same identifier:\n\n%2\n\nReplace it?")
                        .arg(what, lines.join(QLatin1Char('\n'))),
                    QMessageBox::Cancel, parentOr(parent));
    QPushButton *replace = box.addButton(QObject::tr("Replace"), QMessageBox::AcceptRole);
    // Enter lands on Cancel, and Escape or closing the window counts as Cancel too, so only the
    // Replace button gives true.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == replace;
}

void ContentWriteQuestion::refuseRename(const QString &identifier,
                                        const QList<ContentIndexEntry> &conflicts, QWidget *parent)
{
    QStringList lines;
    for (const ContentIndexEntry &entry : conflicts)
        lines << describe(entry);
    refuseName(QObject::tr("The identifier \"%1\" is already used by:\n%2\n\nA rename never "
                           "replaces another thing: choose another identifier.")
                   .arg(identifier, lines.join(QLatin1Char('\n'))),
               parent);
}

QString ContentWriteQuestion::refusalTitle()
{
    return QObject::tr("Rename Refused");
}

void ContentWriteQuestion::refuseName(const QString &why, QWidget *parent)
{
    QMessageBox box(QMessageBox::Warning, refusalTitle(), why, QMessageBox::Ok, parentOr(parent));
    // The names are the content creator's text, not markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
