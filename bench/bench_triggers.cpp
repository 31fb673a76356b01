// Showing, editing and refreshing one large trigger against bare widget work on the same calls.
#include "benchsupport.h"
#include "contentfile.h"
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "triggerdisplaytree.h"
#include "triggerfunctionwidget.h"
#include "triggerlistitemwidget.h"
#include "triggermodel.h"
#include "triggersources.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItem>
#include <QTemporaryDir>

namespace {

class BenchContext : public HeadlessEditorContext
{
public:
    QString activeProjectId() const override { return QStringLiteral("bench"); }
    QString activeProjectPath() const override { return root; }
    QStringList projectPathList() const override { return { root }; }
    QString packIdForPath(const QString &) const override { return QStringLiteral("bench"); }
    QString root;
};

const char *const ParamTypes[] = { "Actor", "int", "float", "string", "Variable", "Region" };

void addFunction(ruravor::TsLibrary &library, const std::string &name, const std::string &group,
                 const std::string &grammar, const QList<QPair<std::string, std::string>> &params,
                 const std::string &returnType = std::string())
{
    ruravor::TsFunction *function = library.add_functions();
    function->set_name(name);
    function->set_group(group);
    function->set_grammartext(grammar);
    function->set_tooltiptext(name);
    if (!returnType.empty())
        function->set_returntypename(returnType);
    for (const auto &param : params) {
        ruravor::TsParam *added = function->add_params();
        added->set_name(param.first);
        added->set_typename_(param.second);
    }
}

// 3,000 functions, a third each events, conditions and effects, of 1 to 3 parameters in 20
// sections, with the getters and defaults the editor names.
ruravor::TsLibrary library()
{
    ruravor::TsLibrary library;
    const char *kinds[] = { "EventFunction", "ConditionFunction", "EffectFunction" };
    for (int i = 0; i < 3000; ++i) {
        const int kind = i / 1000;
        const int count = 1 + i % 3;
        QList<QPair<std::string, std::string>> params;
        std::string grammar = "Function " + std::to_string(i) + " takes";
        for (int p = 0; p < count; ++p) {
            const std::string name = "p" + std::to_string(p);
            params.append({ name, ParamTypes[(i + p) % 6] });
            grammar += " {{" + name + "}}" + (p + 1 < count ? " and" : "");
        }
        addFunction(library, std::string(kinds[kind]) + " " + std::to_string(i),
                    std::string(kinds[kind]) + "-Section" + std::to_string(i % 20), grammar, params,
                    kind == 1 ? "bool" : "");
    }
    addFunction(library, "On New Round", "EventFunction-System", "On a new round", {});
    addFunction(library, "No Condition", "ConditionFunction-System", "Always", {}, "bool");
    addFunction(library, "No Effect", "EffectFunction-System", "Do nothing", {});
    addFunction(library, "Nothing Selected", "DataFunction", "nothing", {});
    addFunction(library, "AND", "ConditionFunction-Logic", "{{a}} and {{b}}",
                { { "a", "bool" }, { "b", "bool" } }, "bool");
    addFunction(library, "OR", "ConditionFunction-Logic", "{{a}} or {{b}}",
                { { "a", "bool" }, { "b", "bool" } }, "bool");
    for (const char *getter : { "Actor", "Region", "Event" })
        addFunction(library, std::string("Get Map Item (") + getter + ")", "ValueGetterFunction",
                    "the item {{id}}", { { "id", "string" } }, getter);
    addFunction(library, "Get Map Item (Player)", "ValueGetterFunction", "player {{n}}",
                { { "n", "int" } }, "Actor");
    addFunction(library, "Get Variable (int)", "ValueGetterFunction", "the variable {{name}}",
                { { "name", "string" } }, "int");
    return library;
}

std::string objectId(int kind, int n)
{
    return QStringLiteral("%1%2").arg(kind).arg(n, 23, 10, QLatin1Char('0')).toStdString();
}

ruravor::TsVariant argumentFor(const std::string &type, int n)
{
    ruravor::TsVariant value;
    if (type == "Actor" || type == "Region") {
        ruravor::TsCall *call = value.mutable_call_value();
        call->set_functionname("Get Map Item (" + type + ")");
        call->add_args()->set_string_value(objectId(type == "Actor" ? 1 : 2, n % 100));
    } else if (type == "int") {
        value.set_int_value(n);
    } else if (type == "float") {
        value.set_float_value(n / 4.0f);
    } else if (type == "Variable") {
        ruravor::TsCall *call = value.mutable_call_value();
        call->set_functionname("Get Variable (int)");
        call->add_args()->set_string_value("variable " + std::to_string(n % 300));
    } else {
        value.set_string_value("text " + std::to_string(n));
    }
    return value;
}

// A call of library function i with arguments; every third call with a nested getter.
ruravor::TsCall callOf(const ruravor::TsLibrary &lib, int i, int n)
{
    const ruravor::TsFunction &function = lib.functions(i);
    ruravor::TsCall call;
    call.set_functionname(function.name());
    for (const ruravor::TsParam &param : function.params()) {
        std::string type = param.typename_();
        if (type == "Actor" || type == "Region" || type == "Variable") {
            if (n % 3 != 0)
                type = "int";
        }
        *call.add_args() = argumentFor(type, n);
    }
    return call;
}

ruravor::SceneDef largeScene(const ruravor::TsLibrary &lib)
{
    ruravor::SceneDef scene;
    scene.set_mapname("empty");
    const auto orientation =
        ruravor::Orientation(ruravor::Orientation_descriptor()->value(0)->number());
    for (int a = 0; a < 500; ++a) {
        ruravor::PropInstance *actor = scene.add_characters();
        actor->set_name("actor");
        actor->mutable_gridpoint()->set_x(a % 40);
        actor->mutable_gridpoint()->set_z(a / 40);
        actor->set_orientation(orientation);
        actor->set_displayname("Actor " + std::to_string(a));
        actor->mutable_idref()->set_id(objectId(1, a));
        actor->mutable_character_instance()->set_char_name("Runner " + std::to_string(a));
    }
    for (int v = 0; v < 300; ++v) {
        ruravor::TsVariant *variable = scene.add_variables();
        variable->mutable_variableref_value()->set_name("variable " + std::to_string(v));
        variable->mutable_variableref_value()->set_scope(ruravor::TsVariableScope_Scene);
        variable->set_int_value(v);
    }
    for (int r = 0; r < 100; ++r) {
        ruravor::RegionDef *region = scene.add_regions();
        region->set_name("Region " + std::to_string(r));
        region->mutable_idref()->set_id(objectId(2, r));
        region->mutable_position()->set_x(r % 20);
        region->mutable_position()->set_y(r / 20);
        scene.add_mapevents("Event " + std::to_string(r));
    }
    ruravor::TsTriggerDef *trigger = scene.add_triggers();
    trigger->set_name("Large");
    trigger->mutable_idref()->set_id(objectId(3, 0));
    for (int n = 0; n < 500; ++n) {
        ruravor::TsBlock *block = n < 50 ? trigger->mutable_events()
            : n < 250                    ? trigger->mutable_conditions()
                                         : trigger->mutable_actions();
        const int first = n < 50 ? 0 : n < 250 ? 1000 : 2000;
        if (n >= 50 && n < 250 && n % 20 == 0) {
            // Some conditions are junctions of two others.
            ruravor::TsCall *junction = block->add_ops();
            junction->set_functionname(n % 40 ? "AND" : "OR");
            *junction->add_args()->mutable_call_value() = callOf(lib, first + n % 1000, n);
            *junction->add_args()->mutable_call_value() =
                callOf(lib, first + (n + 7) % 1000, n + 1);
            continue;
        }
        *block->add_ops() = callOf(lib, first + (n * 7) % 1000, n);
    }
    return scene;
}

// The words of a call's sentence with argument texts, as the baseline shows them.
QStringList sentenceWords(const ruravor::TsFunction &function, const QHash<QString, QString> &texts)
{
    QStringList words;
    for (const QString &word : QString::fromStdString(function.grammartext()).split(' ')) {
        if (word.startsWith(QLatin1String("{{")))
            words.append(texts.value(word, QStringLiteral("(value)")));
        else
            words.append(word);
    }
    return words;
}

qint64 fastest(int runs, const std::function<void()> &work)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        best = std::min(best, clock.nsecsElapsed());
    }
    return best;
}

