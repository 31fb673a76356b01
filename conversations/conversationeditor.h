#pragma once

#include "contentindex.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDockWidget>
#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QStringList>

class ContentPackItem;
class ConversationCommand;
class ConversationItem;
class ConversationLinkItem;
class ConversationTreeShape;
class ConversationModel;
class ConversationNodeItem;
class RecoverySource;
class SceneDataTrigger;
class TriggerModel;
class QAction;
class QKeyEvent;
class QUndoStack;

namespace google::protobuf {
class Message;
}

namespace ruravor {
class Conversation;
class ConversationNode;
} // namespace ruravor

namespace Ui {
class ConversationEditor;
}

// The floating window that edits one conversation: its name and id, the tree of its nodes and
// links, each item's text, comment, flags, speaker and type, and each item's scripts through
// the trigger editor widget. It edits its own copy and writes it into the active content pack.
class ConversationEditor : public QDockWidget
{
    Q_OBJECT

public:
    // Takes over the conversation (null shows a warning and leaves the window empty). The
    // opened id is the file's id; empty for a new conversation.
    ConversationEditor(ruravor::Conversation *conversation, const QString &openedId,
                       const QString &packId, QWidget *parent = nullptr);
    ~ConversationEditor() override;

    // Shows a new editor on a copy of a loaded conversation item. Always false.
    static bool openConversation(ContentPackItem *item);
    // Shows a new editor on a recovered conversation (taken over), modified, standing for
    // file (empty for one never saved) of the pack.
    static ConversationEditor *openRecovered(ruravor::Conversation *recovered, const QString &file,
                                             const QString &packId);

    // The clipboard every conversation editor of the process shares: a detached copy of one
    // node or link branch.
    static std::shared_ptr<ConversationItem> clipboard;
    static void setClipboard(std::shared_ptr<ConversationItem> item);

    ConversationModel *conversationModel() const { return model; }
    // The conversation's undo history: one step per edit, clean where it was last saved.
    QUndoStack *undoStack() const { return history.get(); }
    ruravor::Conversation *conversationMessage() const { return conversation.get(); }
    // Whether the conversation differs from what was opened or last saved: an edit that was
    // taken back leaves it unmodified.
    bool isModified() const;

    // The name of a conversation file before its type's ending: "act2.draft" for
    // "act2.draft.convo.txt".
    static QString conversationFileBase(const QString &path);
    // Applies edit to the scripts and speakers of every editor open on that conversation id, as
    // an edit of the editor's own (marked modified): the places changed, -1 when none is open.
    static int editOpenConversation(const QString &id,
                                    const std::function<int(google::protobuf::Message *)> &edit);

public slots:
    void expandAllNodes();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private slots:
    void on_idLineEdit_textEdited(const QString &text);
    void on_nameLineEdit_textEdited(const QString &text);
    void on_saveButton_clicked();
    void on_addItemButton_clicked();
    void on_removeItemButton_clicked();
    void on_insertContinueButton_clicked();
    void on_removeContinueButton_clicked();
    void on_indentationSlider_valueChanged(int value);
    void on_cutButton_clicked();
    void on_copyButton_clicked();
    void on_pasteButton_clicked();
    void on_pasteAsLinkButton_clicked();
    void on_addGMButton_clicked();
    void on_addSlashGMButton_clicked();
    void on_addCCButton_clicked();
    void on_addSlashCCButton_clicked();
    void on_dialogueTextEdit_textChanged();
    void on_nodeTypeComboBox_currentIndexChanged(int row);
    void on_speakerSceneComboBox_currentIndexChanged(int row);
    void on_hideUnavailableCheckBox_stateChanged(int state);
    void on_onlyOnceCheckBox_stateChanged(int state);
    void on_maxInputLengthSpinBox_valueChanged(int value);
    void on_inputBypassCheckBox_stateChanged(int state);
    void on_commentEdit_textChanged(const QString &text);
    void on_nodesTreeView_pressed(const QModelIndex &index);
    void currentNodeChanged(const QModelIndex &current, const QModelIndex &previous);

private:
    friend class ConversationCommand;

    void loadConversation();
    void unloadConversation();
    // The parts of a load and an unload besides the tree: the id and name fields, the window's
    // layout, the speaker lists, the trigger editor and the item editors.
    void showHeader();
    void restoreLayout();
    void loadItemEditors();
    void unloadItemEditors();
    // Reads the open scene's actors and tags into the speaker lists.
    void fillSpeakerChoices();
    // Rebuilds the speaker lists after the open scene's actors or tags changed.
    void refreshSpeakers();
    void watchScene();
    void fitTriggerPane();
    int speakerRow(const ruravor::ConversationNode &node) const;
    void showItem(const QModelIndex &index);
    void clearItemEditors();
    // The trigger editor shows the item's scripts, or the empty placeholder for null.
    void showTrigger(ConversationItem *item);
    ConversationItem *currentItem() const;
    void repaintCurrentRow();
    void insertTag(const QString &tag);
    void setStructureButtonsEnabled(bool enabled);
    void setItemEditorsEnabled(bool enabled);
    // Paste and Paste As Link are enabled only where they would add something.
    void updatePasteButtons(const QModelIndex &current);
    void switchOffLinkEditors();
    void switchOffNodeEditors();
    // Moves the links of a node into detached copies (last link first), for the continue steps.
    QList<std::shared_ptr<ConversationItem>> takeLinks(ConversationNodeItem *node);

