#pragma once

#include "contentpacklocation.h"
#include "costentry.h"
#include "propusage.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

#include <QHash>
#include <QMap>
#include <QModelIndex>
#include <QMultiMap>
#include <QPair>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QWidget>

class EditorWindow;
class PropInstance;
class QProgressBar;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class SceneDocument;
class SceneMap;
class SceneModel;
enum class SceneObjectKind;
class Ui_SceneAnalysisView;

namespace ruravor {
class ItemDef;
class TextureRef;
class TsFunction;
} // namespace ruravor

// Loads one item definition; the caller owns the result, null when the file does not load.
ruravor::ItemDef *loadItemDefFile(const QString &path, ContentPackLocation location);

// The open scene's estimated run-time cost, in the Scene Analysis dock: CPU and memory bars,
// a pie of the four cost categories and a detail tree of every rated trigger, actor, prop and
// map property. It follows the scene's model as what it rates changes; a double click on a row
// takes the user to what the row rates.
class SceneAnalysisView : public QWidget
{
    Q_OBJECT

public:
    explicit SceneAnalysisView(QWidget *parent = nullptr);
    ~SceneAnalysisView() override;

    // --- View and summary (sceneanalysisview.cpp) ---
    // Rates triggers, map data and actors again and redraws the summary once.
    void refresh();
    // Bars and pie from the totals; the tree sorted by total, expanded and fitted.
    void updateSummary();
    void setBarValue(QProgressBar *bar, float cpuPoints, float memoryPoints, float maximum);
    void fitDetailTree(QTreeView *tree);
    // The bar's style sheet for a value against a maximum (1000 below 1).
    static QString barStyleFor(float value, float maximum);

    // --- Cost entries and the detail tree (sceneanalysisviewtree.cpp) ---
    static QString formatCostValue(float points);
    // The model of the detail tree, made empty.
    static QStandardItemModel *newDetailModel();
    static CostRow makeCostRow(const QString &name, float cpuPoints, float memoryPoints,
                               int category, const QString &description, const QString &target);
    void addCostEntry(const QString &group, const QString &name, float cpuCost, float memoryCost,
                      int category, const QString &description, const QString &target,
                      CostEntryMap *entries);
    void clearCategory(CostCategory category);
    // Shows a category's entries under its row: rows already there for the same groups are
    // kept and rewritten where they differ, the others removed or made.
    void fillCategoryTree(QStandardItem *categoryItem, CostEntryMap *entries);

    // --- Triggers (sceneanalysisviewtriggers.cpp) ---
    void analyzeTriggers(bool deferSummary);

    // --- Actors (sceneanalysisviewactors.cpp) ---
    void analyzeActors(bool deferSummary);

    // --- Map data and prop usage (sceneanalysisviewmapdata.cpp) ---
    void analyzeMapData(bool deferSummary);
    // Counts a prop placed on the open map, under its tile's current texture file name.
    void addPropUsage(PropInstance *prop);
    // The scene's model: the dock counts the open map's props as it adds them, counts a prop
    // again when it turns or changes its level of detail, forgets one it removes, and rates
    // the map data and actors again after each such step.
    void watchSceneModel(SceneModel *model);
    // The scene the dock rates, whose model it watches; null for none.
    void setScene(SceneDocument *scene);
    // The map is closing: forgets every counted prop and rates the map data as without a map.
    void resetMapData();

    // Shared state of the analyses.
    QStandardItemModel *detailModel = nullptr;
    QMap<QString, PropUsage> propUsage;
    int propCount = 0;
    int vfxPropCount = 0;
    bool analysisEnabled = false;
    float cpuTotal = 0.0f;
    float memoryTotal = 0.0f;
    QPair<float, float> categoryTotals[4];
    int totalActionCount = 0;
    int movementOrderCount = 0;
    bool frequentEvent = false;
    int lodFilter = 3;
    QStandardItem *generalTriggersItem = nullptr;
    QStandardItem *movementTriggersItem = nullptr;
    QStandardItem *sceneActorsItem = nullptr;
    QStandardItem *mapDataItem = nullptr;
    CostEntryMap *generalTriggerEntries = nullptr;
    CostEntryMap *sceneActorEntries = nullptr;
    CostEntryMap *movementTriggerEntries = nullptr;
    CostEntryMap *mapDataEntries = nullptr;
    CostEntryMap *pendingMovementEntries = nullptr;

    // Room for the dock's bars, pie and a few rows of the tree.
    QSize sizeHint() const override { return QSize(270, 204); }

private slots:
    void on_refreshButton_clicked();
    void on_lodButton_clicked();
    void handleTreeClick(const QModelIndex &index);

private:
    static EditorWindow *mainWindow();
    SceneDocument *activeScene() const;

    // Rates one bound function of a trigger's call row.
    void analyzeTrigger(const ruravor::TsFunction *function, const QString &triggerName,
                        const QString &triggerId);
    // The texts of the trigger entries, set while analyzeTriggers runs.
    struct TriggerTexts;
    const TriggerTexts *triggerTexts = nullptr;
    // Whether the item file named by an identifier holds an outfit; each file is read once
    // per run.
    bool isOutfitItem(const QString &itemId);
    // Whether an equipment sheet lists an outfit; each sheet is read once per run.
    bool sheetHasOutfit(const QString &sheetId);
    void beginFileRun();
    // The item type of an identifier (-1 when its file is not found or does not load).
    QHash<QString, int> runItemTypes;
    QHash<QString, bool> runSheetOutfits;

