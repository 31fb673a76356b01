#pragma once

#include "editorcontext.h"
#include "reporter.h"

#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimer>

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
// Registers a folder pack with the given id and form and indexes every file below its "data".
void registerScenePack(const QString &id, const QString &root, bool binary);

class QWidget;

// Answers the modal dialogs that come up, one step per dialog in order; a dialog left open
// by its step, or one beyond the script, is rejected so that a test never hangs.
class DialogScript
{
public:
    using Step = std::function<void(QWidget *)>;
    explicit DialogScript(QList<Step> steps);
    ~DialogScript();
    int shown() const { return m_shown; }
    QStringList texts() const { return m_texts; } // each dialog's title and text

    static Step typeAndAccept(const QString &text);
    static Step press(const QString &buttonText);

private:
    void poll();
    QList<Step> m_steps;
    int m_shown = 0;
    QStringList m_texts;
    QTimer *m_timer;
};
