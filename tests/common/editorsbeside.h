#pragma once

#include "chareditor.h"

#include <QScopedPointer>
#include <QString>
#include <QTemporaryDir>

class ContentPackItem;
class MainWindow;
class QWidget;

namespace google::protobuf {
class Descriptor;
}

// A window on a fresh copy of the example packs for each test function (openExampleWindow, in a
// temporary home), and the editors of its packs' files, opened beside it as the user opens them
// and edited as the user edits them: the kinds
// "Conversation", "Topic", "Quest Item", "Prop Definition", "Character", "Interaction",
// "Scratchpad", and "Scene" (the window's map, the view of the scene it shows).
class EditorsBeside
{
public:
    // Saves a character as a template over the editor's own file, without the template dialog,
    // while one lives.
    EditorsBeside();
    ~EditorsBeside();
    EditorsBeside(const EditorsBeside &) = delete;
    EditorsBeside &operator=(const EditorsBeside &) = delete;

    // The temporary home, for initTestCase.
    void setUpHome();
    // The window of the next test function, for init; closeWindow goes with it in cleanup, the
    // editors beside it first (one may hold another).
    void openWindow(const QString &sourceDir);
    void closeWindow();
    MainWindow *window() const { return m_window.data(); }
    // The editor of the kind, shown; null when it did not open.
    QWidget *open(const QString &kind);
    // One edit as the user makes it, in the field the editor shows first.
    void edit(const QString &kind, QWidget *editor);
    // Deletes the editors open beside the window (one may hold another).
    static void closeAll();
    // Gives the widget the focus inside its active window, as a click on it does.
    static void focus(QWidget *widget);
    QString work() const { return m_work->path(); }
    QString story() const { return work() + "/examples/story"; }

private:
    ContentPackItem *item(const QString &id, const google::protobuf::Descriptor *type) const;

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
    CharEditor::TemplateSaver m_saver;
};