    // A text made from stored UTF-8, kept with the bytes it was made from.
    struct HeldText
    {
        std::string bytes;
        QString text;
        bool made = false;
        // The text of the stored bytes, made again only when they differ from the last.
        const QString &textOf(const std::string &stored);
    };
    // Each actor's identifier and name texts as the last run of the actors made them, and the
    // run that last found the actor.
    struct ActorTexts
    {
        HeldText id;
        HeldText name;
        quint64 run = 0;
    };
    // By the actors' unique numbers.
    std::unordered_map<int, ActorTexts> actorTexts;
    quint64 actorRun = 0;

    // Empties a category's entries and totals for an analysis; its rows stay until the fill
    // brings them up to date.
    void beginCategory(CostCategory category);
    // Keeps the totals the sum of the four categories.
    void sumTotals();
    // The opaque size of a tile's image, measured once per image.
    QSize opaqueSizeOf(const ruravor::TextureRef &texture);
    // Forgets one counted instance.
    void uncount(int uniqueId);
    // Forgets the counted ones of many, each texture's record settled once.
    void uncount(const QList<int> &uniqueIds);
    // After instances of usage's texture were uncounted: drops the record when none is left,
    // or points it at the latest still counted.
    void settleUsage(QMap<QString, PropUsage>::iterator record);
    void selectPlacedObject(PropInstance *object);

    // Where each counted instance is counted: its texture key, its add sequence and its own
    // level of detail and effects flag.
    struct CountedProp
    {
        QString key;
        qint64 sequence = 0;
        int lod = 0;
        bool hasFxScript = false;
    };
    QHash<int, CountedProp> countedProps;
    // Takes a counted instance out of the counts but for its texture's record; false when it
    // was not counted.
    bool takeCounted(int uniqueId, CountedProp &prop);
    qint64 usageSequence = 0;
    QHash<QString, QSize> opaqueSizes;
    // A texture's file name and opaque size, by its stored file name and flips: looked up once
    // for each prop counted. A size is kept once its image could be read.
    struct TextureFacts
    {
        QString fileName;
        QSize opaqueSize;
        bool opaqueKnown = false;
    };
    std::unordered_map<std::string, TextureFacts> textureFacts[4];
    const TextureFacts &textureFactsOf(const ruravor::TextureRef &texture);
    // Set while the map data is rated as without a map (the map is closing).
    bool ignoreMapView = false;
    // What the map data's rating reads, all of it: a change that leaves it as it was (a move
    // within the map's extent) rates nothing anew.
    struct MapDataInputs
    {
        const SceneDocument *scene = nullptr;
        const SceneMap *map = nullptr; // null: no map to rate
        qint64 cellsX = 0; // the extent of the map's props
        qint64 cellsZ = 0;
        int lights = 0; // light props at the level of detail shown
        quint64 usageChanges = 0; // of the counted props
        int lodFilter = 0;
        bool operator==(const MapDataInputs &other) const
        {
            return scene == other.scene && map == other.map && cellsX == other.cellsX
                && cellsZ == other.cellsZ && lights == other.lights
                && usageChanges == other.usageChanges && lodFilter == other.lodFilter;
        }
    };
    MapDataInputs mapDataInputs();
    void rateMapData(const MapDataInputs &inputs, bool deferSummary);
    MapDataInputs ratedMapData;
    // Rises with every prop counted or let go of.
    quint64 usageChanges = 0;
    QPointer<SceneModel> m_sceneModel;
    QPointer<SceneDocument> m_scene;
    // The open map's prop with this number, as the model holds it; null for anything else.
    PropInstance *mapPropOf(int uniqueId) const;
    // The map's props about to turn or change their level, counted again after it where what
    // they show or their level differs.
    QList<QList<int>> recountIds;
    // Counts a changed prop again when what it is counted by differs; true when it did.
    bool recountChanged(PropInstance *prop);

    // The cells each of the model's map props covers, and how many props start or end on each
    // cell of either axis: a step keeps the extent of the map's props up to date from the props
    // it changes, where walking all of a large map after each step would cost more than the
    // step. Made again from the map's props when in doubt (another map, a reload, a renumber).
    struct PropCells
    {
        // Low x, high x, low z, high z.
        int ends[4];
        bool operator==(const PropCells &other) const
        {
            return std::equal(ends, ends + 4, other.ends);
        }
    };
    QHash<int, PropCells> propCells;
    // Low x, high x, low z, high z: cell to how many props.
    std::map<int, int> cellEnds[4];
    const SceneMap *cellsMap = nullptr;
    int cellsGeneration = -1;
    bool cellsStale = true;
    void placeCells(int uniqueId, const PropInstance *prop);
    void dropCells(int uniqueId);
    void dropCells(const QList<int> &uniqueIds);
    // The cells the map's props cover, as SceneMap::propBounds gives them; false for none.
    bool propExtent(const SceneMap *map, int &lowX, int &highX, int &lowZ, int &highZ);
    bool rateAfterChange = false;
    // An actor came, changed or is leaving: the actors are rated again once, at the end of
    // the step that added or removed placed objects or when the event loop next turns,
    // whichever comes first. A rating of the actors for any reason settles it.
    void noteActorsChanged(SceneObjectKind kind, const QList<int> &ids);
    void rateStaleActors();
    bool actorsStale = false;

    // Rows put in the tree since the last summary, which may need expanding; when there are
    // many, or the user collapsed a row, the summary looks over the whole tree instead.
    void noteInsertedRows(const QModelIndex &parent, int first, int last);
    QList<QPersistentModelIndex> insertedRows;
    bool expandCheckAll = true;

    Ui_SceneAnalysisView *ui = nullptr;
};
