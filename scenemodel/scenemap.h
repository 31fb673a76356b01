#pragma once

#include "qvector3.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QRect>
#include <QString>

class PlacedObject;
class PropInstance;
class SceneModel;
struct MapObjectRef;

namespace ruravor {
class MapDef;
class PropDef;
class RegionDef;
} // namespace ruravor

// The map of the open scene as data: its placed props by unique number (owned), the map file's
// message as loaded, the props set aside, the extent and where the map is stored. No widget:
// a view shows it, and what must be told to the user comes back as text for the caller's box.
class SceneMap
{
    Q_DECLARE_TR_FUNCTIONS(SceneMap)

public:
    SceneMap();
    ~SceneMap();
    SceneMap(const SceneMap &) = delete;
    SceneMap &operator=(const SceneMap &) = delete;
    // Back to no map, stored in the active pack's maps folder.
    void reset();

    // --- Reading ---
    // The map file's message when it can be opened: it reads and a pack in use holds the
    // definition of every prop of it (one refused for its grid is set aside by
    // setAsideUnplaceable). Null when not, with why the text to show (empty when the read has
    // told it). Definitions are found as editorSource() says.
    std::unique_ptr<ruravor::MapDef> read(const QString &path, const QString &contentPackId,
                                          QString *why) const;
    // read's check of a map message read elsewhere (a recovery copy).
    std::unique_ptr<ruravor::MapDef>
    check(const QString &path, std::unique_ptr<ruravor::MapDef> map, QString *why) const;
    // For a map read elsewhere (a state of the scene put back), and for one read opened: the
    // props whose definitions no pack in use holds, or whose definitions are refused (a grid
    // no map can hold), are taken out of it and kept here as stored, to be saved and copied
    // with the map though not shown; warning then names them, a refused one with why. The
    // rest is returned.
    std::unique_ptr<ruravor::MapDef> setAsideUnplaceable(const QString &path,
                                                         std::unique_ptr<ruravor::MapDef> map,
                                                         QString *warning);
    // The props set aside, as a map message's props; null when there are none.
    const ruravor::MapDef *unplacedProps() const { return unplaced.get(); }
    // What a map asks of the scene it is open in, which its document gives it when made;
    // without one, or without a pack, definitions come from the file index of the packs in use.
    struct EditorSource
    {
        // The folder of the pack the scene is edited in; empty without one.
        QString packPath;
        // A save writes the map into that pack rather than its own folder.
        std::function<bool()> savesIntoPack;
        // The scene has a pack whose model holds the definitions.
        std::function<bool()> hasPack;
        // That model's definition of a family whose props can be placed (it loads and has a
        // view to draw) and the pack that holds it; null otherwise, with refused saying why
        // when the model holds a definition that cannot be placed (PropGridFault).
        std::function<const ruravor::PropDef *(const QString &family, QString *packId,
                                               QString *refused)>
            placeableDefinition;
    };
    void setEditorSource(EditorSource source);
    const EditorSource &editorSource() const { return m_source; }
    // The pack's definition of a family whose props can be placed, and its pack; null when it
    // has none or there is no pack, with refused as the source tells it.
    const ruravor::PropDef *placeableDefinition(const QString &family, QString *packId = nullptr,
                                                QString *refused = nullptr) const;
    // The actors of the scene the map is open in, which stand on the map too (a save widens
    // the map to hold them); none until that scene gives them.
    using ActorSource = std::function<QList<PropInstance *>()>;
    void setStandingActors(ActorSource actors) { m_standingActors = std::move(actors); }
    QList<PropInstance *> standingActors() const;
    // Whether a save may write the map under that name: a plain file name, in a maps folder
    // inside the pack at packPath; why says what stands in the way.
    bool mayWrite(const QString &mapName, const QString &packPath, QString *why = nullptr) const;
    // Changes each time the map is reset: what keeps a pointer to it across events (a
    // recovery copy taken in slices) sees that the map it started on is gone.
    int generation() const { return m_generation; }

    // --- Placing ---
    // Makes the placed props of a map that read gave, shown on no view yet: each takes the
    // content of its stored prop. False when a prop cannot be placed; those made so far stay.
    // playerSpawner (the scene's) tells the player's spawns from other props. placed hears how
    // many are made, every hundred props.
    bool place(const QString &path, std::unique_ptr<ruravor::MapDef> map,
               const ruravor::PropDef *playerSpawner = nullptr,
               const std::function<void(int)> &placed = {});
    // Each placed prop takes its definition as the active pack holds it now; a family no
    // longer found keeps the one it has and is named to missing. refreshed hears how many are
    // done, every 150 props.
    void refreshDefinitions(const std::function<void(const QString &)> &missing,
                            const std::function<void(int)> &refreshed) const;

