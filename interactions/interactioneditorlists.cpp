// The interaction editor's choice lists: items, dimensions, sounds, conversations, scenes, objects.
#include "charactersheetlookup.h"
#include "commandcontext.h"
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackfiles.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "editorwindow.h"
#include "interactioneditor.h"
#include "packcontext.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "stringconversion.h"
#include "ui_interactioneditor.h"

#include <algorithm>

#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPair>
#include <QSet>
#include <QStandardItem>
#include <QToolButton>

namespace {

using NamedObject = QPair<QString, QString>; // name, identifier

// Names shown for objects: a name that several objects share, or none at all, is told apart
// by the end of its object's identifier.
QList<NamedObject> distinctLabels(const QList<NamedObject> &objects)
{
    // Names are counted in a pass of their own, so the first of several equal names is marked as
    // well, not just the later ones.
    QHash<QString, int> uses;
    for (const NamedObject &object : objects)
        ++uses[object.first];
    QList<NamedObject> labelled;
    QSet<QString> taken;
    for (const NamedObject &object : objects) {
        QString label = object.first;
        // Two objects named "Door" whose ids end in a1b2c3 and d4e5f6 become "Door (a1b2c3)" and
        // "Door (d4e5f6)". An id shorter than six characters is used whole.
        if (label.isEmpty() || uses.value(label) > 1)
            label = QStringLiteral("%1 (%2)").arg(object.first, object.second.right(6));
        // If the short form is already in use, as when two ids share their last six characters,
        // the later object gets its full id. Callers use the labels as keys, so two equal ones
        // would hide an object.
        if (taken.contains(label))
            label = QStringLiteral("%1 (%2)").arg(object.first, object.second);
        taken.insert(label);
        // One label comes back for each object, in the order given.
        labelled.append({ label, object.second });
    }
    return labelled;
}

// An equipment sheet's name without its file suffixes at the end.
QString equipmentName(QString id)
{
    // At most one of the two endings is removed, and it has to go before ".eq_sht" can be at the
    // end: "deck.eq_sht.bytes" becomes "deck.eq_sht" and then "deck".
    for (const QLatin1String suffix : { QLatin1String(".txt"), QLatin1String(".bytes") }) {
        if (id.endsWith(suffix)) {
            id.chop(suffix.size());
            break;
        }
    }
    // 7 is the length of ".eq_sht". A name without that ending is returned as it is.
    if (id.endsWith(QLatin1String(".eq_sht")))
        id.chop(7);
    return id;
}

} // namespace

// Meant to run once for an editor: the combo box fillers append without clearing, so a second call
// would list their entries twice. The two menus are created just before the methods that fill
// them, which clear them without a null check.
void InteractionEditor::populateChoiceLists()
{
    itemMenu = new QMenu(this);
    populateItemMenu();
    populateDimensionList();
    populateDoorSoundList();
    conversationMenu = new QMenu(this);
    populateConversationMenu();
    populateSceneList();
    populateInteractableObjects();
    populateEquipmentList();
}

void InteractionEditor::populateItemMenu()
{
    // Cleared before the pack is checked, so without a pack the menu is empty rather than out of
    // date.
    itemMenu->clear();
    PackContext *window = m_pack;
    if (!window)
        return;
    const QMultiMap<QString, ruravor::ItemDef *> items = window->getItemsByCategory();
    // The multimap keeps equal keys next to each other. Each category is taken once from
    // uniqueKeys, and the inner loop walks from its first entry until the key changes.
    const QList<QString> categories = items.uniqueKeys();
    for (const QString &category : categories) {
        QMenu *menu = itemMenu->addMenu(category);
        for (auto it = items.constFind(category); it != items.cend() && it.key() == category;
             ++it) {
            if (!it.value())
                continue;
            // The id is copied into the handler, so the action doesn't depend on the item
            // definition staying alive.
            const QString id = FromStdString(it.value()->id());
            QAction *action = menu->addAction(id);
            connect(action, &QAction::triggered, this, [this, id] { on_itemNameSelected(id); });
        }
    }
}