    // Whether the file no longer holds what this editor last read from it or wrote to it.
    bool changedOnDisk(const QString &path, bool binary) const;
    bool saveConversation();
    // After a save: the tree stays; only links the save wrote as ending the dialogue lose the
    // rows they still showed.
    void afterSave();
    bool confirmDiscard();
    int applyNameEdit(const std::function<int(google::protobuf::Message *)> &edit);
    void closeEditor();
    QString conversationName() const;
    // The name the title and the questions give it: its name, else its id.
    QString shownName() const;
    // "Conversation Editor - <name>[*]", marked while the conversation differs from its file.
    void updateTitle();

    // Undo: each edit is made, then recorded as one step.
    void createActions();
    // Runs a change of the tree's shape and records it, unless it changed nothing; a change
    // made inside another is part of that one.
    void recordShape(const QString &text, const std::function<void()> &edit);
    // Changes the item's message and records the change, unless it changed nothing.
    void recordItemEdit(ConversationItem *item, const QString &text, int mergeId,
                        const std::function<void(google::protobuf::Message *)> &edit);
    void recordHeaderEdit(const QString &text, int mergeId, const QString &name, const QString &id);
    // The editor's side of the undo steps.
    void swapShape(ConversationTreeShape &shape, ConversationItem *select);
    void showChangedItem(ConversationItem *item);
    void putHeader(const QString &name, const QString &id);
    void putScripts(ConversationItem *item, const TriggerModel *scripts);
    void selectItem(ConversationItem *item);
    std::shared_ptr<ConversationItem> sharedCurrent() const;

    // Keys, the tree's menu and Delete.
    bool handleEditKey(QKeyEvent *key, bool inTree);
    void syncActions();
    void showTreeMenu(const QPoint &position);
    void deleteCurrent();
    // Asks before a removal takes nodes below the item with it; true to go on.
    bool confirmBranchRemoval(ConversationItem *item, bool continueStep);
    void removeCurrent();

    QString loadedName;
    Ui::ConversationEditor *ui = nullptr;
    std::unique_ptr<ruravor::Conversation> conversation;
    QString openedId;
    // The file the conversation was opened from; empty for a new one.
    QString openedFile;
    // The file the last save wrote.
    QString savedFile;
    // The state of the file this copy lives in, when it was read or last written.
    FileStamp ownStamp;
    // The id the conversation had when it was opened or last saved: another id is a rename.
    QString fileId;
    // The conversation as opened or last saved, to tell whether its file changed since.
    std::unique_ptr<ruravor::Conversation> onDisk;
    // onDisk's encoding in the form last asked for, made when first needed.
    mutable std::string onDiskEncoding;
    mutable bool onDiskEncodingBinary = false;
    QString packId;
    ConversationModel *model = nullptr;
    ConversationNodeItem *rootNode = nullptr;
    std::unique_ptr<TriggerModel> placeholderTrigger;
    SceneDataTrigger *triggerWidget = nullptr;
    // The item whose scripts the trigger editor shows, kept alive while shown.
    std::shared_ptr<ConversationItem> triggerItem;
    // Every editor of the process, told when the shared clipboard changes.
    static QList<ConversationEditor *> openEditors;
    QStringList speakerNames;
    // The open scene's actors by id, and its tags, as the speaker list shows them. Copies:
    // the scene frees its actors whenever it is reopened, replaced or cleared.
    QList<QByteArray> sceneActors;
    QStringList sceneTags;
    bool speakerRefreshPending = false;
    // Changed by something outside the undo history (a recovered copy, a rename of the scene's
    // names): modified until saved.
    bool modified = false;
    RecoverySource *recovery = nullptr;

    std::unique_ptr<QUndoStack> history;
    // Set by every change of rows while a recorded shape change runs.
    bool shapeTouched = false;
    int shapeDepth = 0;
    // The shape before a drag moves a link.
    std::unique_ptr<ConversationTreeShape> shapeBeforeMove;
    // The shown item's scripts as last recorded: a script edit's state before.
    std::unique_ptr<TriggerModel> shownScripts;
    // Links the last save wrote as ending the dialogue though the tree shows a row below them.
    std::vector<std::shared_ptr<ConversationLinkItem>> endedBySave;
    QAction *undoAction = nullptr;
    QAction *redoAction = nullptr;
    QAction *cutAction = nullptr;
    QAction *copyAction = nullptr;
    QAction *pasteAction = nullptr;
    QAction *deleteAction = nullptr;
    QAction *saveAction = nullptr;
};
