#include "scratchpad.h"

#include "contentfile.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "documentcontroller.h"
#include "documentregistry.h"
#include "documentreopen.h"
#include "documentsave.h"
#include "documentview.h"
#include "editorwindow.h"
#include "packcontext.h"
#include "propinstance.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scratchpaddocument.h"
#include "stringconversion.h"
#include "stringinputdialog.h"
#include "triggerdata.h"
#include "ui_scratchpad.h"
#include "undoactions.h"
#include "windowhelpers.h"

#include <algorithm>
#include <google/protobuf/stubs/common.h>
#include <google/protobuf/util/message_differencer.h>
#include <memory>

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QUndoStack>

namespace {

const QString LoadMainCharacter = QStringLiteral("Load Main Character");
const QString HireMainCharacter = QStringLiteral("Hire Main Character");
const QString ActiveScratchpadEntry = QStringLiteral("Active Scratchpad");
const QString ScratchpadSuffix = ScratchpadDocument::fileSuffix();

// Byte by byte, ASCII letters lower-cased, bytes as signed values; a prefix comes first.
bool caseInsensitiveLess(const std::string &a, const std::string &b)
{
    const auto lower = [](char c) -> signed char {
        return static_cast<signed char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    };
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const signed char x = lower(a[i]);
        const signed char y = lower(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

const std::string &sceneVariableName(const ruravor::TsVariant &variable)
{
    return variable.variableref_value().name();
}

// The conversation an actor or a prop opens; empty when it opens none.
QString conversationOf(const PropInstance *prop)
{
    if (!prop || !prop->instanceData() || !prop->instanceData()->has_interactionroot())
        return QString();
    const ruravor::InteractionBehaviorRoot &root = prop->instanceData()->interactionroot();
    if (!root.has_conversationpoint())
        return QString();
    return FromStdString(root.conversationpoint().conversationid());
}

// Keeps the entries whose name is in use, in their order.
template<typename Entry, typename NameOf>
void prune(google::protobuf::RepeatedPtrField<Entry> *entries,
           const std::unordered_set<std::string> &inUse, NameOf nameOf)
{
    int kept = 0;
    for (int i = 0; i < entries->size(); ++i) {
        if (!inUse.count(nameOf(entries->Get(i))))
            continue;
        if (i != kept)
            entries->SwapElements(i, kept);
        ++kept;
    }
    while (entries->size() > kept)
        entries->RemoveLast();
}

// Stable, so names equal but for case keep their order and runs are repeatable.
template<typename Entry, typename NameOf>
void sortByName(google::protobuf::RepeatedPtrField<Entry> *entries, NameOf nameOf)
{
    std::stable_sort(entries->pointer_begin(), entries->pointer_end(),
                     [&nameOf](const Entry *a, const Entry *b) {
                         return caseInsensitiveLess(nameOf(*a), nameOf(*b));
                     });
}

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1String(".."));
}

// Its values come back beside the window, whose scene Go tests.
const DocumentViewKind scratchpadKind(&Scratchpad::registerDocumentKind);

} // namespace

Scratchpad::Scratchpad(SceneDocument *scene, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Scratchpad)
    , m_scene(scene)
{
    openPads.append(this);
    ui->setupUi(this);
    ui->propertyBrowser->setFilterFrameVisible(false);
    staticsInitialized = true;
    ScratchpadDocument *pad = document();
    if (PackContext *window = PackContext::instance())
        pad->setPack(window->getActiveProjectId(), window->getActiveProjectPath());
    // "Scene Scratchpad - <name>[*]", and the bar above the values when another program
    // changes their file. Its own close asks nothing: the values outlive it.
    DocumentView::Options options;
    options.editor = windowTitle();
    options.save = [] { return saveValues(); };
    m_view = new DocumentView(this, pad, options);
    ui->validationCheckBox->setChecked(validationEnabled);
    matchScene();
    followSceneModel();
    ui->propertyBrowser->showScratchpad(pad);
    connect(pad, &Document::changed, this, &Scratchpad::showValues);

    // Undo and Redo beside Reset.
    auto *grid = qobject_cast<QGridLayout *>(layout());
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(grid->indexOf(ui->resetButton), &row, &column, &rows, &columns);
    auto *buttons = new QWidget(this);
    auto *line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    grid->removeWidget(ui->resetButton);
    line->addWidget(ui->resetButton);
    grid->addWidget(buttons, row, column, rows, columns);
    AddUndoButtons(line, ui->resetButton, MakeUndoActions(this, pad->undoStack()));
    LeaveFieldUndoToHistory(this);
}