void InteractionEditor::populateDimensionList()
{
    SceneDocument *scene = sceneDocument;
    if (!scene)
        return;
    QStringList names;
    for (const ruravor::DimensionInformation *dimension : scene->names().getFactionList())
        names << FromStdString(dimension->dimension_name());
    ui->dimensionComboBox->addItems(names);
}

void InteractionEditor::populateDoorSoundList()
{
    // The empty entry and "Silence" are offered even without a scene or a sound library. Library
    // sounds follow as bundle and sound: "creak" in bundle "doors" is listed as "doors/creak".
    QStringList sounds { QString(), QStringLiteral("Silence") };
    SceneDocument *scene = sceneDocument;
    if (scene && scene->editorLibraries()->soundLibrary()) {
        for (const ruravor::AudioBundle &bundle :
             scene->editorLibraries()->soundLibrary()->audio_bundles()) {
            const QString id = FromStdString(bundle.id());
            for (const std::string &sound : bundle.sounds())
                sounds << id + QLatin1Char('/') + FromStdString(sound);
        }
    }
    ui->doorSoundComboBox->addItems(sounds);
}

// A name "A-B-C" is listed under the sub-menu B of the sub-menu A; a name without "-" under
// "Generic Conversations". Sub-menus are told apart by their whole path.
void InteractionEditor::populateConversationMenu()
{
    // All three are emptied before the early return, so ids of an earlier pack can't linger in the
    // lookups when there is no pack now.
    conversationMenu->clear();
    conversationIdsByName.clear();
    conversationFilesByObjectId.clear();
    PackContext *window = m_pack;
    ContentPack *model = window ? window->getContentPack() : nullptr;
    if (!model)
        return;
    const QList<ContentPackItem *> items = model->getItems(ruravor::Conversation::descriptor());
    for (const ContentPackItem *item : items) {
        // The cast relies on getItems having been asked for the Conversation type alone.
        const auto *conversation = static_cast<const ruravor::Conversation *>(item->message);
        if (!conversation)
            continue;
        // Named by file, as validation and the game look conversations up.
        if (!conversation->idref().id().empty())
            conversationFilesByObjectId.insert(FromStdString(conversation->idref().id()), item->id);
        // A conversation without a display name stays out of the menu, but its object id is still
        // in the lookup that adoptConversationFileName uses.
        if (conversation->has_ui_name())
            conversationIdsByName.insert(FromStdString(conversation->ui_name()), item->id);
    }

    // Created at the first name that needs it, so no empty sub-menu appears.
    QMenu *generic = nullptr;
    QHash<QString, QMenu *> menus;
    for (auto it = conversationIdsByName.cbegin(); it != conversationIdsByName.cend(); ++it) {
        const QString name = it.key();
        const QString id = it.value();
        // Empty parts are kept, so the parts always join back to the full name, and just a name
        // without "-" gives a single part.
        const QStringList parts = name.split(QLatin1Char('-'), Qt::KeepEmptyParts);
        QMenu *target = nullptr;
        if (parts.size() == 1) {
            if (!generic)
                generic = conversationMenu->addMenu(tr("Generic Conversations"));
            target = generic;
        } else {
            target = conversationMenu;
            QString path;
            // Stops before the last part, which is no menu. For "A-B-C" the path is "A" and then
            // "A-B", and the action lands in B under its full name. Keying by path keeps the B of
            // "A-B-C" apart from the B of "D-B-E".
            for (int i = 0; i + 1 < parts.size(); ++i) {
                path = i == 0 ? parts.at(0) : path + QLatin1Char('-') + parts.at(i);
                QMenu *menu = menus.value(path);
                if (!menu) {
                    menu = target->addMenu(parts.at(i));
                    menus.insert(path, menu);
                }
                target = menu;
            }
        }
        // Adding an existing action to a menu doesn't pass on ownership, so its parent is given
        // here.
        auto *action = new QAction(name, conversationMenu);
        target->addAction(action);
        connect(action, &QAction::triggered, this, [this, id] { on_conversationItemSelected(id); });
    }
}

