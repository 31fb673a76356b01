// The scene analysis of the actors: their character sheets and outfits read once a run.
#include "contentfile.h"
#include "contentpackregistry.h"
#include "projectfileindex.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "sceneanalysisview.h"
#include "scenedocument.h"

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <QSet>
#include <QStandardItem>

namespace {

// factor × log2(x), 0 for x below 1e-07 (0 and negative sizes and counts).
float logScaledPoints(double x, double factor)
{
    if (float(x) < 1e-07f)
        return 0.0f;
    return float(std::log(x) * factor / 0.6931471805599453);
}

QString megabytes(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(QString::number(double(bytes) * 0.000001, 'f', 3));
}

} // namespace

ruravor::ItemDef *loadItemDefFile(const QString &path, ContentPackLocation location)
{
    return static_cast<ruravor::ItemDef *>(
        LoadProtobufFile(path, ruravor::ItemDef::descriptor(), location, false));
}

const QString &SceneAnalysisView::HeldText::textOf(const std::string &stored)
{
    if (!made || bytes != stored) {
        bytes = stored;
        text = QString::fromStdString(stored);
        made = true;
    }
    return text;
}

void SceneAnalysisView::beginFileRun()
{
    // Files are read at most once per run; a later run sees any change made since.
    runItemTypes.clear();
    runSheetOutfits.clear();
}

bool SceneAnalysisView::isOutfitItem(const QString &itemId)
{
    // Kept under the identifier as given as well as under its lower case, so that the many
    // actors naming one item find it without folding the name each time.
    if (auto found = runItemTypes.constFind(itemId); found != runItemTypes.cend())
        return found.value() == ruravor::ItemType_Outfit;
    const QString key = itemId.toLower();
    auto found = runItemTypes.constFind(key);
    int type = -1;
    if (found != runItemTypes.cend()) {
        type = found.value();
    } else {
        ProjectFile record;
        if (ProjectFileIndex::instance()->find(itemId + QLatin1String(".item"), &record)) {
            const ContentPackLocation location =
                ContentPackRegistry()->value(record.packId, ContentPackLocation());
            std::unique_ptr<ruravor::ItemDef> item(loadItemDefFile(record.path, location));
            if (item)
                type = item->type();
        }
        runItemTypes.insert(key, type);
    }
    if (key != itemId)
        runItemTypes.insert(itemId, type);
    return type == ruravor::ItemType_Outfit;
}

bool SceneAnalysisView::sheetHasOutfit(const QString &sheetId)
{
    if (auto found = runSheetOutfits.constFind(sheetId); found != runSheetOutfits.cend())
        return found.value();
    const QString key = sheetId.toLower();
    auto found = runSheetOutfits.constFind(key);
    if (found != runSheetOutfits.cend()) {
        const bool outfit = found.value();
        runSheetOutfits.insert(sheetId, outfit);
        return outfit;
    }
    bool outfit = false;
    ProjectFile record;
    if (ProjectFileIndex::instance()->find(sheetId + QLatin1String(".eq_sht"), &record)) {
        const ContentPackLocation location =
            ContentPackRegistry()->value(record.packId, ContentPackLocation());
        std::unique_ptr<google::protobuf::Message> loaded(
            LoadProtobufFile(record.path, ruravor::EquipmentSheet::descriptor(), location, false));
        if (const auto *sheet = dynamic_cast<const ruravor::EquipmentSheet *>(loaded.get())) {
            for (const ruravor::Equipment &equipment : sheet->equipment()) {
                if (isOutfitItem(QString::fromStdString(equipment.prefab_name()))) {
                    outfit = true;
                    break;
                }
            }
        }
    }
    runSheetOutfits.insert(key, outfit);
    if (key != sheetId)
        runSheetOutfits.insert(sheetId, outfit);
    return outfit;
}