Scratchpad::~Scratchpad()
{
    openPads.removeOne(this);
    qDeleteAll(characterOverrides);
    delete ui;
}

ScratchpadDocument *Scratchpad::document()
{
    // Not owned by a window: the values outlive the dialog, and their copy a window's store.
    if (!values_)
        values_ = new ScratchpadDocument;
    return values_;
}

const ruravor::ScratchpadDef *Scratchpad::activeScratchpad()
{
    return &document()->content();
}

void Scratchpad::resetStatics()
{
    delete values_;
    values_ = nullptr;
    validationEnabled = false;
    scratchpadFolder.clear();
    staticsInitialized = false;
    previousNuyen = 0;
    lastCharacterChoice = LoadMainCharacter;
}

void Scratchpad::apply(const QString &text,
                       const std::function<void(ruravor::ScratchpadDef &)> &change, int mergeId)
{
    if (working) {
        change(*working);
        return;
    }
    ScratchpadDocument *pad = document();
    ruravor::ScratchpadDef next = pad->content();
    working = &next;
    change(next);
    working = nullptr;
    applying = true;
    pad->edit(
        text, [&next](ruravor::ScratchpadDef &held) { held = next; }, mergeId);
    applying = false;
}

void Scratchpad::showValues()
{
    if (applying || working)
        return;
    // Only shown: the document keeps its values as they are.
    ruravor::ScratchpadDef shown = document()->content();
    showLoadedSettings(shown);
}

ruravor::ScratchpadDef *Scratchpad::loadScratchpadFile(const QString &path,
                                                       ContentPackLocation location)
{
    location.binary = false;
    return static_cast<ruravor::ScratchpadDef *>(
        LoadProtobufFile(path, ruravor::ScratchpadDef::descriptor(), location, true));
}

ContentPackLocation Scratchpad::activeLocation()
{
    ContentPackLocation location =
        ContentPackRegistry()->value(PackContext::instance()->getActiveProjectId());
    location.binary = false;
    return location;
}

QString Scratchpad::folderPath()
{
    const QString root = PackContext::instance()->getActiveProjectPath();
    // Without a pack the folder would land at the file-system root.
    return root.isEmpty() ? QString() : root + QLatin1String("/data/scratchpad");
}

// ---- Slots of the form ----

void Scratchpad::on_goButton_clicked()
{
    done(1);
}

void Scratchpad::on_resetButton_clicked()
{
    apply(tr("Reset Scratchpad"), [this](ruravor::ScratchpadDef &values) {
        ui->scratchpadComboBox->setCurrentIndex(0);
        values.clear_story_variables();
        values.clear_scene_variables();
        previousNuyen = values.nuyen();
        values.set_nuyen(0);
        {
            const QSignalBlocker blocker(ui->characterOverrideComboBox);
            ui->characterOverrideComboBox->setCurrentIndex(0);
        }
        applyCharacterChoice(LoadMainCharacter);
        refreshVariables();
    });
}

void Scratchpad::on_nuyenBox_valueChanged(int newValue)
{
    const auto change = [newValue](ruravor::ScratchpadDef &values) {
        previousNuyen = values.nuyen();
        values.set_nuyen(newValue);
    };
    // Within another change (a main character's money) the box is that change's.
    if (working) {
        apply(tr("Change Money"), change);
        return;
    }
    QUndoStack *history = document()->undoStack();
    apply(tr("Change Money"), change, moneyTyping.mergeId(ui->nuyenBox, history));
    moneyTyping.taken(history);
}

void Scratchpad::on_validationCheckBox_toggled(bool checked)
{
    validationEnabled = checked;
}

void Scratchpad::on_characterOverrideComboBox_currentIndexChanged(int index)
{
    const QString choice = ui->characterOverrideComboBox->itemText(index);
    apply(tr("Change Main Character"),
          [this, &choice](ruravor::ScratchpadDef &) { applyCharacterChoice(choice); });
}

// ---- Reconciling with the scene ----

void Scratchpad::matchScene()
{
    // What the opening itself brings in line with the scene is no edit of the user's.
    ScratchpadDocument *pad = document();
    ruravor::ScratchpadDef matched = pad->content();
    working = &matched;
    refreshScratchpadList();
    refreshVariables();
    fillCharacterOverrides();
    working = nullptr;
    applying = true;
    pad->match([&matched](ruravor::ScratchpadDef &held) { held = matched; });
    applying = false;
}