void InteractionEditor::populateSceneList()
{
    PackContext *window = m_pack;
    ContentPack *model = window ? window->getContentPack() : nullptr;
    if (!model)
        return;
    const QList<ContentPackItem *> items = model->getItems(ruravor::SceneDef::descriptor());
    for (const ContentPackItem *item : items)
        ui->sceneNameBox->addItem(item->name);
}

// Objects without an identifier cannot be referred to, so they are offered nowhere.
void InteractionEditor::populateInteractableObjects()
{
    SceneDocument *scene = sceneDocument;
    if (!scene)
        return;
    // Props come first, then the actors that carry an interaction and aren't listed yet. Player
    // spawners are left out. getPropByID searches this list, so it also limits which stored links
    // loadBehavior finds.
    interactableObjects = scene->actors().getInteractableProps();
    const int actors = scene->actors().actorCount();
    for (int row = 0; row < actors; ++row) {
        PropInstance *actor = scene->actors().getActorAt(row);
        if (!actor || actor->isPlayerSpawner() || interactableObjects.contains(actor))
            continue;
        if (actor->instanceData() && actor->instanceData()->has_interactionroot())
            interactableObjects.append(actor);
    }

    QList<NamedObject> linkable;
    QList<NamedObject> lans;
    for (PropInstance *object : std::as_const(interactableObjects)) {
        if (!object || !object->instanceData() || !object->instanceData()->has_interactionroot())
            continue;
        const QString id = FromStdString(object->instanceData()->idref().id());
        if (id.isEmpty())
            continue;
        // An object with a matrix spawn point is offered as a LAN and the rest as objects to link,
        // so none appears in both lists.
        if (object->instanceData()->interactionroot().has_matrixspawnpoint())
            lans.append({ object->displayName(), id });
        else
            linkable.append({ getInteractableName(object), id });
    }
    // Keyed by the shown label, which is why the labels must be distinct. The LAN box carries the
    // id as item data instead and needs no such map.
    objectIdsByName.clear();
    for (const NamedObject &object : distinctLabels(linkable))
        objectIdsByName.insert(object.first, object.second);
    for (const NamedObject &object : distinctLabels(lans))
        ui->LANIdentifierBox->addItem(object.first, object.second);
}

void InteractionEditor::populateEquipmentList()
{
    const QMap<QString, ProjectFile> files = GetContentPackFiles(
        QStringLiteral("/data/chars/matrix"), QStringLiteral("*.eq_sht.*"), false);
    // The table is copied once, and each file is then read with the entry of the pack it belongs
    // to.
    const ContentPackRegistryTable registry = *ContentPackRegistry();
    for (const ProjectFile &file : files) {
        // The loaded sheet is owned here and freed after each round. A file that yields no message
        // is skipped.
        const std::unique_ptr<google::protobuf::Message> loaded(LoadProtobufFile(
            file.path, ruravor::EquipmentSheet::descriptor(), registry.value(file.packId)));
        const auto *sheet = static_cast<const ruravor::EquipmentSheet *>(loaded.get());
        if (!sheet)
            continue;
        ui->LANEquipBox->addItem(equipmentName(FromStdString(sheet->unique_id())));
    }
}

// A prop goes by its display name. An actor goes by the name on its instance or, if that is empty,
// by the one on its character sheet. The result may be empty, and distinctLabels then falls back
// on the id.
QString InteractionEditor::getInteractableName(PropInstance *object)
{
    if (!object)
        return QString();
    // Empty results are cached too, so an actor without a name doesn't have its sheet loaded again
    // at each call.
    const auto cached = interactableNames.constFind(object);
    if (cached != interactableNames.cend())
        return cached.value();
    QString name;
    if (!object->isActor()) {
        name = object->displayName();
    } else if (object->instanceData()) {
        const ruravor::CharacterInstance &character = object->instanceData()->character_instance();
        name = FromStdString(character.char_name());
        if (name.isEmpty() && character.has_character_sheet_id()) {
            const std::unique_ptr<ruravor::Character> sheet(
                loadCharacterSheetByName(FromStdString(character.character_sheet_id())));
            if (sheet && sheet->has_char_name())
                name = FromStdString(sheet->char_name());
        }
    }
    interactableNames.insert(object, name);
    return name;
}

