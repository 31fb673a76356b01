/*
 * Plans where a pack's project file and story file are saved, and renames a variable inside a
 * story message. Both planSave() methods ignore the pack passed in and work from the document's
 * own pack: they choose a target, then let refuseUnwritable() add a refusal if that pack takes no
 * write. Nothing is written here; the plan only describes the save.
 */
#include "packfiledocuments.h"

#include "contentfile.h"
#include "contentpackregistry.h"
#include "stringconversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// An archive takes no write, nor a read-only pack's content (readOnlyToo).
bool refuseUnwritable(const QString &packId, const QString &what, bool readOnlyToo, SavePlan *plan)
{
    const ContentPackLocation location = ContentPackRegistry()->value(packId);
    // A read-only pack that is not an archive passes with readOnlyToo false (the project file) and
    // is refused with it true (the story).
    if (!location.zipped && !(readOnlyToo && location.readOnly))
        return false;
    plan->refusalTitle = QCoreApplication::translate("PackFileDocuments", "Read-Only Content Pack");
    plan->refusal = QCoreApplication::translate("PackFileDocuments",
                                                "The %1 cannot be saved: the Content Pack is "
                                                "an archive or read-only.")
                        .arg(what);
    return true;
}

} // namespace

// --- ProjectDocument ----------------------------------------------------------------------

ProjectDocument::ProjectDocument(QObject *parent)
    : PackFileDocument<ruravor::ProjectDef>(tr("Content Pack"), parent)
{
}

QString ProjectDocument::displayName() const
{
    const QString name = FromStdString(content().project_name());
    return name.isEmpty() ? tr("Content Pack") : name;
}

SavePlan ProjectDocument::planSave(const SavePlan::Pack &, const QString &asked) const
{
    SavePlan plan;
    // The target keeps its suffix, which matters because write() picks binary or text by whether
    // the path ends in ".bytes".
    plan.target = QDir::cleanPath(asked.isEmpty() ? filePath() : asked);
    // The pack's own description: it is written whatever the pack's project file says of
    // itself, as a publish of a read-only pack keeps its mark.
    plan.what = tr("the project file of \"%1\"").arg(displayName());
    refuseUnwritable(packId(), plan.what, false, &plan);
    return plan;
}

// --- StoryDocument ------------------------------------------------------------------------

StoryDocument::StoryDocument(QObject *parent)
    : PackFileDocument<ruravor::StoryDef>(tr("Story"), parent)
{
}

QString StoryDocument::displayName() const
{
    return tr("Story");
}

QString StoryDocument::storyPath(const QString &root, bool binary)
{
    return QDir::cleanPath(root + QLatin1String("/data/stories/story.story")
                           + DataFileExtension(binary));
}

int StoryDocument::renameVariable(ruravor::StoryDef *story, const QString &from, const QString &to)
{
    const std::string oldName = from.toStdString();
    const std::string newName = to.toStdString();
    int changed = 0;
    for (ruravor::TsParam &variable : *story->mutable_variables()) {
        if (variable.name() == oldName) {
            variable.set_name(newName);
            ++changed;
        }
    }
    // The has_ check keeps an unset field, which reads as empty, from matching an empty old name
    // and being set.
    if (story->has_crew_advancement_variable() && story->crew_advancement_variable() == oldName) {
        story->set_crew_advancement_variable(newName);
        ++changed;
    }
    // A variable declared once and also named for crew advancement gives 2; 0 means the story does
    // not use the old name.
    return changed;
}

SavePlan StoryDocument::planSave(const SavePlan::Pack &, const QString &asked) const
{
    SavePlan plan;
    plan.what = tr("the story of the Content Pack");
    const ContentPackLocation location = ContentPackRegistry()->value(packId());
    // The document's own pack path wins over the registered root, but the form still comes from
    // the registry entry. With neither root, the story goes back to the file it has.
    const QString root = packPath().isEmpty() ? location.rootPath : packPath();
    if (!asked.isEmpty()) {
        plan.target = QDir::cleanPath(asked);
    } else if (root.isEmpty()) {
        plan.target = filePath();
    } else {
        plan.target = storyPath(root, location.binary);
        const QString twin = storyPath(root, !location.binary);
        // Listed only when it exists, so that the pack is not left with two story files. If the
        // pack stores binary, the twin is the text file, and the other way round; an asked path
        // supersedes nothing.
        if (QFileInfo(twin).isFile())
            plan.supersedes << twin;
    }
    refuseUnwritable(packId(), plan.what, true, &plan);
    return plan;
}