void Scratchpad::setScene(SceneDocument *scene)
{
    if (scene == m_scene)
        return;
    if (m_scene)
        disconnect(m_scene->sceneModel(), nullptr, this, nullptr);
    m_scene = scene;
    followSceneModel();
    rematch();
}

void Scratchpad::rematch()
{
    matchScene();
    ui->propertyBrowser->showScratchpad(document());
    showValues();
}

void Scratchpad::followSceneModel()
{
    // The scene read whole (handed over while it opens, a recovery): the values follow what it
    // holds at the end.
    if (m_scene)
        connect(m_scene->sceneModel(), &SceneModel::reloaded, this, &Scratchpad::rematch,
                Qt::QueuedConnection);
}

SceneDocument *Scratchpad::scene() const
{
    return m_scene;
}

void Scratchpad::followScene(SceneDocument *scene)
{
    for (Scratchpad *pad : std::as_const(openPads))
        pad->setScene(scene);
}

void Scratchpad::refreshVariables()
{
    PackContext *window = PackContext::instance();
    SceneDocument *scene = m_scene;
    ruravor::ScratchpadDef *scratchpad = working;

    visitedConversations.clear();
    sceneVariableNames.clear();
    storyVariableNames.clear();
    sceneEntryNames.clear();
    storyEntryNames.clear();
    sceneVariablesByName.clear();
    storyVariablesByName.clear();
    for (const ruravor::TsVariant &entry : scratchpad->scene_variables())
        sceneEntryNames.insert(sceneVariableName(entry));
    for (const ruravor::TsParam &entry : scratchpad->story_variables())
        storyEntryNames.insert(entry.name());
    const ruravor::StoryDef *story = window->getActiveStory();
    hasStory = story != nullptr;
    if (story) {
        for (const ruravor::TsParam &variable : story->variables()) {
            if (!variable.name().empty())
                storyVariablesByName.emplace(variable.name(), &variable);
        }
    }

    // The money is the document's.
    const int nuyen = scratchpad->nuyen();
    ui->nuyenBox->setValue(nuyen);
    previousNuyen = nuyen;
    scratchpad->set_nuyen(nuyen);
    // Without a scene the values keep what they hold.
    if (!scene)
        return;
    scratchpad->set_scene_name(ToStdString(scene->sceneName()));

    for (const ruravor::TsVariant *variable : scene->names().variables()) {
        if (!sceneVariableName(*variable).empty())
            sceneVariablesByName.emplace(sceneVariableName(*variable), variable);
        if (!hasSceneVariable(*variable))
            appendSceneVariable(*variable);
    }

    // Events never read variables at the start of a run: only the other three categories.
    for (const TriggerData *data : scene->sceneModel()->triggers()) {
        const ruravor::TsTriggerDef &stored = data->stored();
        for (const ruravor::TsBlock *block :
             { &stored.conditions(), &stored.actions(), &stored.elseactions() }) {
            for (const ruravor::TsCall &call : block->ops()) {
                const std::unique_ptr<ruravor::TsFunction> function(
                    scene->scripts().boundOrStandIn(call));
                collectFromFunction(function.get());
            }
        }
    }

    QStringList conversationIds;
    for (int row = 0; row < scene->actors().actorCount(); ++row) {
        const QString id = conversationOf(scene->actors().getActorAt(row));
        if (!id.isEmpty())
            conversationIds.append(id);
    }
    for (const PropInstance *prop : scene->actors().getInteractableProps()) {
        const QString id = conversationOf(prop);
        if (!id.isEmpty())
            conversationIds.append(id);
    }
    for (const QString &id : std::as_const(conversationIds))
        visitConversation(id);

    pruneAndSort();
}

void Scratchpad::pruneAndSort()
{
    const auto storyName = [](const ruravor::TsParam &entry) -> const std::string & {
        return entry.name();
    };
    prune(working->mutable_scene_variables(), sceneVariableNames, sceneVariableName);
    prune(working->mutable_story_variables(), storyVariableNames, storyName);
    sortByName(working->mutable_scene_variables(), sceneVariableName);
    sortByName(working->mutable_story_variables(), storyName);
}

