#pragma once

#include "contentindex.h"

#include <functional>
#include <memory>

#include <QDialog>
#include <QString>

class ContentPackItem;
class EditorWindowTitle;
class QGraphicsScene;
class QKeyEvent;
class QListWidgetItem;
class RecoverySource;

namespace ruravor {
class Topic;
}

namespace Ui {
class TopicEditorDialog;
}

// The modal "Topic Editor": edits one topic in place (id, title, subtitle, type, keywords,
// description, images, topic-scoped variables) and saves it into the active content pack's
// topics folder.
class TopicEditorDialog : public QDialog
{
    Q_OBJECT

public:
    // The topic is not owned; initialId is the id of the topic's file (empty for a new one).
    TopicEditorDialog(ruravor::Topic *topic, const QString &initialId, QWidget *parent = nullptr);
    ~TopicEditorDialog() override;

    // Runs the dialog on a copy of a topic item; a save copies the result into the item.
    // The dialog's result, 0 without a loaded topic item.
    static int openTopic(ContentPackItem *item);
    // Runs the dialog on a recovered topic (the caller keeps it) standing for file (empty for
    // one never saved) of the pack, modified; opened runs once the dialog has a recovery copy
    // of its own.
    static int openRecovered(ruravor::Topic *recovered, const QString &file, const QString &packId,
                             const std::function<void()> &opened);

    // Item data of a variable's list entry: its index in the topic's variables.
    static constexpr int VariableIndexRole = Qt::UserRole + 1;

    // The topic differs from what was opened.
    bool isModified() const;

    // The name of a topic file before its type's ending: "pier.night" for
    // "pier.night.topic.txt".
    static QString topicFileBase(const QString &path);

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_idLineEdit_textEdited(const QString &text);
    void on_titleLineEdit_textEdited(const QString &text);
    void on_subtitleLineEdit_textEdited(const QString &text);
    void on_typeComboBox_currentIndexChanged(int index);
    void on_keywordsLineEdit_textEdited(const QString &text);
    void on_descriptionTextEdit_textChanged();
    void on_addImageButton_clicked();
    void on_removeImageButton_clicked();
    void on_prevImageButton_clicked();
    void on_nextImageButton_clicked();
    void on_addTopicVariableBtn_clicked();
    void on_removeTopicVariableBtn_clicked();
    void on_scopedVariablesList_itemClicked(QListWidgetItem *item);
    void trySave();

private:
    void loadTopic();
    void showImage(int index);
    void saveTopic();
    QString artFolder() const;

    Ui::TopicEditorDialog *ui = nullptr;
    ruravor::Topic *topic = nullptr;
    QString initialId;
    // The file the topic was opened from; empty for a new topic.
    QString openedFile;
    // The opened file's state then, to tell whether something else changed it since.
    FileStamp openedStamp;
    QGraphicsScene *imageScene = nullptr;
    int currentImage = 0;
    // The topic as opened, to tell whether Cancel discards anything.
    std::unique_ptr<ruravor::Topic> saved;
    RecoverySource *recovery = nullptr;
    EditorWindowTitle *titleTracker = nullptr;
};
