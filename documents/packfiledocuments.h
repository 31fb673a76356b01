#pragma once

#include "documentfilewriter.h"
#include "messagedocument.h"
#include "ruravor.pb.h"

// The two files that describe a pack, each a document of its own: the project file (its name,
// author, version, dependencies) and the story file (how its campaign starts, its variables).
// The dialogs that change them make one step of the document's history per change
// (MessageDocument::replaceWith); a step, its Undo and its Redo are written at once through the
// document controller, since the packs in play and every build read them from disk.
//
// What the two have alike: written in the form of their file, and a rename of a name in them
// while they hold nothing unwritten rewrites their file as a closed one (its Undo puts the bytes
// back), which the document then reads again.
template<typename Message> class PackFileDocument : public TypedMessageDocument<Message>
{
public:
    using TypedMessageDocument<Message>::TypedMessageDocument;

    // Held open for a rename only while a step is unwritten.
    bool holdsFile(const QString &path) const override
    {
        return this->isModified() && DocumentNameHolder::holdsFile(path);
    }

protected:
    void write(const QString &mainPath, DocumentFileWriter &writer) override
    {
        writer.add(mainPath, this->content(), !mainPath.endsWith(QLatin1String(".bytes")));
    }
};

class ProjectDocument : public PackFileDocument<ruravor::ProjectDef>
{
    Q_OBJECT

public:
    explicit ProjectDocument(QObject *parent = nullptr);

    // The pack's name, else "Content Pack".
    QString displayName() const override;
    // Back to its own file, in the form the file has; never into an archive.
    SavePlan planSave(const SavePlan::Pack &pack, const QString &asked = QString()) const override;
};

class StoryDocument : public PackFileDocument<ruravor::StoryDef>
{
    Q_OBJECT

public:
    explicit StoryDocument(QObject *parent = nullptr);

    QString displayName() const override;
    // The pack's story file in the form the pack stores (its twin of the other form goes once
    // it is written); never into an archive.
    SavePlan planSave(const SavePlan::Pack &pack, const QString &asked = QString()) const override;

    // The story file of the pack at root in one form.
    static QString storyPath(const QString &root, bool binary);
    // Renames the story's variable (its declaration and the crews' advancement variable);
    // the number of places changed.
    static int renameVariable(ruravor::StoryDef *story, const QString &from, const QString &to);
};
