#pragma once

#include "chareditor.h"

#include <QString>

class ContentPackItem;
class MainWindow;
class QWidget;

namespace google::protobuf {
class Descriptor;
}

// The editors of the example packs' files, opened beside a window on the examples
// (openExampleWindow) as the user opens them, and edited as the user edits them: the kinds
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

    // The window and the folder its packs were copied into, for the next test function.
    void use(MainWindow *window, const QString &work);
    // The editor of the kind, shown; null when it did not open.
    QWidget *open(const QString &kind);
    // One edit as the user makes it, in the field the editor shows first.
    void edit(const QString &kind, QWidget *editor);
    // Deletes the editors open beside the window (one may hold another).
    static void closeAll();
    // Gives the widget the focus inside its active window, as a click on it does.
    static void focus(QWidget *widget);
    QString story() const { return m_work + "/examples/story"; }

private:
    ContentPackItem *item(const QString &id, const google::protobuf::Descriptor *type) const;

    MainWindow *m_window = nullptr;
    QString m_work;
    CharEditor::TemplateSaver m_saver;
};
