#pragma once

#include <functional>
#include <memory>

#include <QDockWidget>
#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

class ContentPackItem;
class DocumentView;
class ConversationDocument;
class ConversationItem;
class ConversationModel;
class ConversationNodeItem;
class PackContext;
class SceneDataTrigger;
class SceneDocument;
class TriggerModel;
class QAction;
class QKeyEvent;
class QUndoStack;

namespace google::protobuf {
class Message;
}

namespace ruravor {
class Conversation;
class ConversationLink;
class ConversationNode;
} // namespace ruravor

namespace Ui {
class ConversationEditor;
}

// The floating window that edits one conversation: its name and id, the tree of its nodes and
// links, each item's text, comment, flags, speaker and type, and each item's scripts through
// the trigger editor widget. It is a view over its conversation document, which it owns: every
// change it makes is a step on the document's history, and it shows what the document holds.
// The speakers it offers are the actors and tags of the scene it is given, whose function
// library the scripts are written in; the window hands it each scene it opens.
class ConversationEditor : public QDockWidget
{
    Q_OBJECT

public:
    // Takes over the document (null shows a warning and leaves the window empty). A save
    // updates pack's model and Story Data (nothing without a pack).
    ConversationEditor(ConversationDocument *document, SceneDocument *scene, PackContext *pack,
                       QWidget *parent = nullptr);
    // Takes over the conversation: a new one when openedId is empty, else one opened as that
    // id without a file of its own.
    ConversationEditor(ruravor::Conversation *conversation, const QString &openedId,
                       const QString &packId, SceneDocument *scene, PackContext *pack,
                       QWidget *parent = nullptr);
    ~ConversationEditor() override;

    // Shows a new editor on a copy of a loaded conversation item. Always false.
    static bool openConversation(ContentPackItem *item, SceneDocument *scene, PackContext *pack);
    // The scene whose actors, tags and functions the editor offers; none shows no speakers.
    void setScene(SceneDocument *scene);
    SceneDocument *scene() const;
    // Every open editor follows that scene (the window's, as it opens another).
    static void followScene(SceneDocument *scene);
    // Registers the conversation with the open documents: its recovery copies reopen here.
    static void registerDocumentKind();

    // The clipboard every conversation editor of the process shares: a detached copy of one
    // node or link branch.
    static std::shared_ptr<ConversationItem> clipboard;
    static void setClipboard(std::shared_ptr<ConversationItem> item);

    ConversationDocument *document() const { return m_document; }
    ConversationModel *conversationModel() const { return model; }
    // The conversation's undo history: one step per edit, clean where it was last saved.
    QUndoStack *undoStack() const;
    // The conversation's own fields (name, id); its nodes are the document's tree.
    const ruravor::Conversation *conversationMessage() const;
    bool isModified() const;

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
    void loadConversation();
    void unloadConversation();
    // Follows the document: what changed shows, and a step taken back or done again shows
    // the item it concerns.
    void followDocument();
    void showDamage();
    // The parts of a load and an unload besides the tree: the id and name fields, the window's
    // layout, the speaker lists, the trigger editor and the item editors.
    void showHeader();
    void restoreLayout();
    void loadItemEditors();
    void unloadItemEditors();
    // Reads the open scene's actors and tags into the speaker lists.
    void fillSpeakerChoices();
    // Rebuilds the speaker lists after the scene's actors or tags changed.
    void refreshSpeakers();
    void watchScene();
    std::unique_ptr<TriggerModel> placeholderScripts() const;
    void fitTriggerPane();
    int speakerRow(const ruravor::ConversationNode &node) const;
    void showItem(const QModelIndex &index);
    void clearItemEditors();
    // The trigger editor shows the item's scripts, or the empty placeholder for null.
    void showTrigger(ConversationItem *item);
    // The shown scripts edited: one step on their item.
    void scriptsEdited();
    // Lets go of the shown scripts when their item left the tree.
    void dropScriptsOutsideTree();
    ConversationItem *currentItem() const;
    void selectItem(ConversationItem *item);
    void repaintCurrentRow();
    void insertTag(const QString &tag);
    void setStructureButtonsEnabled(bool enabled);
    void setItemEditorsEnabled(bool enabled);
    // Paste and Paste As Link are enabled only where they would add something.
    void updatePasteButtons(const QModelIndex &current);
    void switchOffLinkEditors();
    void switchOffNodeEditors();
    // Runs a change of the document made from the editor's fields: the fields keep what the
    // user typed while the document tells what changed.
    void act(const std::function<void()> &change);
    void editItem(ConversationItem *item, const QString &text, int mergeId,
                  const std::function<void(google::protobuf::Message *)> &change);
    // The current node's or link's message changed as one step; nothing when the current item
    // is not one.
    void editCurrentNode(const QString &text, int mergeId,
                         const std::function<void(ruravor::ConversationNode *)> &change);
    void editCurrentLink(const QString &text, int mergeId,
                         const std::function<void(ruravor::ConversationLink *)> &change);
    // A check box's state on a flag of the current link: set when checked, cleared when not.
    void setCurrentLinkFlag(int state, const QString &text, int mergeId,
                            void (ruravor::ConversationLink::*set)(bool),
                            void (ruravor::ConversationLink::*clear)());

    bool saveConversation();
    // After a save: the tree stays as the user left it; the current item shows again.
    void afterSave();
    bool confirmDiscard();
    // "Conversation Editor - <name>[*]", marked while the conversation differs from its file.
    void updateTitle();

    // Actions with keys: Cut, Copy, Paste, Delete, Save, Undo and Redo.
    void createActions();
    bool handleEditKey(QKeyEvent *key, bool inTree);
    void syncActions();
    void showTreeMenu(const QPoint &position);
    void deleteCurrent();
    // Asks before a removal takes nodes below the item with it; true to go on.
    bool confirmBranchRemoval(ConversationItem *item, bool continueStep);
    void removeCurrent(const QString &text);

    QString loadedName;
    Ui::ConversationEditor *ui = nullptr;
    ConversationDocument *m_document = nullptr;
    // Held guarded: an editor left open never reads a scene that went.
    QPointer<SceneDocument> m_scene;
    PackContext *const m_pack;
    DocumentView *m_view = nullptr;
    ConversationModel *model = nullptr;
    std::unique_ptr<TriggerModel> placeholderTrigger;
    SceneDataTrigger *triggerWidget = nullptr;
    // The item whose scripts the trigger editor shows, kept alive while shown, and its scripts
    // as the trigger editor edits them.
    std::shared_ptr<ConversationItem> triggerItem;
    std::unique_ptr<TriggerModel> shownScripts;
    // Every editor of the process, told when the shared clipboard changes.
    static QList<ConversationEditor *> openEditors;
    QStringList speakerNames;
    // The open scene's actors by id, and its tags, as the speaker list shows them. Copies:
    // the scene frees its actors whenever it is reopened, replaced or cleared.
    QList<QByteArray> sceneActors;
    QStringList sceneTags;
    bool speakerRefreshPending = false;
    // Set while the editor changes the document itself.
    bool acting = false;
    QAction *undoAction = nullptr;
    QAction *redoAction = nullptr;
    QAction *cutAction = nullptr;
    QAction *copyAction = nullptr;
    QAction *pasteAction = nullptr;
    QAction *deleteAction = nullptr;
    QAction *saveAction = nullptr;
};