void Scratchpad::collectFromFunction(const ruravor::TsFunction *function)
{
    if (!function)
        return;
    const std::string &name = function->name();
    const bool getVariable = name.find("Get Variable") != std::string::npos;
    const bool getStoryVariable = name.find("Get Story Variable") != std::string::npos;

    if (getVariable && function->params_size() > 0) {
        const auto found =
            sceneVariablesByName.find(function->params(0).defaultvalue().string_value());
        if (found != sceneVariablesByName.end() && !hasSceneVariable(*found->second))
            appendSceneVariable(*found->second);
    }
    if (getStoryVariable && function->params_size() > 1) {
        if (!hasStory) {
            qDebug("StoryDef is null!");
        } else {
            // Story variables of one name all answer alike: the first one stands for them.
            const auto found =
                storyVariablesByName.find(function->params(1).defaultvalue().string_value());
            if (found != storyVariablesByName.end() && !hasStoryVariable(*found->second))
                appendStoryVariable(*found->second);
        }
    }
    if (!getVariable && !getStoryVariable && name == "Get Map Item (Conversation)"
        && function->params_size() > 0)
        visitConversation(FromStdString(function->params(0).defaultvalue().string_value()));

    const SceneDocument *scene = m_scene;
    if (!scene)
        return;
    for (const ruravor::TsParam &param : function->params()) {
        if (!param.defaultvalue().has_call_value())
            continue;
        const std::unique_ptr<ruravor::TsFunction> nested(
            scene->scripts().makeLibraryFunction(&param.defaultvalue().call_value()));
        collectFromFunction(nested.get());
    }
}

void Scratchpad::collectFromConversation(const ruravor::Conversation *conversation)
{
    if (!conversation)
        return;
    const SceneDocument *scene = m_scene;
    if (!scene)
        return;
    const auto scanBlock = [this, scene](const ruravor::TsBlock &block) {
        for (const ruravor::TsCall &call : block.ops()) {
            const std::unique_ptr<ruravor::TsFunction> bound(
                scene->scripts().makeLibraryFunction(&call));
            collectFromFunction(bound.get());
        }
    };
    std::vector<const ruravor::ConversationLink *> links;
    for (const ruravor::ConversationLink &link : conversation->roots())
        links.push_back(&link);
    for (const ruravor::ConversationNode &node : conversation->nodes()) {
        scanBlock(node.actions());
        for (const ruravor::ConversationLink &link : node.branches())
            links.push_back(&link);
    }
    for (const ruravor::ConversationLink *link : links) {
        scanBlock(link->conditions());
        scanBlock(link->actions());
    }
}

void Scratchpad::visitConversation(const QString &id)
{
    ContentPack *pack = PackContext::instance()->getContentPack();
    if (!pack || id.isEmpty())
        return;
    ContentPackItem *item =
        pack->itemFromIndex(pack->getItem(id, ruravor::Conversation::descriptor()));
    // Keyed by the item, so two spellings of one identifier still scan it once, and
    // conversations that lead to each other end.
    if (!item || visitedConversations.contains(item))
        return;
    visitedConversations.insert(item);
    if (!item->ensureLoaded() || !item->message
        || item->message->GetDescriptor() != ruravor::Conversation::descriptor())
        return;
    collectFromConversation(static_cast<const ruravor::Conversation *>(item->message));
}

bool Scratchpad::hasSceneVariable(const ruravor::TsVariant &variable)
{
    if (!variable.has_variableref_value() || !variable.variableref_value().has_name()
        || sceneVariableName(variable).empty()) {
        QMessageBox::warning(
            nullptr, tr("Scene Variable Error"),
            tr("The scene variable you are trying to use does not have a unique name!"));
        return false;
    }
    const std::string &name = sceneVariableName(variable);
    sceneVariableNames.insert(name);
    return sceneEntryNames.count(name) > 0;
}

bool Scratchpad::hasStoryVariable(const ruravor::TsParam &variable)
{
    if (!variable.has_name() || variable.name().empty()) {
        QMessageBox::warning(
            nullptr, tr("Story Variable Error"),
            tr("The story variable you are trying to use does not have a unique name!"));
        return false;
    }
    storyVariableNames.insert(variable.name());
    return storyEntryNames.count(variable.name()) > 0;
}

