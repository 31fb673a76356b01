#pragma once

#include <memory>

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <Qt>

class QStandardItem;
class QStandardItemModel;
class SceneDocument;
class TriggerDisplayTree;
class TriggerViews;

namespace ruravor {
class TsBlock;
class TsFunction;
class TsTriggerDef;
} // namespace ruravor

// One trigger (or a trigger-like script) while it is edited: a tree model of its categories and
// call rows, and the bound library function of every call row.
class TriggerModel
{
public:
    // Item data of the rows of itemModel.
    enum Role {
        RowIdRole = Qt::UserRole + 1, // a call row's id, the key of functions; -1 on categories
        CategoryRole = Qt::UserRole + 3, // the category, 0 events to 3 else actions
        CallRowRole = Qt::UserRole + 4, // int 1 on call rows, 0 on category items
    };

    // scene: the scene whose function library binds the calls and whose names they use;
    // without one every call is unknown. Not owned.
    TriggerModel(SceneDocument *scene, const ruravor::TsTriggerDef *def,
                 const QString &eventsCaption, const QString &conditionsCaption,
                 const QString &actionsCaption, const QString &elseActionsCaption);
    // A view of a scene's stored trigger: the tree takes the trigger's number instead of one
    // of its own.
    struct OfStored
    {
        int uniqueId = 0;
    };
    TriggerModel(SceneDocument *scene, const ruravor::TsTriggerDef *def, OfStored stored,
                 const QString &eventsCaption, const QString &conditionsCaption,
                 const QString &actionsCaption, const QString &elseActionsCaption);
    ~TriggerModel();
    TriggerModel(const TriggerModel &) = delete;
    TriggerModel &operator=(const TriggerModel &) = delete;

    void addFunction(QStandardItem *category, ruravor::TsFunction *fn);
    void removeFunction(QStandardItem *category, QStandardItem *row);
    void setFunction(QStandardItem *category, QStandardItem *row, ruravor::TsFunction *fn);
    void loadBlock(QStandardItem *category, const ruravor::TsBlock *block);
    ruravor::TsBlock *toBlock(QStandardItem *category) const;
    ruravor::TsTriggerDef *toTriggerDef() const;
    static TriggerModel *duplicate(const TriggerModel *src);
    void copyFunction(const ruravor::TsFunction *fn, int category);
    void pasteFunction(int targetCategory);

    // Whether a call row stands for a call whose function the library lacks; such a row keeps
    // the stored call unchanged.
    bool isUnknownFunctionRow(int rowId) const { return unknownRows.contains(rowId); }
    // Names of the functions the library lacks that this model's loads met, each once, in the
    // order met: for whoever loaded it to report.
    const QStringList &unknownFunctionNames() const { return unknownNames; }
    // Names of the functions whose calls this model's loads met with more arguments than the
    // library's parameters, each once: the further arguments are kept as stored.
    const QStringList &extraArgumentFunctionNames() const { return extraArgumentNames; }

    // Null once the scene has gone: a window may close its scene before its editors.
    SceneDocument *scene() const { return m_sceneAlive ? m_scene : nullptr; }

    QString name;
    QString comment;
    bool isActive = true;
    bool is_oneshot = true;
    QMap<int, ruravor::TsFunction *> functions;
    int uniqueId = 0;
    QString objectId;
    TriggerDisplayTree *view = nullptr;
    // The registry that made it from one of the scene's triggers; null for other scripts.
    TriggerViews *views = nullptr;
    QStandardItemModel *itemModel = nullptr;
    QStandardItem *eventsItem = nullptr;
    QStandardItem *conditionsItem = nullptr;
    QStandardItem *actionsItem = nullptr;
    QStandardItem *elseActionsItem = nullptr;
    QString eventsCaption;
    QString conditionsCaption;
    QString actionsCaption;
    QString elseActionsCaption;
    bool commitPending = false;
    // Counts the changes of the calls; whatever is laid out from them stands while it does.
    quint64 revision = 0;

    static int nextRowId;

private:
    void buildModel();
    void attachCategories();
    void initCategoryItem(QStandardItem *item, int category);
    void load(const ruravor::TsTriggerDef *def);

    SceneDocument *m_scene = nullptr;
    // Follows the scene, which may go first.
    QPointer<QObject> m_sceneAlive;
    QSet<int> unknownRows;
    QStringList unknownNames;
    QStringList extraArgumentNames;
    // Fields the editor does not show (local variables, the run-time instance), kept so that a
    // save writes them back.
    std::unique_ptr<ruravor::TsTriggerDef> keptFields;
};