void SceneAnalysisView::analyzeActors(bool deferSummary)
{
    if (!analysisEnabled)
        return;
    actorsStale = false;
    beginCategory(SceneActors);
    beginFileRun();
    ++actorRun;

    SceneDocument *scene = activeScene();
    const int count = scene ? scene->actors().actorCount() : 0;
    if (count > 0) {
        // The same texts for every actor.
        const QString spawning = tr("Actor Spawning");
        const QString spawningText = tr("Actor spawn at Map Start");
        const QString stitching = tr("Required Texture Stitching");
        QHash<qint64, QString> stitchingTexts;
        int ambient = 0;
        // Thousands of actors name the same few items, sheets and prefabs: each is looked up
        // once per run by its stored bytes, before any text is made of it.
        std::unordered_map<std::string, bool> outfitItems;
        std::unordered_map<std::string, bool> outfitSheets;
        std::unordered_set<std::string> standardPrefabs;
        auto itemIsOutfit = [&](const std::string &id) {
            auto found = outfitItems.find(id);
            if (found == outfitItems.end())
                found = outfitItems.emplace(id, isOutfitItem(QString::fromStdString(id))).first;
            return found->second;
        };
        auto sheetIsOutfit = [&](const std::string &id) {
            auto found = outfitSheets.find(id);
            if (found == outfitSheets.end())
                found = outfitSheets.emplace(id, sheetHasOutfit(QString::fromStdString(id))).first;
            return found->second;
        };
        for (int row = 0; row < count; ++row) {
            PropInstance *actor = scene->actors().getActorAt(row);
            if (!actor || !actor->isActor() || !actor->instanceData())
                continue;
            const ruravor::PropInstance &message = *actor->instanceData();
            // Read only: an actor without a character instance is rated with its defaults.
            const ruravor::CharacterInstance &character = message.character_instance();
            // The texts of the last run, while their bytes stay the same: the entries share
            // them instead of making and freeing thousands of texts at every run.
            ActorTexts &texts = actorTexts[actor->uniqueId()];
            texts.run = actorRun;
            const QString target =
                message.has_idref() ? texts.id.textOf(message.idref().id()) : QString();
            const QString label = character.has_char_name()
                ? texts.name.textOf(character.char_name())
                : actor->displayName();

            if (character.has_is_prop_character() && character.is_prop_character())
                ++ambient;
            if (character.enabled_at_start())
                addCostEntry(label, spawning, 0.00020903639f, 0.065915160f, SceneActors,
                             spawningText, target, sceneActorEntries);

            // Tested in the stored UTF-8: only the ASCII bytes decode to ASCII characters.
            const std::string &prefab = character.prefab_name();
            if (prefab.find("Core/") == std::string::npos) {
                standardPrefabs.insert(prefab);
                continue;
            }

            // A core-body actor's outfit texture is stitched at run time.
            bool outfit = false;
            for (const ruravor::Equipment &equipment : character.equipment()) {
                if (itemIsOutfit(equipment.prefab_name())) {
                    outfit = true;
                    break;
                }
            }
            for (int i = 0; !outfit && i < character.equipment_sheet_id_size(); ++i)
                outfit = sheetIsOutfit(character.equipment_sheet_id(i));

            qint64 width = outfit ? 1024 : 512;
            qint64 height = 512;
            const bool stitched = outfit || !character.cyberware_left_arm().empty()
                || !character.cyberware_right_arm().empty();
            if (character.has_portrait_code_override()) {
                const QString code = QString::fromStdString(character.portrait_code_override());
                if (code.contains(QLatin1Char('h')) || code.contains(QLatin1Char('b'))
                    || code.contains(QLatin1Char('t')))
                    width = height = 1024;
            }
            if (stitched) {
                const qint64 bytes = width * height * 4;
                auto text = stitchingTexts.constFind(bytes);
                if (text == stitchingTexts.cend())
                    text = stitchingTexts.insert(
                        bytes,
                        tr("Actor requires stitched outfit texture (%1), 1 pt per 5MB")
                            .arg(megabytes(bytes)));
                addCostEntry(label, stitching, 0.0f, logScaledPoints(double(bytes), 1e-07),
                             SceneActors, text.value(), target, sceneActorEntries);
            }
        }

        addCostEntry(QStringLiteral("Actor Count"), tr("Actor Count"), float(count) * 0.093537010f,
                     float(count) * 0.040408518f, SceneActors, tr("%1 Actors in Scene").arg(count),
                     QString(), sceneActorEntries);

        // Counted as texts: byte strings that are not valid UTF-8 may read as one text.
        QSet<QString> prefabNames;
        for (const std::string &prefab : standardPrefabs)
            prefabNames.insert(QString::fromStdString(prefab));
        const qint64 prefabs = prefabNames.size();
        const qint64 bytes = qint64(1048576.0 * double(prefabs));
        addCostEntry(QStringLiteral("Prefab Textures"), tr("Prefab Texture Usage"), 0.0f,
                     logScaledPoints(double(bytes), double(0.019637780f)), SceneActors,
                     tr("There are %1 standard actor prefabs in the scene, (%2), 1 pt per 5MB")
                         .arg(prefabs)
                         .arg(megabytes(bytes)),
                     QString(), sceneActorEntries);

        if (ambient != 0)
            addCostEntry(QStringLiteral("Ambient Actors"), tr("Ambient Actors"),
                         float(ambient) * 1e-07f, float(ambient) * 9.0357516e-06f, SceneActors,
                         tr("%1 Actors in Scene are Ambient").arg(ambient), QString(),
                         sceneActorEntries);
    }

    // The texts of actors gone are let go once they are as many as the actors left.
    if (actorTexts.size() > size_t(2 * count + 64)) {
        for (auto it = actorTexts.begin(); it != actorTexts.end();)
            it = it->second.run == actorRun ? std::next(it) : actorTexts.erase(it);
    }

    fillCategoryTree(sceneActorsItem, sceneActorEntries);
    if (!deferSummary)
        updateSummary();
}
