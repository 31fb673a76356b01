#pragma once

#include <functional>

#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QTimer;

class MainWindow;
class QModelIndex;
class QStandardItem;
class QUndoStack;
class SceneContentsView;
class SceneDataView;
class SceneDocument;

namespace ruravor {
class SceneDef;
class TsCall;
class TsVariant;
} // namespace ruravor

// The example packs in a temporary folder with a trigger library, a story variable and a
// scene of every kind of data row ("docks", on the example map), opened in the real window
// with its map.
class SceneDocksFixture
{
public:
    SceneDocksFixture();
    ~SceneDocksFixture();

    // Writes the packs; withPlayerDefinitions false leaves out the two player prop files.
    bool open(bool withPlayerDefinitions = true);

    MainWindow *window() const { return m_window.data(); }
    SceneDocument *scene() const { return m_scene; }
    SceneDataView *dataView() const;
    SceneContentsView *contentsView() const;
    QUndoStack *undoStack() const;
    QString storyPack() const { return m_root.path() + QStringLiteral("/story"); }
    QString scenePath() const { return storyPack() + QStringLiteral("/data/scenes/docks.qvt.txt"); }
    // The scene file as it is on disk.
    ruravor::SceneDef savedScene() const;

    // The example conversation, on disk.
    QString conversationPath() const
    {
        return storyPack() + QStringLiteral("/data/convos/dock_guard_greeting.convo.txt");
    }
    // For prepare: the barrel starts the example conversation; its prerequisites and a response
    // link of the conversation name the scene's variable, event, goal, tag, team and dimension,
    // and the library knows every call they make.
    void nameEachKindFromTheBarrel();

    static const char *const GuardId;
    static const char *const ConversationId;
    // Runs after the packs are written and before the window opens them, to add to them.
    std::function<void()> prepare;

private:
    void writePacks(bool withPlayerDefinitions);

    QTemporaryDir m_root;
    QScopedPointer<MainWindow> m_window;
    SceneDocument *m_scene = nullptr;
};

// The first string argument of every call named function, at any depth, in the scene's
// triggers as their models would save them.
QStringList stringArguments(SceneDocument *scene, const QString &function);
// Texts of the rows of a data or contents group as the model holds them.
QStringList groupTexts(const QStandardItem *group);
// The entries of the menu that opens runs, closing it again.
QStringList menuEntries(const std::function<void()> &open);
// The view index of the row of that item in the tree of a dock.
QModelIndex viewIndex(SceneDataView *view, const QStandardItem *item);
QModelIndex viewIndex(SceneContentsView *view, const QStandardItem *item);
// Clicks the row as a user would, making it current.
void clickRow(SceneDataView *view, const QStandardItem *item);
void clickRow(SceneContentsView *view, const QStandardItem *item);
// Lets deferred deletions and queued calls run.
void settle();

// Answers every message box that opens while it lives (Yes where offered, else OK, or the
// given button) and keeps each box's title and text, "Title: text", in the order shown.
class MessageLog
{
public:
    explicit MessageLog(int answer = 0);
    QStringList boxes;

private:
    QTimer *m_timer;
    QScopedPointer<QObject> m_owner;
};