// A nameless variable would be pruned again at once: it is not added.
void Scratchpad::appendSceneVariable(const ruravor::TsVariant &variable)
{
    const std::string &name = sceneVariableName(variable);
    if (name.empty())
        return;
    ruravor::TsVariant *copy = working->add_scene_variables();
    *copy = variable;
    // The game reads the scratchpad whole; a reference without its scope would not parse.
    if (!copy->variableref_value().has_scope())
        copy->mutable_variableref_value()->set_scope(ruravor::TsVariableScope_Scene);
    sceneEntryNames.insert(name);
}

void Scratchpad::appendStoryVariable(const ruravor::TsParam &variable)
{
    if (variable.name().empty())
        return;
    ruravor::TsParam *copy = working->add_story_variables();
    *copy = variable;
    if (!copy->has_typename_())
        copy->set_typename_(std::string());
    storyEntryNames.insert(variable.name());
}

// ---- Main character ----

void Scratchpad::fillCharacterOverrides()
{
    QComboBox *list = ui->characterOverrideComboBox;
    const QString choice = lastCharacterChoice;
    QStringList entries { LoadMainCharacter, HireMainCharacter };
    qDeleteAll(characterOverrides);
    characterOverrides.clear();
    if (ContentPack *pack = PackContext::instance()->getContentPack()) {
        for (ContentPackItem *item : pack->getItems(ruravor::CharacterInstance::descriptor())) {
            // An instance that does not load has nothing to copy: it is not offered.
            if (!item || !item->ensureLoaded() || !item->message
                || item->message->GetDescriptor() != ruravor::CharacterInstance::descriptor())
                continue;
            ruravor::CharacterInstance *&copy = characterOverrides[item->id];
            if (!copy)
                copy = new ruravor::CharacterInstance;
            copy->CopyFrom(*item->message);
            entries.append(item->id);
        }
    }
    // A character a loaded file brought, which no pack holds, stays the choice: it is what Go
    // sends until the user picks another.
    if (!entries.contains(choice) && working->has_main_character_override()) {
        const ruravor::CharacterInstance &loaded = working->main_character_override();
        if (choice == fromFileEntry(loaded)) {
            ruravor::CharacterInstance *&copy = characterOverrides[choice];
            if (!copy)
                copy = new ruravor::CharacterInstance;
            copy->CopyFrom(loaded);
            entries.append(choice);
        }
    }
    {
        const QSignalBlocker blocker(list);
        list->clear();
        list->addItems(entries);
        // A remembered character no longer listed gives way to the default choice.
        list->setCurrentIndex(std::max(0, int(entries.indexOf(choice))));
    }
    applyCharacterChoice(list->currentText());
}

QString Scratchpad::fromFileEntry(const ruravor::CharacterInstance &loaded)
{
    QString name = FromStdString(loaded.char_name());
    if (name.isEmpty())
        name = FromStdString(loaded.character_sheet_id());
    return tr("%1 (from file)").arg(name);
}

void Scratchpad::applyCharacterChoice(const QString &choice)
{
    ruravor::ScratchpadDef *scratchpad = working;
    scratchpad->clear_main_character_override();
    scratchpad->set_dont_show_character_load(false);
    lastCharacterChoice = choice;
    if (choice == LoadMainCharacter) {
        ui->nuyenBox->setValue(previousNuyen);
        return;
    }
    // A hired or chosen runner needs money to start with.
    if (scratchpad->nuyen() == 0)
        ui->nuyenBox->setValue(10000);
    if (choice == HireMainCharacter) {
        scratchpad->set_dont_show_character_load(true);
        return;
    }
    if (const ruravor::CharacterInstance *instance = characterOverrides.value(choice, nullptr))
        scratchpad->mutable_main_character_override()->CopyFrom(*instance);
}

// ---- Scratchpad files ----

void Scratchpad::refreshScratchpadList()
{
    QComboBox *list = ui->scratchpadComboBox;
    list->clear();
    list->addItem(ActiveScratchpadEntry);
    list->setCurrentIndex(0);

    const ContentPackLocation location = activeLocation();
    const QString folder = folderPath();
    if (location.readOnly || location.zipped || folder.isEmpty())
        return;
    if (!m_scene)
        return;
    const QString sceneName = m_scene->sceneName();
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString fileName = it.fileInfo().fileName();
        if (!fileName.endsWith(ScratchpadSuffix, Qt::CaseSensitive))
            continue;
        try {
            const std::unique_ptr<ruravor::ScratchpadDef> file(loadScratchpadFile(path, location));
            if (!file || !sceneName.contains(FromStdString(file->scene_name())))
                continue;
        } catch (const google::protobuf::FatalException &exception) {
            ShowProtobufError(exception, path);
            continue;
        }
        QString display = fileName;
        for (const char *part : { ".scratch", ".txt", ".bytes" })
            display.remove(QLatin1String(part));
        // The entry keeps its file: names can repeat across sub-folders.
        list->addItem(display, path);
    }
}

