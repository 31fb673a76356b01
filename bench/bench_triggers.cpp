// Showing, editing and refreshing one large trigger against painting the same words with
// QPainter (and, for the editor, a bare row of the same labels made and shown):
//  1. showing the trigger and rendering every page of its tree;
//  2. opening the live editor of a condition row;
//  3. committing an edit: closing the editor, resetting the tree and rendering every page.
// Prints each ratio and its goal.
#include "benchsupport.h"
#include "contentfile.h"
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenemodel.h"
#include "triggerdisplaytree.h"
#include "triggerfunctionwidget.h"
#include "triggerlistitemwidget.h"
#include "triggermodel.h"
#include "triggerviews.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

#include <QApplication>
#include <QDirIterator>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItem>
#include <QTemporaryDir>

namespace {

// Stands in for the running editor with one project, "bench". The path given to packIdForPath is
// ignored, so a file's pack is the same id that main registers and indexes its files under.
class BenchContext : public HeadlessEditorContext
{
public:
    QString activeProjectId() const override { return QStringLiteral("bench"); }
    QString activeProjectPath() const override { return root; }
    QStringList projectPathList() const override { return { root }; }
    QString packIdForPath(const QString &) const override { return QStringLiteral("bench"); }
    // The temporary project folder. main sets it before handing the context to
    // EditorContext::setInstance, since both path methods return it as it is at the call.
    QString root;
};

// Taken in turn by library() for its parameters. argumentFor has a branch for each name except
// "string", which falls to its last one, so a type added here needs a branch there unless text
// will do.
const char *const ParamTypes[] = { "Actor", "int", "float", "string", "Variable", "Region" };

// Appends one function, so its index is the number of functions added before it; callOf relies on
// those positions. The name serves as the tooltip too, and an empty returnType leaves that field
// unset.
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
        // Blocks of 1,000 per kind, which largeScene counts on with its bases 0, 1000 and 2000.
        // For i = 1234 the kind is 1 (a condition), count is 1 + 1234 % 3 = 2, the types are
        // ParamTypes[4] and [5], Variable and Region, and the section is 14.
        const int kind = i / 1000;
        const int count = 1 + i % 3;
        QList<QPair<std::string, std::string>> params;
        std::string grammar = "Function " + std::to_string(i) + " takes";
        for (int p = 0; p < count; ++p) {
            const std::string name = "p" + std::to_string(p);
            // The placeholder in the grammar text and the parameter carry the same name, and "
            // and" goes between placeholders only, not after the last.
            params.append({ name, ParamTypes[(i + p) % 6] });
            grammar += " {{" + name + "}}" + (p + 1 < count ? " and" : "");
        }
        addFunction(library, std::string(kinds[kind]) + " " + std::to_string(i),
                    std::string(kinds[kind]) + "-Section" + std::to_string(i % 20), grammar, params,
                    kind == 1 ? "bool" : "");
    }
    // The named functions come after the 3,000 numbered ones, so they don't shift the indexes that
    // largeScene computes.
    addFunction(library, "On New Round", "EventFunction-System", "On a new round", {});
    addFunction(library, "No Condition", "ConditionFunction-System", "Always", {}, "bool");
    addFunction(library, "No Effect", "EffectFunction-System", "Do nothing", {});
    addFunction(library, "Nothing Selected", "DataFunction", "nothing", {});
    // largeScene makes its junctions by these two names, with two arguments each to match the
    // parameters here.
    addFunction(library, "AND", "ConditionFunction-Logic", "{{a}} and {{b}}",
                { { "a", "bool" }, { "b", "bool" } }, "bool");
    addFunction(library, "OR", "ConditionFunction-Logic", "{{a}} or {{b}}",
                { { "a", "bool" }, { "b", "bool" } }, "bool");
    // argumentFor builds the names of the Actor and Region getters from the type, so this
    // spelling, brackets and space included, must match the one there.
    for (const char *getter : { "Actor", "Region", "Event" })
        addFunction(library, std::string("Get Map Item (") + getter + ")", "ValueGetterFunction",
                    "the item {{id}}", { { "id", "string" } }, getter);
    addFunction(library, "Get Map Item (Player)", "ValueGetterFunction", "player {{n}}",
                { { "n", "int" } }, "Actor");
    addFunction(library, "Get Variable (int)", "ValueGetterFunction", "the variable {{name}}",
                { { "name", "string" } }, "int");
    return library;
}

