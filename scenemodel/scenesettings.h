#pragma once

#include "ruravor.pb.h"
#include "scenelighting.h"

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

// The scene's own settings: titles, flags, hiring, world-map place, music, lighting and
// disguises. Teams and dimensions are the model's lists, not part of these.
class SceneSettings
{
public:
    QString sceneTitle = QStringLiteral("New Scene");
    QString sceneSubtitle;
    QString sceneSynopsis;
    QString parentStory;
    QString sceneImage;
    bool restoreRunnerHealth = false;
    bool continueButtonSkip = false;
    bool canMoveOutsideCameraRegions = true;
    bool canStartBeforeTriggers = true;
    bool isPersistantHasValue = false;
    bool isPersistant = false;
    bool allowDrawnWeapons = false;
    bool canUseTeamAdvancement = false;

    bool showHiringScreenOnSceneLoad = false;
    bool showEquipScreenOnSceneLoad = false;
    bool overrideHiringAverageCost = false;
    bool useHiringCostWarning = false;
    qint32 hiringSlotCount = 0;
    qint32 hiringMinimumKarma = 0;
    qint32 hiringMaximumKarma = 25;
    qint32 hiringAverageCost = 0;
    QString hiringPrereqDescription;
    ruravor::TsBlock hiringPrereqConditions;
    // A new or loaded scene has both rosters, empty; a stored form without one has none.
    std::optional<ruravor::CharacterRoster> characterRoster = ruravor::CharacterRoster();
    std::optional<ruravor::CharacterRoster> rosterOverrides = ruravor::CharacterRoster();
    QStringList hireFromContentPacks;

    QString worldMapFile;
    qint32 worldMapX = 0;
    qint32 worldMapY = 0;
    QString ambienceTemplate;
    QString combatMusic;
    QString matrixMusic;
    SceneLighting lighting;
    std::vector<ruravor::ItemDef> sceneDisguises;

    bool operator==(const SceneSettings &other) const;
    bool operator!=(const SceneSettings &other) const { return !(*this == other); }

    // Every field into the scene message, as a save writes it.
    void write(ruravor::SceneDef *scene) const;
    // Every field as write wrote it: one the message lacks takes the message's default, so
    // nothing of earlier settings stays.
    static SceneSettings read(const ruravor::SceneDef &scene);
    // A scene file over these settings: most fields the file lacks keep their value here; the
    // lighting, flags and counts a file always decides take their file defaults.
    void readFile(const ruravor::SceneDef &scene);
};