void Scratchpad::on_scratchpadComboBox_activated(int index)
{
    const QString path = ui->scratchpadComboBox->itemData(index, Qt::UserRole).toString();
    if (path.isEmpty())
        return;
    try {
        const std::unique_ptr<ruravor::ScratchpadDef> file(
            loadScratchpadFile(path, activeLocation()));
        if (file) {
            showLoadedSettings(*file);
            // The file's values, as a step that Undo takes back.
            applying = true;
            document()->loadFile(*file, path);
            applying = false;
        }
    } catch (const google::protobuf::FatalException &exception) {
        applying = false;
        ShowProtobufError(exception, path);
    }
}

// After a load the boxes show what the file brought, which is what Go sends, and the next
// opening keeps it. Nothing is re-applied: the file's settings stay as they were read.
void Scratchpad::showLoadedSettings(ruravor::ScratchpadDef &values)
{
    ruravor::ScratchpadDef *scratchpad = &values;
    previousNuyen = ui->nuyenBox->value();
    {
        const QSignalBlocker blocker(ui->nuyenBox);
        ui->nuyenBox->setValue(scratchpad->nuyen());
    }
    // Money the box cannot show would be sent unseen.
    scratchpad->set_nuyen(ui->nuyenBox->value());

    QComboBox *list = ui->characterOverrideComboBox;
    const QSignalBlocker blocker(list);
    QString choice = LoadMainCharacter;
    if (scratchpad->has_main_character_override()) {
        const ruravor::CharacterInstance &loaded = scratchpad->main_character_override();
        choice.clear();
        for (int i = 0; i < list->count() && choice.isEmpty(); ++i) {
            const ruravor::CharacterInstance *listed = characterOverrides.value(list->itemText(i));
            if (listed && google::protobuf::util::MessageDifferencer::Equals(*listed, loaded))
                choice = list->itemText(i);
        }
        // A character the packs do not hold as saved: listed under its own name.
        if (choice.isEmpty()) {
            choice = fromFileEntry(loaded);
            if (list->findText(choice) < 0)
                list->addItem(choice);
            ruravor::CharacterInstance *&copy = characterOverrides[choice];
            if (!copy)
                copy = new ruravor::CharacterInstance;
            copy->CopyFrom(loaded);
        }
    } else if (scratchpad->dont_show_character_load()) {
        choice = HireMainCharacter;
    }
    list->setCurrentIndex(list->findText(choice));
    lastCharacterChoice = choice;
}

void Scratchpad::on_saveButton_clicked()
{
    saveValues(this);
}

bool Scratchpad::saveValues(Scratchpad *shown)
{
    PackContext *window = PackContext::instance();
    DocumentController *controller = DocumentController::instance();
    const QString folder = folderPath();
    // Refused before a name is asked for.
    if (!controller->mayWriteInto(folder.isEmpty() ? QString() : window->getActiveProjectId(),
                                  tr("Scratchpad"), EditorWindow::dialogParent()))
        return false;
    // The name of the scene the values were brought in line with stands in for a first name.
    const QString proposal = scratchpadFolder.isEmpty()
        ? FromStdString(document()->content().scene_name())
        : scratchpadFolder;
    const QMap<int, QString> answer = StringInputDialog::getString(
        true, true, tr("Save Scratchpad File:"), proposal, tr("Final File Location:"),
        folder + QLatin1Char('/'), ScratchpadSuffix);
    const QString name = answer.firstKey() == 1 ? answer.first().trimmed() : QString();
    if (name.isEmpty()) {
        if (shown)
            shown->refreshScratchpadList();
        return false;
    }
    // The name becomes part of a path: one plain file name in the folder, nothing else.
    if (!isPlainName(name)) {
        QMessageBox::warning(EditorWindow::dialogParent(), tr("Invalid File Name"),
                             tr("\"%1\" cannot be used as a scratchpad name. Use a plain name "
                                "without \"/\", \"\\\" or \"..\".")
                                 .arg(name));
        return false;
    }

    // The controller asks before another file is replaced, or the values' own file when it
    // changed on disk since, and tells a failed write.
    ScratchpadDocument *pad = document();
    pad->setPack(window->getActiveProjectId(), window->getActiveProjectPath());
    if (!controller->saveAs(pad, folder + QLatin1Char('/') + name + ScratchpadSuffix,
                            EditorWindow::dialogParent(), tr("The scratchpad could not be saved.")))
        return false;
    scratchpadFolder = name;
    if (shown)
        shown->refreshScratchpadList();
    return true;
}

