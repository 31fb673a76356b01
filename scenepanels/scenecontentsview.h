#pragma once

#include <QWidget>

class QMenu;
class QModelIndex;
class QPoint;
class QStandardItem;
class SceneContentsModel;
class SceneContentsSortFilterProxyModel;
class SceneDataTree;
class SceneDocument;

namespace Ui {
class SceneContentsView;
}

// The Scene Contents dock: the open scene's actors, interactable props, regions and patrol
// routes by group. Making a row current selects its object on the map and shows it in the
// property dock; the dock creates objects at the centre of the map view and deletes them.
class SceneContentsView : public QWidget
{
    Q_OBJECT

public:
    explicit SceneContentsView(QWidget *parent = nullptr);
    ~SceneContentsView() override;

    QSize sizeHint() const override { return QSize(260, 160); }

    // Makes the row of that contents-model item current; a row the filters hide leaves the
    // tree without a current row.
    void selectItem(QStandardItem *item);
    // The dock shows that scene (none: nothing), through rows of its own made over its model.
    void setScene(SceneDocument *document);
    SceneDocument *scene() const { return m_document; }
    SceneContentsModel *contentsModel() const { return m_model; }
    void fillPrefixComboBox();
    void updateFilters();

    SceneDataTree *contentsTree = nullptr;
    SceneContentsSortFilterProxyModel *proxyModel = nullptr;
    QMenu *createMenu = nullptr;

public slots:
    void displayPopupMenu(const QPoint &pos);

private slots:
    void contentsTree_currentChanged(const QModelIndex &current, const QModelIndex &previous);
    void on_contentsTree_doubleClicked(const QModelIndex &index);
    void on_actionCenter_View_on_Item_triggered();
    void on_actionCreate_Actor_triggered();
    void on_actionCreate_Player_Spawn_triggered();
    void on_actionCreate_Light_triggered();
    void on_actionCreate_Path_Node_triggered();
    void on_actionCreate_Path_Route_triggered();
    void on_actionCreate_Region_triggered();
    void on_actionDelete_Item_triggered();
    void on_actionRefresh_triggered();
    void on_searchBox_textEdited(const QString &text);
    void on_prefixComboBox_currentIndexChanged(int index);

private:
    void centerOn(const QModelIndex &index);
    // Creates an actor of the player definition (spawner: the player spawner's).
    void createActor(bool spawner);

    Ui::SceneContentsView *ui = nullptr;
    SceneDocument *m_document = nullptr;
    SceneContentsModel *m_model = nullptr;
    // Rows of the contents model are being removed: a current row that moves meanwhile
    // must not push undo steps, since the removal may run inside an undo command.
    int m_removingRows = 0;
};
