#include "scratchpaddocument.h"

#include "documentfilewriter.h"
#include "recoverystore.h"
#include "stringconversion.h"

#include <QDir>
#include <QFileInfo>
#include <QUndoStack>

ScratchpadDocument::ScratchpadDocument(QObject *parent)
    : TypedMessageDocument<ruravor::ScratchpadDef>(tr("Scratchpad"), parent)
{
    // Values held from the start are no unsaved work.
    setOpened(ruravor::ScratchpadDef(), QString());
}

QString ScratchpadDocument::displayName() const
{
    if (filePath().isEmpty())
        return FromStdString(content().scene_name());
    return QFileInfo(filePath()).fileName().section(fileSuffix(), 0, 0);
}

void ScratchpadDocument::match(const std::function<void(ruravor::ScratchpadDef &)> &change)
{
    if (isModified()) {
        edit(tr("Match the Scene"), change);
        return;
    }
    // The saved state moves with the scene: no step, and nothing unsaved.
    edit(tr("Match the Scene"), change);
    undoStack()->clear();
}

void ScratchpadDocument::loadFile(const ruravor::ScratchpadDef &values, const QString &path)
{
    edit(tr("Load Scratchpad File"), [&values](ruravor::ScratchpadDef &held) { held = values; });
    const QString clean = QDir::cleanPath(path);
    for (const File &file : files())
        forgetFile(file.path);
    recordFile(clean);
    setFilePath(clean);
    undoStack()->setClean();
    recovery()->noteClean();
}

void ScratchpadDocument::write(const QString &mainPath, DocumentFileWriter &writer)
{
    // The file must load again, and loading asks for every required field.
    ruravor::ScratchpadDef file(content());
    file.set_project_id(ToStdString(packId()));
    file.set_working_directory(std::string());
    if (!file.has_scene_name())
        file.set_scene_name(std::string());
    if (!file.has_nuyen())
        file.set_nuyen(0);
    writer.add(mainPath, file, true);
}
