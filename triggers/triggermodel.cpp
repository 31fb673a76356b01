/*
 * Turns a stored trigger definition into an editable tree and back. load makes an item for each
 * captioned category and fills it through loadBlock, which binds the stored calls to functions and
 * adds their rows with addFunction. A row's item holds an id and the functions map holds the bound
 * call under that id, so adding, removing and replacing must keep the two in step. toTriggerDef
 * reads the rows in tree order and writes them over the fields load set aside. The model owns the
 * functions in its map and deletes them.
 */
#include "triggermodel.h"

#include "objectid.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "sceneitemmodel.h"
#include "stringconversion.h"
#include "triggerfunctionclipboard.h"
#include "uniqueids.h"

// Shared by all models, so two open triggers do not give the same id to different rows.
int TriggerModel::nextRowId = 0;

namespace {

constexpr int RowIdRole = TriggerModel::RowIdRole;
constexpr int CategoryRole = TriggerModel::CategoryRole;
constexpr int CallRowRole = TriggerModel::CallRowRole;

// A stand-in for a call whose function the library lacks: it carries the call's name and
// arguments, so that writing it back gives the stored call unchanged.
ruravor::TsFunction *unknownFunction(const ruravor::TsCall &call)
{
    auto *fn = new ruravor::TsFunction;
    fn->set_name(call.functionname());
    fn->set_tooltiptext("Unknown function: the trigger library has none of this name.");
    // The arguments go into the parameters' default values, where toBlock reads them. A call with
    // two arguments gets the parameters arg1 and arg2.
    for (int i = 0; i < call.args_size(); ++i) {
        ruravor::TsParam *param = fn->add_params();
        param->set_name("arg" + std::to_string(i + 1));
        param->set_typename_("");
        *param->mutable_defaultvalue() = call.args(i);
    }
    return fn;
}

int rowIdOf(const QStandardItem *row)
{
    return row->index().data(RowIdRole).toInt();
}

} // namespace

TriggerModel::TriggerModel(SceneDocument *scene, const ruravor::TsTriggerDef *def,
                           const QString &eventsCaption, const QString &conditionsCaption,
                           const QString &actionsCaption, const QString &elseActionsCaption)
    : name(QStringLiteral("NewTrigger"))
    , uniqueId(NextUniqueId())
    , eventsCaption(eventsCaption)
    , conditionsCaption(conditionsCaption)
    , actionsCaption(actionsCaption)
    , elseActionsCaption(elseActionsCaption)
    , m_scene(scene)
    , m_sceneAlive(scene)
{
    // Runs after the members are set, because loadBlock and addFunction reach the scene through
    // scene(), which needs m_sceneAlive.
    load(def);
}

TriggerModel::TriggerModel(SceneDocument *scene, const ruravor::TsTriggerDef *def, OfStored stored,
                           const QString &eventsCaption, const QString &conditionsCaption,
                           const QString &actionsCaption, const QString &elseActionsCaption)
    : name(QStringLiteral("NewTrigger"))
    , uniqueId(stored.uniqueId)
    , eventsCaption(eventsCaption)
    , conditionsCaption(conditionsCaption)
    , actionsCaption(actionsCaption)
    , elseActionsCaption(elseActionsCaption)
    , m_scene(scene)
    , m_sceneAlive(scene)
{
    load(def);
}

void TriggerModel::load(const ruravor::TsTriggerDef *def)
{
    buildModel();
    // A new trigger: its categories are there but empty, and it gets a fresh object id.
    if (!def) {
        attachCategories();
        objectId = ObjectIdGenerator::instance()->newHexId();
        return;
    }
    name = FromStdString(def->name());
    // An idref that is present but holds an empty id counts as none and gets a new id.
    if (def->has_idref() && !def->idref().id().empty())
        objectId = FromStdString(def->idref().id());
    else
        objectId = ObjectIdGenerator::instance()->newHexId();
    isActive = def->isactive();
    is_oneshot = def->is_oneshot();
    comment = FromStdString(def->comment());
    if (def->localvariables_size() > 0 || def->has_currentinstance()) {
        keptFields = std::make_unique<ruravor::TsTriggerDef>();
        *keptFields->mutable_localvariables() = def->localvariables();
        // Calling the mutable accessor alone would mark the field as set, so a definition without
        // an instance must not reach it.
        if (def->has_currentinstance())
            *keptFields->mutable_currentinstance() = def->currentinstance();
    }
    // The rows are filled before the categories join the model: no model signals per row.
    if (def->has_events())
        loadBlock(eventsItem, &def->events());
    if (def->has_conditions())
        loadBlock(conditionsItem, &def->conditions());
    if (def->has_actions())
        loadBlock(actionsItem, &def->actions());
    if (def->has_elseactions())
        loadBlock(elseActionsItem, &def->elseactions());
    attachCategories();
}