    // --- The cells an object needs ---
    // One rule for placement, the larger-map question, the load and the save: a prop needs its
    // whole footprint from its cell (its view's grid, as turned), an actor or a route node its
    // cell, a region the cells from its anchor to its far corner. Cells are whole grid
    // coordinates, truncated toward zero; a footprint stops at the largest cell.
    static QRect cellsNeeded(const PlacedObject &object, const QVector3 &at);
    static QRect cellsNeeded(const PlacedObject &object);
    // The object at `at` turned to orientation, with the view a turn leaves it showing.
    static QRect cellsNeeded(const PlacedObject &object, const QVector3 &at, int orientation);
    // A new object made from that definition at `at` (as it is first turned).
    static QRect cellsNeeded(const ruravor::PropDef *definition, bool actor, const QVector3 &at);
    static QRect regionCellsNeeded(const QVector3 &anchor, const QVector3 &farCorner);
    // A stored region whose anchor stands at `at`.
    static QRect regionCellsNeeded(const ruravor::RegionDef &region, const QVector3 &at);
    static QRect nodeCellsNeeded(const QVector3 &at);
    // An object of the model by kind and number, where it stands or with its anchor (a
    // region's far corner, with regionCorner) moved to `at`; none when the model lacks it.
    static std::optional<QRect> cellsNeeded(const SceneModel &model, const MapObjectRef &object,
                                            const std::optional<QVector3> &at = std::nullopt,
                                            bool regionCorner = false);
    // Where an object would stand and the cells it would need there.
    struct Standing
    {
        QVector3 at;
        QRect cells;
    };
    // The objects of the model moved by vector (put at it, with absolute), as a move takes
    // them; those the model lacks are left out.
    static QList<Standing> movedStandings(const SceneModel &model,
                                          const QList<MapObjectRef> &objects,
                                          const QVector3 &vector, bool absolute, bool regionCorner);
    // The extent grown to hold every standing's cells (a null extent takes any placement).
    static QRect grownToHold(const QRect &extent, const QList<Standing> &standings);

    // --- Writing ---
    // The cells the placed props cover (INT_MAX, INT_MIN for none).
    void propBounds(int &lowX, int &highX, int &lowZ, int &highZ) const;
    // The map as save writes it: the props placed now, an extent that holds the actors too.
    // withProps false: all but the props, which a caller encodes itself.
    void writeMapDef(ruravor::MapDef *message, bool withProps = true) const;
    // writeMapDef's fields but the props, for props whose extent the caller has taken: the
    // cells lowX..highX, lowZ..highZ (INT_MAX, INT_MIN for none).
    void writeMapFields(ruravor::MapDef *message, int lowX, int highX, int lowZ, int highZ) const;
    // Writes the map to file; false with the system's reason in why.
    bool save(const QString &file, bool asText, QString *why) const;
    // The file a save under that name writes: in the map's own folder, or in the active pack
    // when the map is another pack's (the save then copies it there). Empty without a name.
    QString savePath(const QString &mapName, bool asText) const;

    // The placed props by unique number, owned.
    const QMap<int, PropInstance *> &propInstances() const { return m_propInstances; }
    // The map owns instance from now on, under its unique number.
    void addPropInstance(PropInstance *instance);
    // The map lets go of the prop, which it no longer owns; false when it held none so numbered.
    bool removePropInstance(int uniqueId);
    // The map lets go of every prop, handing them to the caller.
    std::vector<PropInstance *> takePropInstances();
    // The cells the map covers (x across, z down, both ends in): the bounds its file states,
    // widened to hold what stood on it then and what a user agreed to place outside since.
    // Null for a map whose file states none: it takes any placement.
    QRect extent() const { return m_extent; }
    void setExtent(const QRect &extent) { m_extent = extent; }
    QString mapsFolder() const { return m_mapsFolder; }
    void setMapsFolder(const QString &folder) { m_mapsFolder = folder; }
    // The file the map was placed from; empty before a map is placed.
    QString mapPath() const { return m_mapPath; }

private:
    // The map comes from path: where it is stored, and the extent its file states (null for a
    // map that states none, which takes any placement).
    void begin(const QString &path, const ruravor::MapDef &map);
    // Keeps the loaded message, its props taken by the placed instances, for what a save
    // writes back that nothing edits.
    void keepLoaded(std::unique_ptr<ruravor::MapDef> map);

    // The loaded map, kept so that a save writes back the fields nothing edits.
    std::unique_ptr<ruravor::MapDef> loadedMap;
    std::unique_ptr<ruravor::MapDef> unplaced;
    QMap<int, PropInstance *> m_propInstances;
    QRect m_extent;
    QString m_mapsFolder;
    QString m_mapPath;
    int m_generation = 0;
    ActorSource m_standingActors;
    EditorSource m_source;
};
