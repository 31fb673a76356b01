#pragma once

#include "dialogscript.h"
#include "editorcontext.h"
#include "reporter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace google::protobuf {
class Message;
}

// An active pack without a window: the document's saves and library scans see this pack.
class SceneTestContext : public HeadlessEditorContext
{
public:
    QString activeProjectId() const override { return packId; }
    QString activeProjectPath() const override { return packPath; }
    QStringList projectPathList() const override { return { packPath }; }
    QString packIdForPath(const QString &) const override { return packId; }
    void refreshContentPack() override { ++refreshes; }

    QString packId;
    QString packPath;
    int refreshes = 0;
};

// Keeps the boxes and the progress a run would show.
class SceneTestReporter : public HeadlessReporter
{
public:
    void beginProgress(const QString &label, int maximum, bool cancelable) override;
    void setProgress(int value) override { lastProgress = value; }
    void warningBox(const QString &title, const QString &text) override;
    void errorBox(const QString &title, const QString &heading, const QString &detail) override;

    QString progressLabel;
    int progressMaximum = -1;
    int lastProgress = -1;
    bool progressCancelable = true;
    QStringList boxes; // "title: text"
};

QByteArray sceneTextOf(const google::protobuf::Message &message);
namespace ruravor {
class SceneDef;
}
// A scene with every field the writer sets, in the writer's own form, so that a load and a
// save must give it back byte for byte. Its one trigger calls a function no library has.
ruravor::SceneDef richScene();
// Registers a folder pack with the given id and form and indexes every file below its "data".
void registerScenePack(const QString &id, const QString &root, bool binary);