TriggerModel::~TriggerModel()
{
    // Each category's rows go in one removal: row by row cost closing a large scene a tenth
    // of its time.
    for (QStandardItem *category : { eventsItem, conditionsItem, actionsItem, elseActionsItem }) {
        if (!category || category->rowCount() == 0)
            continue;
        // The ids are read from the rows, so the functions have to be deleted before the rows are
        // removed.
        for (int row = 0; row < category->rowCount(); ++row)
            delete functions.take(category->child(row)->data(RowIdRole).toInt());
        category->removeRows(0, category->rowCount());
    }
    unknownRows.clear();
    // Takes whatever functions the loop did not reach through a row.
    qDeleteAll(functions);
    functions.clear();
    // Also deletes the category items, which the item model owns once they are appended.
    delete itemModel;
}

void TriggerModel::buildModel()
{
    itemModel = new SceneItemModel;
    const QString *captions[] = { &eventsCaption, &conditionsCaption, &actionsCaption,
                                  &elseActionsCaption };
    QStandardItem **members[] = { &eventsItem, &conditionsItem, &actionsItem, &elseActionsItem };
    for (int category = 0; category < 4; ++category) {
        // An empty caption means the trigger has no such category. Its member stays null, and the
        // methods that take a category item do nothing for null.
        if (captions[category]->isEmpty())
            continue;
        auto *item = new QStandardItem(*captions[category]);
        *members[category] = item;
        initCategoryItem(item, category);
    }
}

void TriggerModel::attachCategories()
{
    for (QStandardItem *item : { eventsItem, conditionsItem, actionsItem, elseActionsItem }) {
        if (item)
            itemModel->appendRow(item);
    }
}

void TriggerModel::initCategoryItem(QStandardItem *item, int category)
{
    // New standard items can be dragged and dropped on by default; a category keeps its place, so
    // both flags are taken away.
    item->setFlags((item->flags() | Qt::ItemIsSelectable)
                   & ~(Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled));
    // Call row ids count up from 0, so -1 matches no key of functions.
    item->setData(-1, RowIdRole);
    item->setData(category, CategoryRole);
    item->setData(0, CallRowRole);
}

// Appends a row and takes ownership of fn; a null fn asks for the category's default function.
void TriggerModel::addFunction(QStandardItem *category, ruravor::TsFunction *fn)
{
    if (!category)
        return;
    if (!fn) {
        const char *defaultName = category == eventsItem ? "On New Round"
            : category == conditionsItem                 ? "No Condition"
                                                         : "No Effect";
        SceneDocument *scene = this->scene();
        const ruravor::TsFunction *library = scene
            ? scene->editorLibraries()->libraryFunctions().value(QString::fromLatin1(defaultName))
            : nullptr;
        // A library without the default still gets a bound row: the default's bare name.
        fn = new ruravor::TsFunction;
        // The row gets a copy of its own, since it can be edited and is deleted with the row while
        // the library keeps its function.
        if (library) {
            *fn = *library;
            scene->scripts().unsetNestingDefaults(fn, 0);
        } else
            fn->set_name(defaultName);
    }
    // Advanced with each change of the calls, so that a layout made for an earlier revision can be
    // told to be out of date.
    ++revision;
    const int rowId = nextRowId++;
    functions.insert(rowId, fn);

    auto *row = new QStandardItem(QStringLiteral("."));
    // One flags value, set once: a large scene has tens of thousands of rows.
    row->setFlags((row->flags() | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled)
                  & ~Qt::ItemIsDropEnabled);
    row->setData(rowId, RowIdRole);
    row->setData(category->data(CategoryRole), CategoryRole);
    row->setData(1, CallRowRole);
    // Appended last, so a view hears of the row when its id, category and function are already in
    // place.
    category->appendRow(row);
}

void TriggerModel::removeFunction(QStandardItem *category, QStandardItem *row)
{
    if (!category || !row)
        return;
    ++revision;
    // Read while the row still exists; removeRow deletes the item that carries the id.
    const int rowId = rowIdOf(row);
    delete functions.take(rowId);
    unknownRows.remove(rowId);
    category->removeRow(row->row());
}

void TriggerModel::setFunction(QStandardItem *category, QStandardItem *row, ruravor::TsFunction *fn)
{
    if (!category || !row)
        return;
    ++revision;
    const int rowId = rowIdOf(row);
    ruravor::TsFunction *old = functions.take(rowId);
    // The same pointer may come back after an edit in place. It must then survive, and an unknown
    // call stays marked as unknown. A different function replaces the old one and clears the mark.
    if (old != fn) {
        delete old;
        unknownRows.remove(rowId);
    }
    functions.insert(rowId, fn);
}