// Every page of the tree's viewport rendered into an image.
void renderAllPages(TriggerDisplayTree *tree, QImage *page)
{
    QScrollBar *bar = tree->verticalScrollBar();
    for (int y = 0;; y += tree->viewport()->height()) {
        bar->setValue(y);
        tree->viewport()->render(page);
        if (y >= bar->maximum())
            break;
    }
    bar->setValue(0);
}

double ratio(qint64 measured, qint64 baseline)
{
    return double(measured) / double(std::max<qint64>(baseline, 1));
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useBenchHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);

    BenchContext context;
    context.root = home.path() + "/Bench";
    EditorContext::setInstance(&context);
    const QString data = context.root + "/data";
    for (const char *folder : { "/scenes", "/misc", "/props", "/maps" })
        QDir().mkpath(data + folder);
    const ruravor::TsLibrary lib = library();
    SaveProtobufFile(lib, data + "/misc/bench.tlib.txt", true);
    ruravor::PropDef player;
    player.set_ui_name("Player");
    player.add_views()->mutable_texture()->set_filename("player.png");
    SaveProtobufFile(player, data + "/props/chars_icon_playerIcon.pb.txt", true);
    player.set_ui_name("Spawner");
    SaveProtobufFile(player, data + "/props/system_spawner_playerSpawner.pb.txt", true);
    SaveProtobufFile(ruravor::MapDef(), data + "/maps/empty.qvm.txt", true);
    SaveProtobufFile(largeScene(lib), data + "/scenes/large.qvt.txt", true);
    RegisterContentPack(ContentPackRegistry(), "bench", "Bench",
                        context.root + "/project.cpack.txt", context.root, QString(), false, false,
                        nullptr);
    ProjectFileIndex *index = ProjectFileIndex::instance();
    QDirIterator files(data, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        index->addFile(ProjectFileIndex::fileKey(QFileInfo(path).fileName()), "bench",
                       QFileInfo(path).path().mid(context.root.size()), path, false, false);
    }

    SceneDocument scene;
    scene.loadEditorLibraries();
    if (!scene.openScene(index->getProjectFile("large.qvt")) || scene.triggers.size() != 1) {
        std::fprintf(stderr, "the scene did not open\n");
        return 1;
    }
    TriggerModel *model = scene.triggers.first();

    // 1. setTrigger and one render of every row, against one widget per row with a label per
    // word, argument texts from a hash, rendered alike.
    QImage page(900, 600, QImage::Format_ARGB32_Premultiplied);
    const auto showAndRender = [&] {
        SceneDataTrigger widget(model, false);
        widget.resize(900, 640);
        widget.show();
        renderAllPages(widget.treeView(), &page);
    };
    QHash<QString, QString> argumentTexts;
    for (int i = 0; i < 3; ++i)
        argumentTexts.insert(QStringLiteral("{{p%1}}").arg(i),
                             QStringLiteral("(argument %1)").arg(i));
    const QString styleSheet = TriggerSources::styleSheet();
    QList<const ruravor::TsFunction *> rowFunctions;
    for (QStandardItem *category :
         { model->eventsItem, model->conditionsItem, model->actionsItem }) {
        for (int row = 0; row < category->rowCount(); ++row)
            rowFunctions.append(model->functions.value(
                category->child(row)->data(TriggerModel::RowIdRole).toInt()));
    }
    const auto bareRows = [&] {
        QWidget host;
        host.resize(900, 640);
        int y = 0;
        for (const ruravor::TsFunction *function : std::as_const(rowFunctions)) {
            auto *row = new QWidget(&host);
            row->setStyleSheet(styleSheet);
            int x = 20;
            for (const QString &word : sentenceWords(*function, argumentTexts)) {
                auto *label = new QLabel(word, row);
                label->move(x, 0);
                x += label->fontMetrics().horizontalAdvance(word) + 5;
            }
            row->setGeometry(0, y, x, 21);
            row->render(&page, QPoint(0, y % 600));
            y += 21;
        }
    };
    qint64 shown = std::numeric_limits<qint64>::max();
    qint64 bare = shown;
    for (int i = 0; i < 3; ++i) {
        bare = std::min(bare, fastest(1, bareRows));
        shown = std::min(shown, fastest(1, showAndRender));
    }

    // 2. Opening the live editor on a condition row, against as many actions with the same
    // texts and properties, sorted in a map.
    SceneDataTrigger widget(model, false);
    widget.resize(900, 640);
    widget.show();
    TriggerDisplayTree *tree = widget.treeView();
    const QModelIndex conditionRow = model->conditionsItem->child(1)->index();
    QStringList entryTexts;
    const auto openEditor = [&] {
        tree->setCurrentIndex(QModelIndex());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QElapsedTimer clock;
        clock.start();
        tree->setCurrentIndex(conditionRow);
        const qint64 took = clock.nsecsElapsed();
        auto *editor = qobject_cast<TriggerListItemWidget *>(tree->indexWidget(conditionRow));
        entryTexts.clear();
        if (editor) {
            for (QAction *action : editor->functionWidget->actions())
                entryTexts.append(action->text());
            for (QWidget *part : editor->functionWidget->subWidgets) {
                for (QAction *action : part->actions())
                    entryTexts.append(action->text());
            }
        }
        return took;
    };
    qint64 opened = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 5; ++i)
        opened = std::min(opened, openEditor());
    const auto bareActions = [&] {
        QWidget owner;
        QMap<QString, QAction *> sorted;
        for (int i = 0; i < entryTexts.size(); ++i) {
            auto *action = new QAction(entryTexts.at(i), &owner);
            action->setProperty("selectionIdx", i);
            action->setProperty("paramListIdx", -1);
            action->setProperty("functionParamIdx", -1);
            action->setProperty("actionGroup", QStringLiteral("Functions"));
            action->setProperty("subFolder", QString());
            sorted.insert(entryTexts.at(i), action);
        }
        owner.addActions(sorted.values());
    };
    const qint64 actions = fastest(5, bareActions);

    // 3. A stored edit's commit and close (reset, expand, render), against 1's baseline.
    const auto commit = [&] {
        tree->setCurrentIndex(conditionRow);
        auto *editor = qobject_cast<TriggerListItemWidget *>(tree->indexWidget(conditionRow));
        if (!editor)
            return qint64(0);
        QElapsedTimer clock;
        clock.start();
        model->commitPending = true;
        editor->editingShouldFinish();
        renderAllPages(tree, &page);
        return clock.nsecsElapsed();
    };
    qint64 committed = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i)
        committed = std::min(committed, commit());

    std::printf("trigger of %lld calls, %d editor entries\n",
                static_cast<long long>(rowFunctions.size()), int(entryTexts.size()));
    std::printf(
        "1. setTrigger + render every row: %.1f ms, bare rows %.1f ms, ratio %.2f (at most 3)\n",
        shown / 1e6, bare / 1e6, ratio(shown, bare));
    std::printf(
        "2. open a condition row's editor: %.1f ms, bare actions %.1f ms, ratio %.2f (at most 2)\n",
        opened / 1e6, actions / 1e6, ratio(opened, actions));
    std::printf(
        "3. commit and close, reset, render: %.1f ms, bare rows %.1f ms, ratio %.2f (at most 3)\n",
        committed / 1e6, bare / 1e6, ratio(committed, bare));
    EditorContext::setInstance(nullptr);
    return 0;
}
