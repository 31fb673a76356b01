#pragma once

#include "filestamp.h"
#include "messagedocument.h"
#include "ruravor.pb.h"

// A character instance: a file of a pack (a hiring template, a character of the roster), or
// the character of an actor placed in a scene. An actor's character has no file of its own:
// its editor applies it to the scene as one step of the scene's history, and its recovery copy
// names the scene's file and holds the actor as it was opened, which tells the prop it is.
class CharacterInstanceDocument : public TypedMessageDocument<ruravor::CharacterInstance>
{
    Q_OBJECT

public:
    explicit CharacterInstanceDocument(QObject *parent = nullptr);

    // Over the actor of the scene saved in sceneFile: content is the character shown.
    void setActor(const ruravor::CharacterInstance &content, const ruravor::PropInstance &actor,
                  const QString &sceneFile);
    bool isActor() const { return m_isActor; }
    // The actor as it was opened, with its character as the scene holds it.
    const ruravor::PropInstance &actor() const { return m_actor; }
    QString sceneFile() const { return m_sceneFile; }

    // Puts the content as the editor shows it in place without a step (a modifier written out
    // in full, the sheet named, karma counted): while the history is empty, the document opens
    // at it. With steps already taken it is an edit like any other.
    void settle(const ruravor::CharacterInstance &content);

    // The character's name, else the file's.
    QString displayName() const override;
    // Saved where its editor placed it (its own file, or a template's), asking about what it
    // replaces.
    SavePlan planSave(const SavePlan::Pack &pack, const QString &asked = QString()) const override;

    static const QString Kind;

protected:
    // A file keeps its own form, text or binary, whatever its pack writes by default.
    void write(const QString &mainPath, DocumentFileWriter &writer) override;
    QList<RecoveryPart> recoveryParts() const override;
    bool restoreParts(const QList<RecoveryPart> &parts, QString *why) override;

private:
    bool m_isActor = false;
    ruravor::PropInstance m_actor;
    QString m_sceneFile;
    FileStamp m_sceneStamp;
};
