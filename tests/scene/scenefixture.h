#pragma once

#include "dialogscript.h"
#include "editorcontext.h"
#include "reporter.h"
#include "scenehost.h"

#include <memory>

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

// The window as a scene document asks it, without a window: each question and message is kept
// as "title or question: detail", and each question takes its preset answer.
class FakeSceneHost : public SceneHost
{
public:
    ContentPack *contentPack() const override { return nullptr; }
    bool isSceneLocked() const override { return sceneLocked; }
    bool isMapLocked() const override { return false; }
    bool maybeSaveScene() override { return ask(QStringLiteral("maybeSaveScene")); }
    bool confirmDelete() override { return ask(QStringLiteral("confirmDelete")); }
    bool confirmSaveExternalMap() override { return ask(QStringLiteral("externalMap")); }
    QString askSaveAsName(const QString &name, const QString &, const QString &) override
    {
        asked.append(QStringLiteral("saveAsName: ") + name);
        return saveAsName;
    }
    bool askDuplicateMap() override { return ask(QStringLiteral("duplicateMap")); }
    void warning(const QString &title, const QString &text) override
    {
        messages.append(title + QLatin1String(": ") + text);
    }
    void mapFailed(const QString &why) override { messages.append(QStringLiteral("map: ") + why); }
    void protobufError(const google::protobuf::FatalException &, const QString &path) override
    {
        messages.append(QStringLiteral("protobuf: ") + path);
    }
    void statusMessage(const QString &text, int) override
    {
        messages.append(QStringLiteral("status: ") + text);
    }

    bool answer = true;
    bool sceneLocked = false;
    QString saveAsName;
    QStringList asked;
    QStringList messages;

private:
    bool ask(const QString &question)
    {
        asked.append(question);
        return answer;
    }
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
// The example packs copied below root and registered, the story pack active in context.
bool useExamplePacks(const QString &root, SceneTestContext *context);
class SceneDocument;
// The example scene in a document of its own, its libraries loaded; null when it does not open.
// In the pack context makes active.
std::unique_ptr<SceneDocument> openExampleScene(const SceneTestContext &context);
