#pragma once

#include "document.h"
#include "ruravor.pb.h"

// The interaction of one placed prop or actor while its editor is open: the type and the
// interaction as the form stands for them. It has no file of its own: the editor's Apply
// stores the interaction into the scene as one step of the scene's history. Each edit is one
// step here, so the stack alone says whether the editor holds unapplied changes, and the
// recovery copy follows it (the interaction and the prop as opened, named by the scene's file,
// the type as the copy's extra).
class InteractionDocument : public Document
{
    Q_OBJECT

public:
    // prop: the placed object as the editor opened over it; scenePath: the open scene's file
    // (empty for a scene never saved: then no copy is written).
    InteractionDocument(const ruravor::PropInstance &prop, const QString &scenePath,
                        QObject *parent = nullptr);

    int type() const { return m_type; }
    const ruravor::InteractionBehaviorRoot &behavior() const { return m_behavior; }
    const ruravor::PropInstance &prop() const { return m_prop; }

    // The state the editor opened at; differsFromStored: Apply would change the stored
    // interaction even so (an older form it converts), so the document starts unapplied.
    void setOpened(int type, const ruravor::InteractionBehaviorRoot &behavior,
                   bool differsFromStored);
    // One step named text to that state; nothing when the document holds it. Steps of one
    // merge id in a row are one (typing in one field).
    void edit(const QString &text, int type, const ruravor::InteractionBehaviorRoot &behavior,
              int mergeId = -1);

    QString displayName() const override;
    // The copy's interaction with its type, which the copy keeps as its extra, as one step.
    bool recover(const RecoveryCopy &copy, QString *why) override;

protected:
    void write(const QString &mainPath, DocumentFileWriter &writer) override;
    QList<RecoveryPart> recoveryParts() const override;
    bool restoreParts(const QList<RecoveryPart> &parts, QString *why) override;
    QStringList recoveryExtra() const override;

private:
    // The state a step swaps: the copy's parts and the type.
    QList<RecoveryPart> stepParts() const;

    ruravor::PropInstance m_prop;
    QString m_scenePath;
    int m_type = 0;
    ruravor::InteractionBehaviorRoot m_behavior;
};