// Reads the unique id of each listed object, so it must be called while those objects still exist.
void InteractionEditor::forgetObjects(const QList<int> &uniqueIds)
{
    interactableObjects.removeIf([&uniqueIds](const PropInstance *object) {
        return !object || uniqueIds.contains(object->uniqueId());
    });
    if (prop && uniqueIds.contains(prop->uniqueId()))
        prop = nullptr;
}

// Drops the pointers without reading through them, so unlike forgetObjects it doesn't need the
// objects to be alive.
void InteractionEditor::forgetAllObjects()
{
    interactableObjects.clear();
    prop = nullptr;
}

// Returns the first object with that id, or null for an empty or unknown one. The editor keeps
// ownership of nothing here; the pointer is good until the object is forgotten.
PropInstance *InteractionEditor::getPropByID(const std::string &id) const
{
    if (id.empty())
        return nullptr;
    for (PropInstance *object : interactableObjects) {
        if (object && object->instanceData() && object->instanceData()->idref().id() == id)
            return object;
    }
    return nullptr;
}

void InteractionEditor::on_itemNameButton_clicked()
{
    // The menu opens at the button's lower left corner. Its choice arrives through the handlers
    // connected when the menu was filled, not through the return value of exec.
    QToolButton *button = ui->itemNameButton;
    itemMenu->exec(button->mapToGlobal(QPoint(0, button->height())));
}

void InteractionEditor::on_conversationSelectButton_clicked()
{
    QToolButton *button = ui->conversationSelectButton;
    conversationMenu->exec(button->mapToGlobal(QPoint(0, button->height())));
}

// Changes the form and the button only; the document learns of it at the next commitForm.
void InteractionEditor::on_itemNameSelected(const QString &newItem)
{
    form.itemName = newItem;
    ui->itemNameButton->setText(newItem);
}

void InteractionEditor::on_conversationItemSelected(const QString &newItem)
{
    form.conversationId = newItem;
    ui->conversationSelectButton->setText(QString());
    showConversationName();
}

// Replaces a conversation stored by object id with its file name and tells the user so. It needs
// the lookup filled by populateConversationMenu and does nothing for other types or an empty id.
void InteractionEditor::adoptConversationFileName()
{
    if (m_interactionType != 10 || form.conversationId.isEmpty())
        return;
    // Empty when the stored value isn't a known object id, which leaves the form as it is. If
    // "5f3a" belongs to the file "intro", the form takes "intro", unless a listed file is itself
    // called "5F3A", as case is ignored.
    const QString byFile = conversationFilesByObjectId.value(form.conversationId);
    // A file of that name wins: the game looks the name up among the files.
    if (byFile.isEmpty()
        || std::any_of(conversationFilesByObjectId.cbegin(), conversationFilesByObjectId.cend(),
                       [this](const QString &file) {
                           return file.compare(form.conversationId, Qt::CaseInsensitive) == 0;
                       }))
        return;
    // The old value has to be saved before the next line overwrites it.
    conversationStoredAs = form.conversationId;
    form.conversationId = byFile;
    // The tab is the label's parent and frees it.
    auto *note = new QLabel(tr("This interaction named the conversation by its object id; Apply "
                               "stores its file name \"%1\".")
                                .arg(byFile),
                            ui->conversationTab);
    note->setObjectName(QStringLiteral("conversationFormNote"));
    note->setWordWrap(true);
    ui->gridLayout_6->addWidget(note, 2, 0, 1, 2);
}
