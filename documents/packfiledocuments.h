#pragma once

#include "messagedocument.h"
#include "ruravor.pb.h"

// The two files that describe a pack, each a document of its own: the project file (its name,
// author, version, dependencies) and the story file (how its campaign starts, its variables).
// The dialogs that change them make one step of the document's history per change; a step,
// its Undo and its Redo are written at once through the document controller, since the packs
// in play and every build read them from disk.
class ProjectDocument : public TypedMessageDocument<ruravor::ProjectDef>
{
    Q_OBJECT

public:
    explicit ProjectDocument(QObject *parent = nullptr);

    // The pack's name, else "Content Pack".
    QString displayName() const override;
    // One step named text that makes the project what whole holds; nothing when it does.
    void change(const QString &text, const ruravor::ProjectDef &whole);
    // Back to its own file, in the form the file has; never into an archive.
    SavePlan planSave(const SavePlan::Pack &pack, const QString &asked = QString()) const override;

protected:
    void write(const QString &mainPath, DocumentFileWriter &writer) override;
};

class StoryDocument : public TypedMessageDocument<ruravor::StoryDef>
{
    Q_OBJECT

public:
    explicit StoryDocument(QObject *parent = nullptr);

    QString displayName() const override;
    void change(const QString &text, const ruravor::StoryDef &whole);
    // The pack's story file in the form the pack stores (its twin of the other form goes once
    // it is written); never into an archive.
    SavePlan planSave(const SavePlan::Pack &pack, const QString &asked = QString()) const override;

    // The story file of the pack at root in one form.
    static QString storyPath(const QString &root, bool binary);

protected:
    void write(const QString &mainPath, DocumentFileWriter &writer) override;
};
