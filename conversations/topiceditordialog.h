#pragma once

#include <memory>

#include <QDialog>
#include <QString>

class ContentPackItem;
class DocumentView;
class PackContext;
class QGraphicsScene;
class QKeyEvent;
class QListWidgetItem;
class TopicDocument;

namespace ruravor {
class Topic;
class TsVariant;
} // namespace ruravor

namespace Ui {
class TopicEditorDialog;
}

// The "Topic Editor", modal (a recovered one opens beside the window): a view over one topic's
// document (id, title, subtitle, type, keywords, description, images, topic-scoped variables),
// each change one step of its history, saved into the active content pack's topics folder.
class TopicEditorDialog : public QDialog
{
    Q_OBJECT

public:
    // Edits a topic that has no file yet. The topic is not owned: it follows every edit. pack
    // is the one the dialog works in: its art, conversations and Story Data list (none
    // without a window).
    TopicEditorDialog(ruravor::Topic *topic, const QString &initialId, PackContext *pack,
                      QWidget *parent = nullptr);
    // Over an open document, which it takes over.
    TopicEditorDialog(TopicDocument *document, PackContext *pack, QWidget *parent = nullptr);
    ~TopicEditorDialog() override;

    // Runs the dialog on a copy of a topic item; a save copies the result into the item.
    // The dialog's result, 0 without a loaded topic item.
    static int openTopic(ContentPackItem *item, PackContext *pack);
    // Registers how a topic comes back from a recovery copy.
    static void registerDocumentKind();

    // Item data of a variable's list entry: its index in the topic's variables.
    static constexpr int VariableIndexRole = Qt::UserRole + 1;

    TopicDocument *document() const { return m_document; }
    bool isModified() const;

    // The name of a topic file before its type's ending: "pier.night" for
    // "pier.night.topic.txt".
    static QString topicFileBase(const QString &path);

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_addImageButton_clicked();
    void on_removeImageButton_clicked();
    void on_prevImageButton_clicked();
    void on_nextImageButton_clicked();
    void on_addTopicVariableBtn_clicked();
    void on_removeTopicVariableBtn_clicked();
    void on_scopedVariablesList_itemClicked(QListWidgetItem *item);
    void trySave();

private:
    void setUp();
    // The fields, images and variables show what the document holds.
    void showDocument();
    void connectFields();
    void showImage(int index);
    // The variable's value in the sheet: a copy, whose edits become steps.
    void showVariable(int index);
    bool saveTopic();
    QString artFolder() const;

    Ui::TopicEditorDialog *ui = nullptr;
    TopicDocument *m_document = nullptr;
    PackContext *const m_pack;
    // The caller's topic that follows the document, if any.
    ruravor::Topic *mirror = nullptr;
    QGraphicsScene *imageScene = nullptr;
    int currentImage = 0;
    // The title as opened or last saved: the Story Data lists topics by it.
    QString savedTitle;
    std::unique_ptr<ruravor::TsVariant> shownVariable;
    int shownVariableIndex = -1;
    DocumentView *m_view = nullptr;
    bool showing = false;
};
