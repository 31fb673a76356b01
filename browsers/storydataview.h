#pragma once

#include "contentbrowserview.h"

class QMenu;
struct ProjectFile;

namespace Ui {
class StoryDataView;
}

// The Story Data dock: the scenes, conversations, quest items and topics of the loaded packs. It
// opens them in their editors, creates new ones and deletes their files.
class StoryDataView : public ContentBrowserView
{
    Q_OBJECT

public:
    explicit StoryDataView(QWidget *parent = nullptr);
    ~StoryDataView() override;

    void setContentPack(ContentPack *pack);

public slots:
    void on_actionEdit_Asset_triggered();
    void on_actionDelete_Asset_triggered();
    void on_actionNew_Topic_triggered();
    void on_actionNew_Conversation_triggered();
    void on_actionNew_QuestItem_triggered();
    void on_actionNew_Scene_triggered();
    void on_actionLink_Map_To_Scene_triggered();
    void on_actionRefresh_triggered();

private slots:
    void treeViewSelectionModel_selectionChanged(const QModelIndex &current,
                                                 const QModelIndex &previous);
    void on_treeView_doubleClicked(const QModelIndex &index);
    void on_treeView_pressed(const QModelIndex &index);
    void on_actionEdit_Story_Properties_triggered();

protected:
    bool packShownByDefault(const QString &packId) const override;
    QString prefixText() const override;
    void fillPrefixComboBox() override;
    void addContextActions(QMenu *menu, ContentPackItem *item) override;

private:
    void editItem(ContentPackItem *item);
    QAction *addTypeFilterAction(QMenu *menu, const QString &text, const QString &typeName);
    // Warns and answers false while no content pack is open.
    bool requireActivePack(const QString &text);
    // The pack that owns a chosen map file.
    QString owningPack(const ProjectFile &file) const;
    // An id made of a new file's name that no listed file of its type has.
    QString newIdOf(const QString &name, const google::protobuf::Descriptor *type) const;
    // Asks the name of a new conversation or topic; empty when none was given.
    static QString askNewName(const QString &prompt);

    Ui::StoryDataView *ui = nullptr;
};