// For a one-digit kind the id is 24 characters: the digit, then n padded with zeros to 23.
// objectId(2, 7) is a 2, 22 zeros and a 7. The kinds used are 1 for actors, 2 for regions and 3
// for the trigger, which keeps their ids apart for equal n.
std::string objectId(int kind, int n)
{
    return QStringLiteral("%1%2").arg(kind).arg(n, 23, 10, QLatin1Char('0')).toStdString();
}

// The value depends on type and n alone, so the trigger is the same on each run. Actors, regions
// and variables become nested getter calls, the other types plain values.
ruravor::TsVariant argumentFor(const std::string &type, int n)
{
    ruravor::TsVariant value;
    if (type == "Actor" || type == "Region") {
        ruravor::TsCall *call = value.mutable_call_value();
        call->set_functionname("Get Map Item (" + type + ")");
        // n % 100 stays within the 500 actors and 100 regions of largeScene, so the id names an
        // object the scene has. For n = 250 and "Region" it is objectId(2, 50).
        call->add_args()->set_string_value(objectId(type == "Actor" ? 1 : 2, n % 100));
    } else if (type == "int") {
        value.set_int_value(n);
    } else if (type == "float") {
        value.set_float_value(n / 4.0f);
    } else if (type == "Variable") {
        ruravor::TsCall *call = value.mutable_call_value();
        call->set_functionname("Get Variable (int)");
        // Variables are looked up by name, not id; n % 300 matches the 300 names largeScene adds,
        // so n = 499 gives "variable 199".
        call->add_args()->set_string_value("variable " + std::to_string(n % 300));
    } else {
        value.set_string_value("text " + std::to_string(n));
    }
    return value;
}

// A call of library function i with arguments; every third call with a nested getter.
ruravor::TsCall callOf(const ruravor::TsLibrary &lib, int i, int n)
{
    // i is a position in the library, n the seed of the values. The call gets one argument for
    // each parameter, in the parameters' order.
    const ruravor::TsFunction &function = lib.functions(i);
    ruravor::TsCall call;
    call.set_functionname(function.name());
    for (const ruravor::TsParam &param : function.params()) {
        std::string type = param.typename_();
        if (type == "Actor" || type == "Region" || type == "Variable") {
            // Off the multiples of three, a getter type is replaced by a plain number. An Actor
            // parameter with n = 99 gets the getter for actor 99, with n = 100 just the int 100.
            if (n % 3 != 0)
                type = "int";
        }
        *call.add_args() = argumentFor(type, n);
    }
    return call;
}

