#pragma once

#include "editorcontext.h"
#include "reporter.h"
#include "testfiles.h"

#include <functional>

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace google::protobuf {
class Message;
}

// Sees what the content-pack model asks of the window; registered while it lives.
class FakeEditorContext : public EditorContext
{
public:
    FakeEditorContext() { EditorContext::setInstance(this); }
    ~FakeEditorContext() override { EditorContext::setInstance(nullptr); }

    bool hasWindow() const override { return true; }
    QString activeProjectId() const override { return activeId; }
    QString activeProjectPath() const override { return QString(); }
    QStringList projectPathList() const override { return QStringList(); }
    QString packIdForPath(const QString &) const override { return QString(); }
    void refreshContentPack() override { }
    void registerItemType(int itemType) override { itemTypes.append(itemType); }
    void refreshMapProps() override { ++mapRefreshes; }

    QString activeId;
    QList<int> itemTypes;
    int mapRefreshes = 0;
};

// Records the progress calls; registered while it lives.
class FakeReporter : public Reporter
{
public:
    FakeReporter() { Reporter::setInstance(this); }
    ~FakeReporter() override { Reporter::setInstance(nullptr); }

    void beginProgress(const QString &text, int max, bool canCancel) override
    {
        label = text;
        maximum = max;
        cancelable = canCancel;
        ++begun;
    }
    void setProgress(int value) override
    {
        values.append(value);
        if (onProgress)
            onProgress();
    }
    void setProgressLabel(const QString &) override { }
    bool progressCanceled() const override { return false; }
    void endProgress() override { ++ended; }
    void warningBox(const QString &, const QString &) override { }
    void informationBox(const QString &, const QString &) override { }
    void errorBox(const QString &, const QString &, const QString &) override { }
    void statusMessage(const QString &, int) override { }

    QString label;
    int maximum = -1;
    bool cancelable = true;
    int begun = 0;
    int ended = 0;
    QList<int> values;
    std::function<void()> onProgress; // as the window's dialog, which lets events through
};

// Writes the message below root as protocol-buffer text, or binary when asked; folders are
// made as needed.
bool writeMessage(const QString &path, const google::protobuf::Message &message,
                  bool binary = false);
bool writeImage(const QString &path, const QImage &image);
// A zip archive of the given entries; a name ending in "/" is a folder entry.

// Registers a folder pack (text form unless binary) in the content-pack registry.
void registerFolderPack(const QString &id, const QString &root, bool binary = false);
// Registers an archive pack with an open reader of its own; false when it does not open.
bool registerArchivePack(const QString &id, const QString &archivePath);
// Empties the registry, the project file index and the image caches.
void resetFileServices();