bool Scratchpad::mayCloseValues(QWidget *parent)
{
    ScratchpadDocument *pad = values_;
    if (!pad || !pad->isModified())
        return true;
    DocumentController *controller = DocumentController::instance();
    if (!controller->close(pad, parent, [] { return saveValues(); }))
        return false;
    // Saved, or Discard: back to the values last saved or loaded. With no saved state to go
    // back to (or its file gone) they start again as at a first opening, and their copy goes.
    controller->discard(pad);
    if (pad->isModified()) {
        pad->setOpened(ruravor::ScratchpadDef(), QString());
        pad->recovery()->noteClean();
    }
    return true;
}

void Scratchpad::done(int result)
{
    // The run comes once the dialog has finished: it lets events through, which may free the
    // dialog, so nothing of it is used after.
    const std::function<void()> go = result == QDialog::Accepted ? runOnGo : nullptr;
    QDialog::done(result);
    if (go)
        go();
}

Scratchpad *Scratchpad::shownBeside(QWidget *window)
{
    if (!window)
        return nullptr;
    for (Scratchpad *open :
         window->findChildren<Scratchpad *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (open->isVisible()) {
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    return nullptr;
}

Scratchpad *Scratchpad::openBeside(QWidget *window, SceneDocument *scene,
                                   const std::function<void()> &go)
{
    if (Scratchpad *open = shownBeside(window))
        return open;
    auto *dialog = new Scratchpad(scene, window);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->runOnGo = go;
    // Its own close keeps the values; the window's close asks about them first.
    dialog->m_view->closeBeforeWindow(window, [window] { return mayCloseValues(window); });
    dialog->show();
    return dialog;
}

bool Scratchpad::hasUnsavedEdits()
{
    return values_ && values_->isModified();
}

void Scratchpad::registerDocumentKind(DocumentViewHost &host)
{
    DocumentViewHost *window = &host;
    const auto open = [window] {
        openBeside(window->viewWindow(), window->shownScene(), [window] { window->testScene(); });
    };
    DocumentRegistry::instance()->registerKind(
        { tr("Scratchpad"),
          QString::fromStdString(ruravor::ScratchpadDef::descriptor()->full_name()), 2,
          [window, open](const RecoveryCopy &copy, QString *why) {
              // The values are those of a test run of their scene: the dialog drops what the
              // open scene does not use.
              ruravor::ScratchpadDef recovered;
              const RecoveryPart &part = copy.parts.first();
              recovered.ParsePartialFromArray(part.bytes.constData(), int(part.bytes.size()));
              const QString scene = FromStdString(recovered.scene_name());
              const SceneDocument *open_ = window->shownScene();
              const QString openScene = open_ ? open_->sceneName() : QString();
              if (openScene.isEmpty() || (!scene.isEmpty() && scene != openScene)) {
                  *why = tr("its scene \"%1\" is not open; open it and start again").arg(scene);
                  return false;
              }
              ScratchpadDocument *pad = document();
              RecoveredEditor editor;
              // Scratchpad files are text whatever form the pack keeps; one damaged since
              // does not read.
              editor.load = [pad, &copy](const QString &file, QString *) {
                  std::unique_ptr<ruravor::ScratchpadDef> values;
                  try {
                      values.reset(
                          loadScratchpadFile(file, ContentPackRegistry()->value(copy.packId)));
                  } catch (const google::protobuf::FatalException &) {
                      values.reset();
                  }
                  if (values)
                      pad->setOpened(*values, file);
                  return values != nullptr;
              };
              // Values never saved come back over those a first opening holds, which are no
              // unsaved work: Discard goes back to them.
              editor.makeNew = [pad](const QString &file) {
                  if (file.isEmpty())
                      pad->setOpened(ruravor::ScratchpadDef(), QString());
                  else
                      pad->setNew(ruravor::ScratchpadDef(), file);
              };
              editor.show = [open] {
                  staticsInitialized = true;
                  open();
              };
              return ReopenRecovered(*pad, copy, editor, why);
          } });
}