// Builds the objects that the arguments refer to and one trigger of 500 top-level rows: 50 events,
// 200 conditions, 10 of them junctions, and 250 actions. Lowering the counts of actors, regions or
// variables means lowering the remainders in argumentFor as well.
ruravor::SceneDef largeScene(const ruravor::TsLibrary &lib)
{
    ruravor::SceneDef scene;
    scene.set_mapname("empty");
    // The first value the enum declares, read through its descriptor, so no value has to be named
    // here.
    const auto orientation =
        ruravor::Orientation(ruravor::Orientation_descriptor()->value(0)->number());
    for (int a = 0; a < 500; ++a) {
        ruravor::PropInstance *actor = scene.add_characters();
        actor->set_name("actor");
        // Forty actors to a row of the grid, so no two share a cell: actor 85 stands at x 5, z 2.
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
        // The block and the base index below split n at the same bounds, 50 and 250, and have to
        // change together, or a block would get functions of another kind.
        ruravor::TsBlock *block = n < 50 ? trigger->mutable_events()
            : n < 250                    ? trigger->mutable_conditions()
                                         : trigger->mutable_actions();
        // Added to a remainder below 1000 to pick a function of the block's kind. For n = 300 the
        // base is 2000 and 300 * 7 % 1000 is 100, so the action calls function 2100. As 7 and 1000
        // share no factor, the plain rows of a block don't repeat a function.
        const int first = n < 50 ? 0 : n < 250 ? 1000 : 2000;
        if (n >= 50 && n < 250 && n % 20 == 0) {
            // Some conditions are junctions of two others.
            ruravor::TsCall *junction = block->add_ops();
            // These are n = 60, 80 and so on to 240, by turns AND and OR. For n = 60 it is AND
            // over functions 1060 and 1067, whose values are seeded with 60 and 61.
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

// One word of a row as the tree shows it: its text, where it stands in the row, its font.
struct Word
{
    QString text;
    // The top left corner of the label, not the baseline of its text; paintWords adds the ascent.
    QPoint pos;
    bool underline = false;
};

// A row of the tree: where it is in the tree's content, and its words.
struct Row
{
    int left = 0; // past the tree's indentation, where the row's widget begins
    // Measured from the top of the whole content, so it holds wherever the tree is scrolled.
    int top = 0;
    int height = 0;
    QList<Word> words;
};

// The words of a call row: the labels of a row widget set up for a copy of the call.
QList<Word> callWords(TriggerModel *model, const QList<ruravor::TsFunction *> &functions,
                      const ruravor::TsFunction &function, int category)
{
    // initListItem takes a pointer it could write through, so it gets a copy and the model's own
    // function stays as it is.
    ruravor::TsFunction copy(function);
    TriggerListItemWidget row;
    row.initListItem(model, functions, &copy, category, nullptr, false);
    QList<Word> words;
    // findChildren also finds labels inside nested widgets, so their places are mapped to the row
    // instead of read from pos(). Text, place and underline are copied out before the row and its
    // labels are destroyed.
    for (const QLabel *label : row.findChildren<QLabel *>())
        words.append({ label->text(), label->mapTo(&row, QPoint()), label->font().underline() });
    return words;
}

// Every row of the shown trigger, headers too, in the tree's order and at its places.
QList<Row> treeRows(TriggerDisplayTree *tree, TriggerModel *model, SceneDocument *scene)
{
    // Indexed by the number stored under CategoryRole, so the order here has to follow those
    // numbers.
    const QStringList captions = { model->eventsCaption, model->conditionsCaption,
                                   model->actionsCaption, model->elseActionsCaption };
    QList<Row> rows;
    // visualRect answers in viewport coordinates; adding the scroll position turns them into
    // places in the content.
    const int offset = tree->verticalScrollBar()->value();
    for (QStandardItem *category :
         { model->eventsItem, model->conditionsItem, model->actionsItem, model->elseActionsItem }) {
        // A category the model has no item for gives neither a header nor rows.
        if (!category)
            continue;
        const int number = category->data(TriggerModel::CategoryRole).toInt();
        const QRect header = tree->visualRect(category->index());
        rows.append({ header.left(),
                      header.top() + offset,
                      header.height(),
                      { { captions.at(number), QPoint(), false } } });
        for (int r = 0; r < category->rowCount(); ++r) {
            const QModelIndex index = category->child(r)->index();
            const QRect place = tree->visualRect(index);
            const ruravor::TsFunction *function =
                model->functions.value(index.data(TriggerModel::RowIdRole).toInt());
            // There are four categories but the last list asked for is number 2, so category 3
            // takes its functions from the same list as category 2.
            rows.append(
                { place.left(), place.top() + offset, place.height(),
                  callWords(model, scene->editorLibraries()->functionLists().value(qMin(number, 2)),
                            *function, number) });
        }
    }
    return rows;
}

// The rows' words measured and painted with QPainter, page by page as renderAllPages shows
// them: each row on every page it reaches.
void paintWords(const QList<Row> &rows, int pageHeight, int contentHeight, const QFont &font,
                QImage *page)
{
    QFont underlined(font);
    underlined.setUnderline(true);
    const QFontMetrics metrics(font);
    // The same as the scroll bar's maximum, because main makes contentHeight from the page height
    // plus that maximum. Content shorter than a page gives 0, a single page.
    const int lastTop = qMax(0, contentHeight - pageHeight);
    for (int top = 0;; top += pageHeight) {
        // The last page is pulled back to end with the content, as the scroll bar does it. With
        // pages of 600 and content of 1500 the pages begin at 0, 600 and 900, so rows on the
        // overlap are painted twice on both sides of the comparison.
        const int pageTop = qMin(top, lastTop);
        page->fill(Qt::white);
        QPainter painter(page);
        painter.setFont(font);
        // Follows the font set on the painter, so that it is set only when underlining changes. It
        // starts anew with each page because the painter does.
        bool isUnderlined = false;
        for (const Row &row : rows) {
            // Skips rows wholly above or below the page; a row cut by a page's edge is painted on
            // both pages.
            if (row.top + row.height <= pageTop || row.top >= pageTop + pageHeight)
                continue;
            for (const Word &word : row.words) {
                if (word.underline != isUnderlined) {
                    isUnderlined = word.underline;
                    painter.setFont(isUnderlined ? underlined : font);
                }
                // Word places are taken in the row, the sentence's offset included.
                painter.drawText(QPoint(row.left + word.pos.x(),
                                        row.top - pageTop + word.pos.y() + metrics.ascent()),
                                 word.text);
            }
        }
        if (top >= lastTop)
            break;
    }
}

// Nanoseconds of the quickest run. runs must be at least 1, otherwise the starting maximum comes
// back.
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
        // setValue stops at the maximum, so the last step shows the end of the content even when y
        // is past it. The check comes after rendering, so a tree that needs no scrolling is still
        // rendered once.
        bar->setValue(y);
        tree->viewport()->render(page);
        if (y >= bar->maximum())
            break;
    }
    // Back to the top, so the next measurement starts from the same place.
    bar->setValue(0);
}

// A baseline of 0 counts as 1 ns, which avoids a division by zero.
double ratio(qint64 measured, qint64 baseline)
{
    return double(measured) / double(std::max<qint64>(baseline, 1));
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first and so destroyed last: the folder is removed only after the application and
    // the scene, which work on files in it, are gone.
    QTemporaryDir home;
    useBenchHome(home.path());
    // Qt chooses its platform while QApplication is constructed, so this has to be set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);

    BenchContext context;
    context.root = home.path() + "/Bench";
    EditorContext::setInstance(&context);
    const QString data = context.root + "/data";
    for (const char *folder : { "/scenes", "/misc", "/props", "/maps" })
        QDir().mkpath(data + folder);
    // The same library is saved for the editor to load and handed to largeScene, so the function
    // names in the trigger are ones the editor knows.
    const ruravor::TsLibrary lib = library();
    SaveProtobufFile(lib, data + "/misc/bench.tlib.txt", true);
    ruravor::PropDef player;
    player.set_ui_name("Player");
    player.add_views()->mutable_texture()->set_filename("player.png");
    SaveProtobufFile(player, data + "/props/chars_icon_playerIcon.pb.txt", true);
    player.set_ui_name("Spawner");
    SaveProtobufFile(player, data + "/props/system_spawner_playerSpawner.pb.txt", true);
    // The scene names its map "empty", so a map file of that name is saved for it.
    SaveProtobufFile(ruravor::MapDef(), data + "/maps/empty.qvm.txt", true);
    SaveProtobufFile(largeScene(lib), data + "/scenes/large.qvt.txt", true);
    RegisterContentPack(ContentPackRegistry(), "bench", "Bench",
                        context.root + "/project.cpack.txt", context.root, QString(), false, false,
                        nullptr);
    // The files are entered one by one, after all of them are saved. The folder is given relative
    // to the root: mid() cuts the root off and leaves, for example, "/data/scenes".
    ProjectFileIndex *index = ProjectFileIndex::instance();
    QDirIterator files(data, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        index->addFile(ProjectFileIndex::fileKey(QFileInfo(path).fileName()), "bench",
                       QFileInfo(path).path().mid(context.root.size()), path, false, false);
    }

    SceneDocument scene;
    // The libraries are loaded after the index is filled and before the scene that uses their
    // functions is opened.
    scene.editorLibraries()->load();
    // Just one trigger is expected, since treeAt(0) below is taken to be the large one.
    if (!scene.openScene(index->getProjectFile("large.qvt"))
        || int(scene.sceneModel()->order(SceneObjectKind::Trigger).size()) != 1) {
        std::fprintf(stderr, "the scene did not open\n");
        return 1;
    }
    TriggerViews views(&scene);
    TriggerModel *model = views.treeAt(0);

    // 1. setTrigger and one render of every page, against measuring and painting the words of
    // the same rows, page by page, with QPainter.
    QImage page(900, 600, QImage::Format_ARGB32_Premultiplied);
    // Making the widget, showing it, rendering its pages and destroying it at the end of the
    // lambda all count in the time.
    const auto showAndRender = [&] {
        SceneDataTrigger widget(model, false);
        widget.resize(900, 640);
        widget.show();
        renderAllPages(widget.treeView(), &page);
    };
    // The rows' places and words, taken from a shown tree and from row widgets of copies of
    // the calls, outside the timing.
    QList<Row> rows;
    int pageHeight = 0;
    int contentHeight = 0;
    QFont rowFont;
    {
        // Lives only in this block, so it is gone before the timing starts. Its size is that of
        // the timed widget, otherwise the page height and the places of the rows would not fit the
        // comparison.
        SceneDataTrigger widget(model, false);
        widget.resize(900, 640);
        widget.show();
        TriggerDisplayTree *shownTree = widget.treeView();
        renderAllPages(shownTree, &page);
        rows = treeRows(shownTree, model, &scene);
        pageHeight = shownTree->viewport()->height();
        // The maximum is the distance the content can scroll, so with one viewport height added it
        // is the full height of the content.
        contentHeight = pageHeight + shownTree->verticalScrollBar()->maximum();
        TriggerListItemWidget probe;
        auto *label = new QLabel(&probe);
        // A style sheet's font reaches a label only when it is polished, which normally happens on
        // showing; this one is never shown, so it is asked for here.
        label->ensurePolished();
        rowFont = label->font();
    }
    int wordCount = 0;
    for (const Row &row : std::as_const(rows))
        wordCount += int(row.words.size());
    const auto paintRows = [&] { paintWords(rows, pageHeight, contentHeight, rowFont, &page); };
    qint64 shown = std::numeric_limits<qint64>::max();
    qint64 painted = shown;
    // The two sides take turns, so that a burst of load on the machine spoils one run of each and
    // the best of three can still be fair.
    for (int i = 0; i < 3; ++i) {
        painted = std::min(painted, fastest(1, paintRows));
        shown = std::min(shown, fastest(1, showAndRender));
    }

    // 2. Opening the live editor on a condition row, against a bare row of the same labels (its
    // words, fonts and places, in the rows' style) made and shown in the same place. The
    // editor makes its menus' entries on the first click, outside this timing.
    SceneDataTrigger widget(model, false);
    widget.resize(900, 640);
    widget.show();
    TriggerDisplayTree *tree = widget.treeView();
    // The second row under the conditions. The second condition stored by largeScene is n = 51, a
    // plain call and no junction: function 1000 + 357 = 1357 with the int 51 and the float 12.75.
    QStandardItem *conditionItem = model->conditionsItem->child(1);
    const QModelIndex conditionRow = conditionItem->index();
    const auto closeEditor = [&] {
        tree->setCurrentIndex(QModelIndex());
        // No event loop runs here, so widgets given to deleteLater would pile up over the runs
        // unless their deletion is sent by hand.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto openEditor = [&] {
        // The row has to stop being current first, as setting the same current index again changes
        // nothing. This happens before the clock starts, so closing isn't timed.
        closeEditor();
        QElapsedTimer clock;
        clock.start();
        tree->setCurrentIndex(conditionRow);
        return clock.nsecsElapsed();
    };
    qint64 opened = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 5; ++i)
        opened = std::min(opened, openEditor());
    // The last round left the editor open; it is closed so that the bare rows are made in a tree
    // without it.
    closeEditor();
    const QList<Word> editorWords =
        callWords(model, scene.editorLibraries()->functionLists().value(1),
                  *model->functions.value(conditionRow.data(TriggerModel::RowIdRole).toInt()), 1);
    const QPoint rowPlace = tree->visualRect(conditionRow).topLeft();
    const auto bareRow = [&] {
        QElapsedTimer clock;
        clock.start();
        // The tree's style reaches it as it reaches the editor's row.
        auto *row = new QWidget(tree->viewport());
        for (const Word &word : editorWords) {
            auto *label = new QLabel(row);
            // With the default format a label first examines its text for rich text, work that has
            // no place in a bare baseline.
            label->setTextFormat(Qt::PlainText);
            label->setText(word.text);
            if (word.underline) {
                QFont font = label->font();
                font.setUnderline(true);
                label->setFont(font);
            }
            label->move(word.pos);
        }
        row->move(rowPlace);
        row->show();
        // Read before the delete, so only making and showing the row is timed.
        const qint64 elapsed = clock.nsecsElapsed();
        delete row;
        return elapsed;
    };
    qint64 bareOpened = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 5; ++i)
        bareOpened = std::min(bareOpened, bareRow());

    // 3. A stored edit's commit and close (reset, expand, render every page), against
    // measuring and painting the words of every page again.
    const auto commit = [&] {
        // Opening the editor is the second measurement's business and stays outside this clock.
        tree->setCurrentIndex(conditionRow);
        auto *editor = qobject_cast<TriggerListItemWidget *>(tree->indexWidget(conditionRow));
        if (!editor)
            return qint64(0);
        QElapsedTimer clock;
        clock.start();
        // No value of the row is changed here. The flag is raised by hand in place of an edit, and
        // before the editor is told to finish.
        model->commitPending = true;
        editor->editingShouldFinish();
        renderAllPages(tree, &page);
        return clock.nsecsElapsed();
    };
    const auto repaintRows = [&] {
        QElapsedTimer clock;
        clock.start();
        // The words gathered before the commits still serve, since the commits change no value.
        paintWords(rows, pageHeight, contentHeight, rowFont, &page);
        return clock.nsecsElapsed();
    };
    qint64 committed = std::numeric_limits<qint64>::max();
    qint64 repainted = committed;
    for (int i = 0; i < 3; ++i) {
        committed = std::min(committed, commit());
        repainted = std::min(repainted, repaintRows());
    }

    // The times are kept in nanoseconds and divided by 1e6 for printing. Each goal stands twice,
    // in the text and in the call of atMost, and both have to be changed together.
    std::printf("trigger of %lld rows, %d words; the opened row has %d labels\n",
                static_cast<long long>(rows.size()), wordCount, int(editorWords.size()));
    std::printf("1. setTrigger + render every page: %.1f ms, words painted %.1f ms, ratio %.2f "
                "(goal <= 3)\n",
                shown / 1e6, painted / 1e6, atMost(ratio(shown, painted), 3));
    std::printf("2. open a condition row's editor: %.1f ms, a bare row of its labels %.1f ms, "
                "ratio %.2f (goal <= 2)\n",
                opened / 1e6, bareOpened / 1e6, atMost(ratio(opened, bareOpened), 2));
    std::printf("3. commit and close, reset, render every page: %.1f ms, words painted %.1f ms, "
                "ratio %.2f (goal <= 3)\n",
                committed / 1e6, repainted / 1e6, atMost(ratio(committed, repainted), 3));
    // The context is a local of main, so the pointer to it is withdrawn before it goes out of
    // scope.
    EditorContext::setInstance(nullptr);
    return goalsExitCode();
}
