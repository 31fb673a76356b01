#pragma once

#include <memory>

#include <QList>
#include <QMap>
#include <QString>

namespace ruravor {
class AnimationModifierList;
class CharacterPrefabLibrary;
class Manifest;
class PropDef;
class SoundLibrary;
class TsFunction;
class TsLibrary;
class TsType;
} // namespace ruravor

// The editor libraries of the packs in play as a scene's editors use them: the trigger
// library's functions by name and in the trigger editor's categories, the script types, the
// prefab, sound, music and animation libraries and manifests, and the two definitions actors
// are placed with. Nothing is loaded until load(); a reload replaces everything, so a pointer
// taken from here lasts until the next load.
class SceneEditorLibraries
{
public:
    SceneEditorLibraries();
    ~SceneEditorLibraries();
    SceneEditorLibraries(const SceneEditorLibraries &) = delete;
    SceneEditorLibraries &operator=(const SceneEditorLibraries &) = delete;

    // Reads every library of the packs in play, as the project index lists their files.
    void load();

    // The merged trigger library as read; null before the first load.
    ruravor::TsLibrary *triggerLibrary() const { return m_triggerLibrary.get(); }
    // The functions the editor offers (those hidden from it left out), by exact name.
    const QMap<QString, ruravor::TsFunction *> &libraryFunctions() const { return m_functions; }
    // The library's function of that exact name; null when it has none.
    const ruravor::TsFunction *function(const QString &name) const;
    // The library takes fn, by its name (replacing a function of that name) and in the
    // categories its group gives it.
    void insertFunction(std::unique_ptr<ruravor::TsFunction> fn);
    // The function of that name leaves the library and every category; nothing without one.
    void removeFunction(const QString &name);

    // The categories of the trigger editor's menus, each in library order.
    const QList<ruravor::TsFunction *> &eventFunctions() const { return m_eventFunctions; }
    const QList<ruravor::TsFunction *> &conditionFunctions() const { return m_conditionFunctions; }
    const QList<ruravor::TsFunction *> &actionFunctions() const { return m_actionFunctions; }
    const QList<ruravor::TsFunction *> &valueFunctions() const { return m_valueFunctions; }
    const QList<ruravor::TsFunction *> &valueGetterFunctions() const
    {
        return m_valueGetterFunctions;
    }
    const QList<ruravor::TsFunction *> &otherFunctions() const { return m_otherFunctions; }
    // The six above in that order: events, conditions, actions, values, value getters, others.
    QList<QList<ruravor::TsFunction *>> functionLists() const;

    // The script types by name: the library's (those hidden from the editor left out), the
    // ones made from the game's enumerations and any a scene sets (its teams).
    const QMap<QString, ruravor::TsType> &scriptTypes() const { return m_scriptTypes; }
    void setScriptType(const QString &name, const ruravor::TsType &type);

    // Null before the first load.
    ruravor::CharacterPrefabLibrary *prefabLibrary() const { return m_prefabLibrary.get(); }
    ruravor::SoundLibrary *soundLibrary() const { return m_soundLibrary.get(); }
    ruravor::SoundLibrary *musicLibrary() const { return m_musicLibrary.get(); }
    ruravor::AnimationModifierList *animationLibrary() const { return m_animationLibrary.get(); }
    ruravor::Manifest *animsManifest() const { return m_animsManifest.get(); }
    ruravor::Manifest *animTypesManifest() const { return m_animTypesManifest.get(); }

    // The definitions a scene's actors are placed with: the player icon, and the player
    // spawner for an actor with a spawn number. Null when no pack in play holds them.
    ruravor::PropDef *playerIcon() const { return m_playerIcon.get(); }
    ruravor::PropDef *playerSpawner() const { return m_playerSpawner.get(); }
    void setPlayerIcon(std::unique_ptr<ruravor::PropDef> definition);
    void setPlayerSpawner(std::unique_ptr<ruravor::PropDef> definition);

private:
    void clearFunctions();
    void buildEnumScriptTypes();

    std::unique_ptr<ruravor::TsLibrary> m_triggerLibrary;
    std::unique_ptr<ruravor::CharacterPrefabLibrary> m_prefabLibrary;
    std::unique_ptr<ruravor::SoundLibrary> m_soundLibrary;
    std::unique_ptr<ruravor::SoundLibrary> m_musicLibrary;
    std::unique_ptr<ruravor::AnimationModifierList> m_animationLibrary;
    std::unique_ptr<ruravor::Manifest> m_animsManifest;
    std::unique_ptr<ruravor::Manifest> m_animTypesManifest;
    std::unique_ptr<ruravor::PropDef> m_playerIcon;
    std::unique_ptr<ruravor::PropDef> m_playerSpawner;

    // Owned: every function of the map and of the categories (a function replaced in the map
    // by a later one of its name lives on in the categories).
    QMap<QString, ruravor::TsFunction *> m_functions;
    QList<ruravor::TsFunction *> m_eventFunctions;
    QList<ruravor::TsFunction *> m_conditionFunctions;
    QList<ruravor::TsFunction *> m_actionFunctions;
    QList<ruravor::TsFunction *> m_valueFunctions;
    QList<ruravor::TsFunction *> m_valueGetterFunctions;
    QList<ruravor::TsFunction *> m_otherFunctions;
    QMap<QString, ruravor::TsType> m_scriptTypes;
};