void TriggerModel::loadBlock(QStandardItem *category, const ruravor::TsBlock *block)
{
    if (!category || !block || block->ops_size() == 0)
        return;
    SceneDocument *scene = this->scene();
    for (int i = 0; i < block->ops_size(); ++i) {
        const ruravor::TsCall &call = block->ops(i);
        const ruravor::TsFunction *library = scene
            ? scene->editorLibraries()->function(FromStdString(call.functionname()))
            : nullptr;
        // A call with four arguments to a function with three parameters puts the name on the
        // list, once however many calls do so.
        if (library && call.args_size() > library->params_size()) {
            const QString name = FromStdString(call.functionname());
            if (!extraArgumentNames.contains(name))
                extraArgumentNames.append(name);
        }
        ruravor::TsFunction *fn = scene ? scene->scripts().makeLibraryFunction(&call) : nullptr;
        if (fn) {
            addFunction(category, fn);
            continue;
        }
        addFunction(category, unknownFunction(call));
        // addFunction has just taken its id from nextRowId and advanced it, so the new row's id is
        // one less: if the row got 7, nextRowId is now 8.
        unknownRows.insert(nextRowId - 1);
        const QString name = FromStdString(call.functionname());
        if (!unknownNames.contains(name))
            unknownNames.append(name);
    }
}

// The caller owns the result. A category without rows gives an empty block, and a null category
// gives null.
ruravor::TsBlock *TriggerModel::toBlock(QStandardItem *category) const
{
    if (!category)
        return nullptr;
    auto *block = new ruravor::TsBlock;
    for (int row = 0; row < category->rowCount(); ++row) {
        const ruravor::TsFunction *fn = functions.value(rowIdOf(category->child(row)));
        if (!fn)
            continue;
        ruravor::TsCall *call = block->add_ops();
        call->set_functionname(fn->name());
        // The current arguments are the default values of the row's own copy of the function, in
        // parameter order.
        for (const ruravor::TsParam &param : fn->params())
            *call->add_args() = param.defaultvalue();
    }
    return block;
}

ruravor::TsTriggerDef *TriggerModel::toTriggerDef() const
{
    auto *def = new ruravor::TsTriggerDef;
    // Has to come first: the assignment replaces the whole definition and would wipe fields set
    // before it.
    if (keptFields)
        *def = *keptFields;
    def->set_name(ToStdString(name));
    def->set_isactive(isActive);
    def->set_is_oneshot(is_oneshot);
    if (!comment.isEmpty())
        def->set_comment(ToStdString(comment));
    def->mutable_idref()->set_id(ToStdString(objectId));
    const struct
    {
        QStandardItem *item;
        ruravor::TsBlock *(ruravor::TsTriggerDef::*field)();
    } blocks[] = {
        { eventsItem, &ruravor::TsTriggerDef::mutable_events },
        { conditionsItem, &ruravor::TsTriggerDef::mutable_conditions },
        { actionsItem, &ruravor::TsTriggerDef::mutable_actions },
        { elseActionsItem, &ruravor::TsTriggerDef::mutable_elseactions },
    };
    for (const auto &block : blocks) {
        // A category the trigger lacks leaves its field unset, while one without rows is written
        // as an empty block.
        if (!block.item)
            continue;
        // Swap moves the calls into the definition without copying them, and made then frees the
        // block left over.
        std::unique_ptr<ruravor::TsBlock> made(toBlock(block.item));
        (def->*block.field)()->Swap(made.get());
    }
    return def;
}

// Copies by writing a definition and loading it again. The copy gets its own unique id and row
// ids, but keeps the object id the definition carries.
TriggerModel *TriggerModel::duplicate(const TriggerModel *src)
{
    if (!src)
        return new TriggerModel(nullptr, nullptr, QString(), QString(), QString(), QString());
    std::unique_ptr<ruravor::TsTriggerDef> def(src->toTriggerDef());
    return new TriggerModel(src->scene(), def.get(), src->eventsCaption, src->conditionsCaption,
                            src->actionsCaption, src->elseActionsCaption);
}

void TriggerModel::copyFunction(const ruravor::TsFunction *fn, int category)
{
    if (fn)
        TriggerFunctionClipboard::copy(*fn, category);
}

void TriggerModel::pasteFunction(int targetCategory)
{
    const ruravor::TsFunction *copied = TriggerFunctionClipboard::function();
    if (!copied)
        return;
    QStandardItem *target = nullptr;
    // The category the call was copied from decides where it goes; targetCategory just chooses
    // between actions and else actions. A call copied from actions (2) with target 3 lands in else
    // actions, but one copied from events (0) goes to events whatever the target.
    switch (TriggerFunctionClipboard::category()) {
    case 0:
        target = eventsItem;
        break;
    case 1:
        target = conditionsItem;
        break;
    case 2:
    case 3:
        target = targetCategory == 3 ? elseActionsItem : actionsItem;
        break;
    default:
        return;
    }
    // A fresh copy goes to the model, which will delete it, so the clipboard's call can be pasted
    // again.
    if (target)
        addFunction(target, new ruravor::TsFunction(*copied));
}
