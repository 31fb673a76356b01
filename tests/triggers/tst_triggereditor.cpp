/*
 * Drives the trigger editor with synthesized mouse, key, menu and drop events on a fixture scene,
 * and checks the model's rows, the pixels drawn and whether the window counts as modified. A test
 * takes a trigger of the scene or builds a model of its own, shows it in an editor widget and
 * hovers a row, which puts a live widget on that row. Edits made through that widget are read back
 * from the model as protobuf blocks. The scene is reopened and the function clipboard emptied
 * before each test, so tests may change triggers freely. Models built by a test refer to that
 * scene and are dropped before it is replaced.
 */
#include "itemeditordialog.h"
#include "mainwindow.h"
#include "modaldriver.h"
#include "modalwatcher.h"
#include "objectnamesrevision.h"
#include "projectfileindex.h"
#include "regiondata.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "triggerdata.h"
#include "triggerdisplaytree.h"
#include "triggereditorpopup.h"
#include "triggerfixture.h"
#include "triggerfunctionclipboard.h"
#include "triggerfunctionwidget.h"
#include "triggerlistheaderwidget.h"
#include "triggerlistitemwidget.h"
#include "triggermodel.h"
#include "triggerwidgetdriving.h"
#include "variablewidgetaction.h"

#include <google/protobuf/text_format.h>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

namespace {

// Reads the category through toBlock, so it sees the calls as they would be written rather than
// the text the rows display. A first argument holding a string is appended after a colon, so a
// message A reads "Show Message:A", while a call whose first argument is a number or a nested call
// gives its bare name.
QStringList callNames(TriggerModel *model, QStandardItem *category)
{
    // toBlock hands over a new block that the caller must delete.
    std::unique_ptr<ruravor::TsBlock> block(model->toBlock(category));
    QStringList names;
    for (const ruravor::TsCall &call : block->ops()) {
        QString name = QString::fromStdString(call.functionname());
        if (call.args_size() > 0 && call.args(0).has_string_value())
            name += ":" + QString::fromStdString(call.args(0).string_value());
        names.append(name);
    }
    return names;
}

// Counts the widgets made while it lives.
class WidgetCount : public QObject
{
public:
    // A filter on the application object sees the events of all objects living in the main thread,
    // so widgets are counted wherever they are made. The filter is taken off again in the
    // destructor, which limits the count to this object's scope.
    WidgetCount() { qApp->installEventFilter(this); }
    ~WidgetCount() override { qApp->removeEventFilter(this); }
    int made = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt tells a parent of a new child with ChildAdded, so a widget is counted when it gets a
        // parent. A top-level widget made without one is not counted.
        if (event->type() == QEvent::ChildAdded
            && static_cast<QChildEvent *>(event)->child()->isWidgetType())
            ++made;
        // False lets the event travel on, so counting changes nothing for the widgets watched.
        return false;
    }
};

// A row as its hidden row widget showed it when rows were rendered from widgets.
QImage renderedRow(TriggerListItemWidget *row, const QSize &canvas)
{
    // The canvas may be larger than the row. What lies outside the row stays transparent, so that
    // anything another painting puts there shows up when two images are compared.
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill two equal rows could compare as
    // different.
    image.fill(Qt::transparent);
    QPixmap pixmap(row->size());
    pixmap.fill(Qt::transparent);
    // Rendering goes to a pixmap of the row's own size first, which cuts the drawing at the row's
    // edges before it is copied to the top left of the canvas.
    row->render(&pixmap, QPoint(), QRegion(QRect(QPoint(), row->size())),
                QWidget::DrawWindowBackground | QWidget::DrawChildren);
    QPainter painter(&image);
    painter.drawPixmap(QPoint(), pixmap);
    return image;
}

// A row as the tree's delegate paints it.
QImage paintedRow(TriggerDisplayTree *tree, QStandardItem *row)
{
    // The delegate is called directly with a rectangle moved to the origin, so the picture does
    // not depend on where the row stands in the tree. The 200 extra pixels of width keep whatever
    // is painted past the row's right edge.
    const QRect place = tree->visualRect(row->index());
    QImage image(place.size() + QSize(200, 0), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(), place.size());
    tree->itemDelegate()->paint(&painter, option, row->index());
    return image;
}

// Keeps a model on show in an editor widget for as long as a test's scope lasts. The model stays
// the property of whoever made it and has to outlive the hovering done through this object.
class Shown
{
public:
    explicit Shown(TriggerModel *model, bool hideOptions = false)
        : widget(model, hideOptions)
    {
        // The fixed size gives the tree the same room in all tests that use this class; the tests
        // find rows by their visual rectangles, so the widget has to be shown before they ask.
        widget.resize(900, 500);
        widget.show();
        // A failing QVERIFY returns from this constructor alone. The test is marked as failed, but
        // its body still goes on with the widget.
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }

    // Moves the mouse to the middle of the row and returns the widget the tree then has there, a
    // header widget or a row's editor. The result is null if nothing opened, so callers cast it
    // with qobject_cast, which passes null through, and verify the outcome.
    QWidget *hover(const QModelIndex &index)
    {
        TriggerDisplayTree *tree = widget.treeView();
        hoverAt(tree, tree->visualRect(index).center());
        return tree->indexWidget(index);
    }

    SceneDataTrigger widget;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the test of the same name, which then runs once for each table row.
class TestTriggerEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test and again before each row of a data table, so one row's edits never
    // reach the next.
    void init();
    void cleanupTestCase();

    void rowsAndHeaders();
    void rowWidgetSetUp();
    void paintedRowsLookLikeRowWidgets_data();
    void paintedRowsLookLikeRowWidgets();
    void hoverOpensTheEditorAndKeysKeepIt();
    void plusAppendsTheDefault();
    void headerPaste();
    void usesFollowTheEditedTrigger();
    void optionBoxes();
    void drags_data();
    void drags();
    void foreignDropsAreRefused();
    void editorGeometryAndCommit();
    void otherScriptsLeaveTheSceneUnmodified_data();
    void otherScriptsLeaveTheSceneUnmodified();
    void popupOkAndCancel();
    void unknownFunctionsGoToTheirLoader();
    void valueEntryInAMenu_data();
    void valueEntryInAMenu();
    void valueEntryProperties();
    void decimalsSurviveTheMenu();
    void hostsMayDeleteTheirModels();
    void itemEditorForm_data();
    void itemEditorForm();
    void multiLineTextsGrowTheirRow();
    void rowsAreLaidOutOncePerChange();

private:
    TriggerModel *threeCalls();

    // Made in initTestCase and deleted by hand in cleanupTestCase, after the model below has been
    // let go.
    TriggerFixture *m_fixture = nullptr;
    // Owns the model a test builds for itself. It is a member rather than a local so that
    // threeCalls can hand out a plain pointer that stays valid until the next reset.
    std::unique_ptr<TriggerModel> m_model;
};

void TestTriggerEditor::initTestCase()
{
    m_fixture = new TriggerFixture;
    QVERIFY(m_fixture->open());
}

void TestTriggerEditor::init()
{
    // The old model was built on the scene that is about to be replaced, so it goes first.
    m_model.reset();
    QVERIFY(m_fixture->reopenScene());
    // The clipboard is shared by the whole program. A function copied in one test would otherwise
    // still be there in the next, and headerPaste needs to begin with nothing to paste.
    TriggerFunctionClipboard::clear();
}

void TestTriggerEditor::cleanupTestCase()
{
    // Left to the member's own destructor, the model would outlive the fixture and the scene it
    // refers to.
    m_model.reset();
    delete m_fixture;
}

// A script of one actions category holding A, B and C, as a conversation would have it.
TriggerModel *TestTriggerEditor::threeCalls()
{
    ruravor::TsTriggerDef def;
    // The script also gets a fourth action, D, naming a function the library lacks, and one
    // condition. D shows that unknown calls survive editing, and the condition gives drags a
    // target in another category.
    for (const char *text : { "A", "B", "C" })
        *def.mutable_actions()->add_ops() = makeCall("Show Message", { stringValue(text) });
    *def.mutable_actions()->add_ops() = makeCall("Lost Effect", { stringValue("D") });
    *def.mutable_conditions()->add_ops() = makeCall("No Condition");
    // A category whose caption is empty is left out of the model, so this one has conditions and
    // actions but neither events nor else actions. The returned pointer remains owned by m_model.
    m_model.reset(new TriggerModel(m_fixture->scene(), &def, "", "Only if:", "Then:", ""));
    return m_model.get();
}

void TestTriggerEditor::rowsAndHeaders()
{
    // Watch has all four categories filled, which lets one trigger cover the headers as well as
    // the call rows.
    TriggerModel *watch = m_fixture->trigger("Watch");
    Shown shown(watch);
    QVERIFY(!m_fixture->window()->isWindowModified());
    TriggerDisplayTree *tree = shown.widget.treeView();
    // The order of the captions is also the numbering of categories used throughout these tests: 0
    // events, 1 conditions, 2 actions, 3 else actions.
    const QStringList captions = { "When:", "If:", "Do:", "Otherwise:" };
    QCOMPARE(watch->itemModel->rowCount(), 4);
    for (int category = 0; category < 4; ++category) {
        const QModelIndex header = watch->itemModel->index(category, 0);
        QVERIFY(tree->isExpanded(header));
        QVERIFY(tree->visualRect(header).height() >= 18);
        auto *headerWidget = qobject_cast<TriggerListHeaderWidget *>(shown.hover(header));
        QVERIFY(headerWidget);
        // The header widget has to fit inside its row, which was just checked to be at least 18
        // pixels high.
        QVERIFY(headerWidget->height() <= 16);
        QCOMPARE(headerWidget->findChild<QLabel *>("headerLbl")->text(), captions.at(category));
        for (int row = 0; row < watch->itemModel->rowCount(header); ++row) {
            // Call rows are children of their category's row, so their indexes need the header as
            // parent.
            const QModelIndex call = watch->itemModel->index(row, 0, header);
            QVERIFY(tree->visualRect(call).height() >= 18);
            // A call row is as high as its sentence and carries its function's name.
            QCOMPARE(tree->visualRect(call).height(),
                     qMax(18, call.data(Qt::SizeHintRole).toSize().height()));
            QVERIFY(!call.data().toString().isEmpty() && call.data().toString() != ".");
        }
    }
    auto *remove =
        qobject_cast<TriggerListItemWidget *>(shown.hover(watch->actionsItem->child(0)->index()))
            ->findChild<QToolButton *>("ItemRemoveBtn");
    QCOMPARE(remove->toolTip(), QStringLiteral("Remove this List Item."));
    QVERIFY(remove->text().isEmpty());
    // The stacked AND row is taller than one line.
    QVERIFY(tree->visualRect(watch->conditionsItem->child(2)->index()).height() > 21);
    // Showing (and painting) changed nothing.
    shown.widget.grab();
    QVERIFY(!m_fixture->window()->isWindowModified());
}

// Calls initListItem directly on a widget outside any tree, with a row borrowed from Watch, to see
// what it writes into that row and what it keeps when it is called again.
void TestTriggerEditor::rowWidgetSetUp()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    SceneDocument *scene = m_fixture->scene();
    QStandardItem *row = watch->actionsItem->child(1);
    // A row does not hold its function but an id under RowIdRole, and the model's functions map
    // leads from the id to the bound function. The other tests reach the call behind a row in the
    // same way.
    ruravor::TsFunction *function =
        watch->functions.value(row->data(TriggerModel::RowIdRole).toInt());
    // A known text and no size hint make it visible whether initListItem wrote to the row.
    row->setData(QStringLiteral("before"), Qt::DisplayRole);
    row->setData(QVariant(), Qt::SizeHintRole);

    TriggerListItemWidget fresh;
    // The message has to be announced before the call that prints it. Qt Test also fails the test
    // if the message never comes, so this line checks that a missing function is reported.
    QTest::ignoreMessage(QtDebugMsg, "ERROR!!! MISSING FUNCTION WHEN INITIALIZING LISTITEM!!!");
    fresh.initListItem(watch, scene->editorLibraries()->functionLists().at(2), nullptr, 2, row,
                       false);
    // Without a function the widget gets no sentence and the row keeps its text and its unset size
    // hint.
    QVERIFY(!fresh.functionWidget);
    QCOMPARE(row->text(), QStringLiteral("before"));
    QVERIFY(!row->data(Qt::SizeHintRole).isValid());

    fresh.initListItem(watch, scene->editorLibraries()->functionLists().at(2), function, 2, row,
                       false);
    TriggerFunctionWidget *sentence = fresh.functionWidget;
    QVERIFY(sentence);
    fresh.initListItem(watch, scene->editorLibraries()->functionLists().at(2), function, 2, row,
                       false);
    // Setting up the same function again reuses the sentence widget. A second one would lie on top
    // of the first, which the count of direct children rules out.
    QCOMPARE(fresh.functionWidget, sentence);
    QCOMPARE(
        fresh.findChildren<TriggerFunctionWidget *>(QString(), Qt::FindDirectChildrenOnly).size(),
        1);
    QCOMPARE(sentence->pos(), QPoint(20, 0));
    QCOMPARE(row->text(), QStringLiteral("Show Message"));
    // The width is the sentence's own plus the offset at which the content frame begins, so with
    // the frame at 20 a sentence 100 wide needs 120. The row's size hint and the widget's minimum
    // size must both be this value, or the editor and its row would differ in size.
    const QSize size(sentence->width() + fresh.findChild<QFrame *>("contentFrame")->x(),
                     sentence->height());
    QCOMPARE(row->data(Qt::SizeHintRole).toSize(), size);
    QCOMPARE(fresh.minimumSize(), size);

    // A press without a view starts nothing.
    watch->view = nullptr;
    QTest::mousePress(&fresh, Qt::LeftButton, {}, QPoint(30, 5));

    // An else row offers the effect functions, as an actions row does.
    Shown shown(watch);
    auto *elseRow = qobject_cast<TriggerListItemWidget *>(
        shown.hover(watch->elseActionsItem->child(0)->index()));
    QVERIFY(elseRow);
    // Categories 2 and 3 share the function list at index 2, while the widget still remembers
    // category 3. This is why the painting test picks its list with qMin(category, 2).
    QCOMPARE(elseRow->functionList, scene->editorLibraries()->functionLists().at(2));
    QCOMPARE(elseRow->category, 3);
}

// Each table row gives a category number and one call in protobuf text format. The small lambdas
// build that text from the inside out, so a nested call is written as an argument of the call
// around it.
void TestTriggerEditor::paintedRowsLookLikeRowWidgets_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("call"); // in the text format
    // Calls and values in the text format.
    const auto call = [](const char *function, const QStringList &args = {}) {
        // For example, call("Wait", { "float_value: 0.125" }) gives functionName: "Wait" args {
        // float_value: 0.125 }.
        QString text = QStringLiteral("functionName: \"%1\"").arg(QLatin1String(function));
        for (const QString &arg : args)
            text += QStringLiteral(" args { %1 }").arg(arg);
        return text;
    };
    const auto nested = [](const QString &text) { return "call_value { " + text + " }"; };
    const auto text = [](const char *value) {
        // The value is put between the quotes without escaping. That is why some rows below use
        // raw strings: their backslash sequences must reach the protobuf parser, which turns them
        // into the line break or the bytes meant.
        return QStringLiteral("string_value: \"%1\"").arg(value);
    };
    const auto getter = [&](const char *type, const char *id) {
        return nested(
            call(QByteArray("Get Map Item (").append(type).append(')').constData(), { text(id) }));
    };
    const QString guard = getter("Actor", TriggerFixture::GuardId);
    const QString sum = nested(call("Sum", { "int_value: 1", "int_value: 2" }));
    const QString junction = call("AND",
                                  { nested(call("Actor Is Alive", { guard })),
                                    nested(call("Compare Int", { sum, "int_value: 4" })) });
    QTest::newRow("words only") << 2 << call("No Effect");
    QTest::newRow("text, markup and an ampersand")
        << 2 << call("Show Message", { text("<b>Halt</b> & wait") });
    QTest::newRow("two lines") << 2 << call("Show Message", { text(R"(one\ntwo)") });
    // The octal escapes are single bytes, which the parser joins into the UTF-8 text of the
    // argument.
    QTest::newRow("right to left")
        << 2 << call("Show Message", { text(R"(\327\251\327\234\327\225\327\235)") });
    QTest::newRow("float") << 2 << call("Wait", { "float_value: 0.125" });
    QTest::newRow("nested getter") << 1 << call("Actor Is Alive", { guard });
    QTest::newRow("nested call in brackets") << 1 << call("Compare Int", { sum, "int_value: 4" });
    QTest::newRow("stacked junction") << 1 << junction;
    // The same junction as in the row before, now standing where a number belongs, inside the
    // sentence of another call.
    QTest::newRow("junction cut off in a row")
        << 1 << call("Compare Int", { nested(junction), "int_value: 4" });
    QTest::newRow("getter texts starting with j, ending in a space")
        << 2 << call("Teleport", { getter("Item", "jetty"), getter("Item", "gap ") });
    QTest::newRow("missing object") << 2 << call("Teleport", { getter("Actor", "nobody") });
    // With no arguments given, the call has to be filled in by the code that shows it. The test
    // later compares how the widget and the painting did so.
    QTest::newRow("unset arguments") << 2 << call("Teleport");
    QTest::newRow("nested call with an extra argument")
        << 1
        << call("Actor Is Alive",
                { nested(call("Get Map Item (Actor)",
                              { text(TriggerFixture::GuardId), "int_value: 9" })) });
    QTest::newRow("unknown function") << 2 << call("Lost Effect", { text("D") });
    QTest::newRow("unknown nested call")
        << 2 << call("Show Message", { nested(call("Vanished Getter", { "int_value: 1" })) });
    // This function is not part of the project's library. The test below adds it for its own
    // duration.
    QTest::newRow("empty words, missing parameters")
        << 2 << call("Odd Grammar", { "int_value: 7" });
}

// Shows one call twice, through a row widget and through the tree's delegate, and expects the same
// pixels, size hint, text and completed call from both. The editor that opens on hovering is then
// held against the same picture.
void TestTriggerEditor::paintedRowsLookLikeRowWidgets()
{
    QFETCH(int, category);
    QFETCH(QString, call);
    SceneDocument *scene = m_fixture->scene();
    // The odd function borrows the parameters of Add Score, and only its name and sentence differ.
    // The sentence has two spaces in a row, names one placeholder twice and has another called
    // absent.
    ruravor::TsFunction odd(*scene->editorLibraries()->libraryFunctions().value("Add Score"));
    odd.set_name("Odd Grammar");
    odd.set_grammartext("jolly  gap {{amount}} {{absent}} {{amount}}, end");
    scene->editorLibraries()->insertFunction(std::make_unique<ruravor::TsFunction>(odd));
    // The guard removes the function on each way out, including the early return of a failed
    // check, so the next table row can insert it anew. Being declared before the editor, it runs
    // after the editor has been destroyed.
    const auto forget =
        qScopeGuard([scene] { scene->editorLibraries()->removeFunction("Odd Grammar"); });

    ruravor::TsTriggerDef def;
    // Indexed by category number, this array puts the parsed call into the right block. Asking for
    // the mutable blocks also creates the three that stay empty.
    ruravor::TsBlock *blocks[] = { def.mutable_events(), def.mutable_conditions(),
                                   def.mutable_actions(), def.mutable_elseactions() };
    // The parser fills the newly added call in place and returns false on malformed text, so a
    // mistake in the table fails here rather than as a difference in pixels.
    QVERIFY(google::protobuf::TextFormat::ParseFromString(call.toStdString(),
                                                          blocks[category]->add_ops()));
    m_model.reset(new TriggerModel(m_fixture->scene(), &def, "When:", "If:", "Do:", "Otherwise:"));
    QStandardItem *categories[] = { m_model->eventsItem, m_model->conditionsItem,
                                    m_model->actionsItem, m_model->elseActionsItem };
    QStandardItem *row = categories[category]->child(0);
    ruravor::TsFunction *bound =
        m_model->functions.value(row->data(TriggerModel::RowIdRole).toInt());

    // The row widget showing a copy of the call, before anything paints the row.
    ruravor::TsFunction copy(*bound);
    // A free-standing item takes the text and size hint the widget writes, so the model's own row
    // stays untouched until the delegate paints it.
    QStandardItem widgetRow;
    TriggerListItemWidget widget;
    // The widget works on the copy because showing a call can complete it. Given the bound
    // function itself, it would do the delegate's work beforehand and the comparison of the two
    // calls at the end would prove nothing.
    widget.initListItem(m_model.get(),
                        scene->editorLibraries()->functionLists().at(qMin(category, 2)), &copy,
                        category, &widgetRow, false);
    // The margin of 40 pixels is left empty by the widget's picture, so a delegate that paints
    // beyond the row is caught.
    const QSize canvas(widget.width() + 40, widget.height() + 40);
    const QImage expected = renderedRow(&widget, canvas);

    Shown shown(m_model.get());
    QAbstractItemDelegate *delegate = shown.widget.treeView()->itemDelegate();
    QImage painted(canvas, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    // Counting starts once the editor is on show, so its own widgets are left out and the count
    // covers the painting alone.
    WidgetCount widgets;
    {
        // The inner scope ends the painter before the image is read, compared or saved.
        QPainter painter(&painted);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(), shown.widget.treeView()->visualRect(row->index()).size());
        delegate->paint(&painter, option, row->index());
    }
    // The delegate has to paint the row without making widgets for it.
    QCOMPARE(widgets.made, 0);
    // The two pictures are written to the temporary directory so that a failure can be looked at.
    // The check that fails the test comes after the saving, since it would leave the function at
    // once.
    if (painted != expected) {
        expected.save(QDir::temp().filePath("trigger-row-expected.png"));
        painted.save(QDir::temp().filePath("trigger-row-painted.png"));
    }
    QVERIFY(painted == expected);
    // The row carries what the widget gave it, and the call was completed alike.
    QCOMPARE(row->data(Qt::SizeHintRole).toSize(), widgetRow.data(Qt::SizeHintRole).toSize());
    QCOMPARE(row->text(), widgetRow.text());
    // Both calls began equal, so equal text now means that painting and the widget filled in
    // missing arguments the same way.
    QCOMPARE(textFormat(*bound), textFormat(copy));

    // Labels are sized from the measure the rows share: each as large as QLabel makes itself,
    // word labels at least as wide as their text's advance.
    for (const QLabel *label : widget.findChildren<QLabel *>()) {
        const QSize own = label->sizeHint();
        const int advance = label->fontMetrics().horizontalAdvance(label->text());
        QCOMPARE(label->height(), own.height());
        // Two widths are allowed. If a label's size hint is 40 and the advance of its text is 42,
        // the label may be 40 or 42 wide, but nothing else.
        QVERIFY2(label->width() == own.width() || label->width() == qMax(own.width(), advance),
                 qPrintable(label->text()));
    }
    // The row's editor, which takes the tree's style, looks like the painted row.
    auto *editor = qobject_cast<TriggerListItemWidget *>(shown.hover(row->index()));
    QVERIFY(editor);
    // (It reaches further right, in the row's background.)
    const QRect rowRect(QPoint(), widget.size());
    // Cropping both pictures to the row widget's size leaves the editor's wider background out of
    // the comparison.
    const QImage edited = renderedRow(editor, canvas).copy(rowRect);
    if (edited != expected.copy(rowRect))
        edited.save(QDir::temp().filePath("trigger-row-editor.png"));
    QVERIFY(edited == expected.copy(rowRect));
}

void TestTriggerEditor::hoverOpensTheEditorAndKeysKeepIt()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    Shown shown(watch);
    TriggerDisplayTree *tree = shown.widget.treeView();
    // A QPointer turns null when its widget is deleted, so it tells a surviving editor from one
    // that was closed and opened again.
    QPointer<QWidget> first = shown.hover(watch->actionsItem->child(0)->index());
    QVERIFY(qobject_cast<TriggerListItemWidget *>(first));
    // Item delegates in Qt commonly take these keys as the end of an edit. Here the editor belongs
    // to the hovering mouse, so it must still be the same widget on the same row after each of
    // them.
    for (Qt::Key key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab }) {
        QTest::keyClick(first, key);
        QApplication::processEvents();
        QVERIFY(first);
        QCOMPARE(tree->indexWidget(watch->actionsItem->child(0)->index()), first.data());
    }
    // Moving to another row closes the first editor and opens the other one.
    QPointer<QWidget> second = shown.hover(watch->actionsItem->child(1)->index());
    QVERIFY(second && second != first);
    QTRY_VERIFY(!first);
    // Empty space closes it too.
    hoverAt(tree, QPoint(5, tree->viewport()->height() - 2));
    QTRY_VERIFY(!second);
    QVERIFY(!m_fixture->window()->isWindowModified());
}

void TestTriggerEditor::plusAppendsTheDefault()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    Shown shown(watch);
    QSignalSpy changed(&shown.widget, &SceneDataTrigger::triggerChanged);
    // The default call depends on the category. Actions and else actions share theirs, so the last
    // two entries are equal.
    const QStringList defaults = { "On New Round", "No Condition", "No Effect", "No Effect" };
    QStandardItem *categories[] = { watch->eventsItem, watch->conditionsItem, watch->actionsItem,
                                    watch->elseActionsItem };
    for (int category = 0; category < 4; ++category) {
        // Marking the stack clean before each click makes the later check of the modified window
        // speak for this click and not for an earlier one.
        m_fixture->window()->sceneDocument()->undoStack()->setClean();
        const int before = categories[category]->rowCount();
        auto *header =
            qobject_cast<TriggerListHeaderWidget *>(shown.hover(categories[category]->index()));
        QVERIFY(header);
        QTest::mouseClick(header->findChild<QToolButton *>("ItemAddBtn"), Qt::LeftButton);
        QCOMPARE(categories[category]->rowCount(), before + 1);
        QCOMPARE(callNames(watch, categories[category]).last(), defaults.at(category));
        QVERIFY(m_fixture->window()->isWindowModified());
        // The spy is never cleared, so its count grows by one with each category: 1 after events,
        // 4 after else actions. A click that reported twice would be caught in the next
        // comparison.
        QCOMPARE(changed.count(), category + 1);
    }
    std::unique_ptr<ruravor::TsTriggerDef> def(watch->toTriggerDef());
    // The stored trigger had one event, and the click added the second. Reading the whole
    // definition shows that the added row is written out too.
    QCOMPARE(def->events().ops_size(), 2);
}

void TestTriggerEditor::headerPaste()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    SceneDocument *scene = m_fixture->scene();
    Shown shown(watch);
    QSignalSpy changed(&shown.widget, &SceneDataTrigger::triggerChanged);
    auto *header =
        qobject_cast<TriggerListHeaderWidget *>(shown.hover(watch->elseActionsItem->index()));
    QVERIFY(header);

    // With an empty clipboard there is nothing to paste: the entry is off.
    QStringList entries;
    // Disabled entries are marked in the list, so one comparison checks the texts, the order and
    // the state of the menu's entries.
    const auto readEntries = [&entries](QMenu *menu) {
        entries.clear();
        for (QAction *action : menu->actions())
            entries.append(action->text() + (action->isEnabled() ? "" : " (off)"));
    };
    // The driver has to exist before the right click that opens the menu, and ran() tells
    // afterwards whether a menu came up at all. Without that check a menu that never opened would
    // pass unnoticed.
    PopupDriver empty([&](QMenu *menu) {
        readEntries(menu);
        menu->close();
    });
    rightClick(header);
    QVERIFY(empty.ran());
    QCOMPARE(entries, QStringList({ "Paste Trigger Function (off)" }));
    QCOMPARE(watch->elseActionsItem->rowCount(), 1);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!m_fixture->window()->isWindowModified());

    // A copied action pasted on the else header lands there.
    TriggerFunctionClipboard::copy(*scene->editorLibraries()->function("Wait"), 2);
    // The header is hovered and looked up again rather than reused, as the widget from before the
    // menu need not be the one now on the row.
    header = qobject_cast<TriggerListHeaderWidget *>(shown.hover(watch->elseActionsItem->index()));
    PopupDriver full([&](QMenu *menu) {
        readEntries(menu);
        chooseEntry(menu, { "Paste Trigger Function" });
    });
    rightClick(header);
    QVERIFY(full.ran());
    QCOMPARE(entries, QStringList({ "Paste Trigger Function" }));
    // The pasted call goes to the end of the category. Wait carries no suffix here because its
    // first argument is not a string.
    QCOMPARE(callNames(watch, watch->elseActionsItem), QStringList({ "No Effect", "Wait" }));
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_fixture->window()->isWindowModified());
}

// The uses of the scene's names are counted from the stored triggers: each edit in the editor
// reaches them before the count, and undo brings the count back.
void TestTriggerEditor::usesFollowTheEditedTrigger()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    SceneDocument *scene = m_fixture->scene();
    QUndoStack *stack = m_fixture->window()->sceneDocument()->undoStack();
    const auto uses = [scene] {
        return scene->sceneModel()->nameUses().count(SceneNameKind::Variable, "alarmLevel");
    };
    // The first count is made by hand to have a known start. After it the test asks for no further
    // recount, so the changes in number come from the edits themselves.
    scene->names().recountReferences(false);
    QCOMPARE(uses(), 1);
    Shown shown(watch);
    QStandardItem *compare = watch->conditionsItem->child(0);
    // Copied by value, since the row this function is bound to is removed next.
    ruravor::TsFunction copied =
        *watch->functions.value(compare->data(TriggerModel::RowIdRole).toInt());

    auto *row = qobject_cast<TriggerListItemWidget *>(shown.hover(compare->index()));
    QVERIFY(row);
    QTest::mouseClick(row->findChild<QToolButton *>("ItemRemoveBtn"), Qt::LeftButton);
    QCOMPARE(uses(), 0);

    // The second argument is the category the function comes from, 1 for conditions, to match the
    // header it is pasted on.
    TriggerFunctionClipboard::copy(copied, 1);
    auto *header =
        qobject_cast<TriggerListHeaderWidget *>(shown.hover(watch->conditionsItem->index()));
    QVERIFY(header);
    PopupDriver paste([](QMenu *menu) { chooseEntry(menu, { "Paste Trigger Function" }); });
    rightClick(header);
    QVERIFY(paste.ran());
    QCOMPARE(uses(), 1);
    // The comparison's first parameter holds a nested call whose first argument is the name of the
    // variable. Replacing that string gives a condition that uses gateOpen instead of alarmLevel.
    ruravor::TsFunction changed = *TriggerFunctionClipboard::function();
    *changed.mutable_params(0)->mutable_defaultvalue()->mutable_call_value()->mutable_args(0) =
        stringValue("gateOpen");
    TriggerFunctionClipboard::copy(changed, 1);
    header = qobject_cast<TriggerListHeaderWidget *>(shown.hover(watch->conditionsItem->index()));
    PopupDriver again([](QMenu *menu) { chooseEntry(menu, { "Paste Trigger Function" }); });
    rightClick(header);
    QVERIFY(again.ran());
    // The first pasted condition is still there, so alarmLevel keeps its one use while gateOpen
    // gains one.
    QCOMPARE(uses(), 1);
    QCOMPARE(scene->sceneModel()->nameUses().count(SceneNameKind::Variable, "gateOpen"), 1);

    // Three edits are on the stack and are undone newest first: the gateOpen paste, the alarmLevel
    // paste and the removal. The uses of alarmLevel go from 1 to 0 and back to 1, and the stack
    // ends where it was clean.
    stack->undo();
    QCOMPARE(scene->sceneModel()->nameUses().count(SceneNameKind::Variable, "gateOpen"), 0);
    stack->undo();
    QCOMPARE(uses(), 0);
    stack->undo();
    QCOMPARE(uses(), 1);
    QVERIFY(stack->isClean());
}

void TestTriggerEditor::optionBoxes()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    TriggerModel *legacy = m_fixture->trigger("Legacy");
    // Retained as stored: the shown tree takes the option.
    TriggerData *stored = m_fixture->scene()->sceneModel()->findTrigger(legacy->objectId);
    // The stored definition is copied, changed and handed back whole, and setStored takes over the
    // copy.
    auto retained = std::make_unique<ruravor::TsTriggerDef>(stored->stored());
    retained->set_is_oneshot(false);
    stored->setStored(std::move(retained));
    // The model must be updated in place. A new model would leave an editor that shows the old one
    // with outdated options.
    QCOMPARE(m_fixture->trigger("Legacy"), legacy);
    QVERIFY(!legacy->is_oneshot);
    // The scene as opened: its steps start from it.
    m_fixture->window()->getActiveScene()->dataUndo().resetBaseline();
    Shown shown(watch);
    auto *active = shown.widget.findChild<QCheckBox *>("activeAtMapStartBox");
    auto *retain = shown.widget.findChild<QCheckBox *>("retainTriggerBox");
    QVERIFY(active->isVisible() && retain->isVisible());
    QCOMPARE(active->text(), QStringLiteral("Active at map start"));
    QCOMPARE(retain->text(), QStringLiteral("Retain this Trigger after firing"));
    QVERIFY(active->isChecked());
    QVERIFY(!retain->isChecked()); // one-shot by default
    // Switching triggers sets both boxes from the new one. Doing so must not pass for an edit, or
    // merely selecting a trigger would modify the scene.
    shown.widget.setTrigger(legacy, false);
    QVERIFY(!active->isChecked());
    QVERIFY(retain->isChecked());
    QVERIFY(!m_fixture->window()->isWindowModified());

    QSignalSpy changed(&shown.widget, &SceneDataTrigger::triggerChanged);
    // The retain box is the inverse of is_oneshot: clearing it makes the trigger one-shot. Each
    // box may change its own option alone, so isActive has to stay false here.
    QTest::mouseClick(retain, Qt::LeftButton);
    QVERIFY(legacy->is_oneshot);
    QVERIFY(!legacy->isActive);
    QVERIFY(m_fixture->window()->isWindowModified());
    m_fixture->window()->sceneDocument()->undoStack()->setClean();
    QTest::mouseClick(active, Qt::LeftButton);
    QVERIFY(legacy->isActive);
    QVERIFY(legacy->is_oneshot);
    QVERIFY(m_fixture->window()->isWindowModified());
    // The spy was made after the switch to the Legacy trigger, so the two signals are those of the
    // two clicks.
    QCOMPARE(changed.count(), 2);
    std::unique_ptr<ruravor::TsTriggerDef> def(legacy->toTriggerDef());
    QVERIFY(def->isactive() && def->is_oneshot());

    // Hidden options; without a trigger the boxes change nothing.
    shown.widget.setTrigger(watch, true);
    QVERIFY(!shown.widget.findChild<QFrame *>("optionsFrame")->isVisible());
    shown.widget.setTrigger(watch, false);
    QVERIFY(shown.widget.findChild<QFrame *>("optionsFrame")->isVisible());
    shown.widget.setTrigger(nullptr, false);
    // The earlier clicks left the window modified. Only from a clean stack can the test see that a
    // click without a trigger changes nothing.
    m_fixture->window()->sceneDocument()->undoStack()->setClean();
    QTest::mouseClick(active, Qt::LeftButton);
    QVERIFY(!m_fixture->window()->isWindowModified());
    QVERIFY(!shown.widget.treeView()->model());
}

// The rows begin as A B C D, and a drop puts the dragged row directly before its target. A on C
// therefore gives B A C D, while A on B leaves the order alone because A already stands before B.
void TestTriggerEditor::drags_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("target"); // a row number, "other", "header" or "space"
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("order");
    QTest::newRow("C on A") << 2 << "0" << Qt::LeftButton << "C A B D";
    QTest::newRow("A on C") << 0 << "2" << Qt::LeftButton << "B A C D";
    QTest::newRow("A on B") << 0 << "1" << Qt::LeftButton << "A B C D";
    QTest::newRow("A on itself") << 0 << "0" << Qt::LeftButton << "A B C D";
    QTest::newRow("unknown call D on A") << 3 << "0" << Qt::LeftButton << "D A B C";
    QTest::newRow("another category") << 0 << "other" << Qt::LeftButton << "A B C D";
    QTest::newRow("a header") << 1 << "header" << Qt::LeftButton << "A B C D";
    QTest::newRow("empty space") << 1 << "space" << Qt::LeftButton << "A B C D";
    QTest::newRow("a right press drags nothing") << 2 << "0" << Qt::RightButton << "A B C D";
}

void TestTriggerEditor::drags()
{
    QFETCH(int, from);
    QFETCH(QString, target);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, order);
    TriggerModel *model = threeCalls();
    Shown shown(model, true);
    TriggerDisplayTree *tree = shown.widget.treeView();
    QSignalSpy changed(&shown.widget, &SceneDataTrigger::triggerChanged);
    QStandardItem *actions = model->actionsItem;
    // The target "space" leaves this index invalid, which is what the tree has for a point without
    // a row.
    QModelIndex to;
    if (target == "other")
        to = model->conditionsItem->child(0)->index();
    else if (target == "header")
        to = actions->index();
    else if (target != "space")
        to = actions->child(target.toInt())->index();
    // A press on a row's editor starts its drag (under the offscreen platform the drag itself
    // ends at once); the view's drop step then moves the row before the target.
    auto *editor =
        qobject_cast<TriggerListItemWidget *>(shown.hover(actions->child(from)->index()));
    QVERIFY(editor);
    QTest::mousePress(editor, button, {}, QPoint(30, 5));
    // Lets whatever the press has put in the event queue run before the drop step is called.
    QApplication::processEvents();
    tree->moveDraggedRow(to);
    // callNames gives texts such as "Show Message:A", and the section after the colon is the
    // letter, so the whole category can be compared as one short string.
    QStringList letters;
    for (const QString &call : callNames(model, actions))
        letters.append(call.section(':', 1));
    QCOMPARE(letters.join(' '), order);
    const bool moved = order != "A B C D";
    // A drop that leaves the order as it was must not be reported as a change.
    QCOMPARE(changed.count(), moved ? 1 : 0);
    // The script is not one of the scene's triggers: its host marks its own document.
    QVERIFY(!m_fixture->window()->isWindowModified());
    // The moved row keeps its bound function: the unknown call is written back unchanged.
    std::unique_ptr<ruravor::TsBlock> block(model->toBlock(actions));
    QCOMPARE(block->ops_size(), 4);
    // The place of D in the expected order is also its index in the block: with "D A B C" it is
    // call 0.
    QCOMPARE(textFormat(block->ops(order.split(' ').indexOf("D"))),
             textFormat(makeCall("Lost Effect", { stringValue("D") })));
}

// Sends a drag that did not start in this tree through its three stages, enter, move and drop.
// Each one has to be refused by itself, since a later event can arrive whatever became of the
// earlier one.
void TestTriggerEditor::foreignDropsAreRefused()
{
    TriggerModel *model = threeCalls();
    Shown shown(model, true);
    TriggerDisplayTree *tree = shown.widget.treeView();
    QMimeData mime;
    mime.setText("foreign");
    const QPoint target = tree->visualRect(model->actionsItem->child(0)->index()).center();
    QDragEnterEvent enter(target, Qt::MoveAction, &mime, Qt::LeftButton, {});
    // Item views receive their drag events through the viewport, not through the tree widget
    // itself.
    QApplication::sendEvent(tree->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    QDragMoveEvent move(target, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &move);
    QVERIFY(!move.isAccepted());
    QDropEvent drop(QPointF(target), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(
        callNames(model, model->actionsItem),
        QStringList({ "Show Message:A", "Show Message:B", "Show Message:C", "Lost Effect:D" }));
}

void TestTriggerEditor::editorGeometryAndCommit()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    Shown shown(watch);
    TriggerDisplayTree *tree = shown.widget.treeView();
    const QModelIndex index = watch->actionsItem->child(0)->index();
    QPointer<QWidget> editor = shown.hover(index);
    QVERIFY(editor);
    QStyleOptionViewItem option;
    option.rect = tree->visualRect(index);
    QAbstractItemDelegate *delegate = tree->itemDelegate();
    // Views may ask for an editor's geometry again and again. Computed twice from the same row it
    // must not change, as it would if the editor's current place were added in each time.
    delegate->updateEditorGeometry(editor, option, index);
    const QRect once = editor->geometry();
    delegate->updateEditorGeometry(editor, option, index);
    QCOMPARE(editor->geometry(), once);
    // The editor's width is the one kept in its property plus its left offset. With 300 kept and a
    // left edge at 20 it would be 320 wide.
    QCOMPARE(once.width(), editor->property("triggerEditorWidth").toInt() + once.left());

    // Without a popup first, finishing an edit does nothing; after one, it closes the editor.
    auto *row = qobject_cast<TriggerListItemWidget *>(editor);
    row->editingShouldFinish();
    QApplication::processEvents();
    QVERIFY(editor);
    // commitPending tells an edit that went through a popup from one that did not.
    // editingShouldFinish acts on the flag and clears it, so the next call is again without
    // effect.
    watch->commitPending = true;
    row->editingShouldFinish();
    QVERIFY(!watch->commitPending);
    QTRY_VERIFY(!editor);
    // Closing an editor must not fold up the category it was in.
    QVERIFY(tree->isExpanded(watch->actionsItem->index()));
}

void TestTriggerEditor::otherScriptsLeaveTheSceneUnmodified_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("after");
    const QStringList all = { "Show Message:A", "Show Message:B", "Show Message:C",
                              "Lost Effect:D" };
    // Adding puts the actions' default call at the end, while remove and cut both take away the
    // first row, A. The option edit leaves the rows alone.
    QTest::newRow("add") << "add" << (all + QStringList { "No Effect" });
    QTest::newRow("remove") << "remove" << all.mid(1);
    QTest::newRow("cut") << "cut" << all.mid(1);
    QTest::newRow("option") << "option" << all;
}

void TestTriggerEditor::otherScriptsLeaveTheSceneUnmodified()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, after);
    // A script of a conversation, a dialog or a popup, shown as its host shows it.
    TriggerModel *model = threeCalls();
    // The options are hidden except in the row that clicks one of them, since the click needs a
    // visible box.
    Shown shown(model, edit != "option");
    QSignalSpy changed(&shown.widget, &SceneDataTrigger::triggerChanged);
    QStandardItem *actions = model->actionsItem;
    if (edit == "add") {
        auto *header = qobject_cast<TriggerListHeaderWidget *>(shown.hover(actions->index()));
        QVERIFY(header);
        QTest::mouseClick(header->findChild<QToolButton *>("ItemAddBtn"), Qt::LeftButton);
    } else if (edit == "option") {
        const bool wasActive = model->isActive;
        QTest::mouseClick(shown.widget.findChild<QCheckBox *>("activeAtMapStartBox"),
                          Qt::LeftButton);
        // The starting value is not assumed; the click just has to turn it round.
        QCOMPARE(model->isActive, !wasActive);
    } else {
        auto *row = qobject_cast<TriggerListItemWidget *>(shown.hover(actions->child(0)->index()));
        QVERIFY(row);
        if (edit == "remove") {
            QTest::mouseClick(row->findChild<QToolButton *>("ItemRemoveBtn"), Qt::LeftButton);
        } else {
            PopupDriver cut([](QMenu *menu) { chooseEntry(menu, { "Cut" }); });
            // The context menu is asked for on the sentence inside the row, which is where a user
            // would click.
            rightClick(row->functionWidget);
            QVERIFY(cut.ran());
        }
    }
    QCOMPARE(callNames(model, actions), after);
    // Cut both copies and removes, yet it may be reported only once.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!m_fixture->window()->isWindowModified());
}

void TestTriggerEditor::popupOkAndCancel()
{
    // OK on an empty block gives a block without calls.
    {
        // With only the second caption filled the popup edits a single block, the conditions, and
        // the one top row is their header.
        TriggerEditorPopup popup(m_fixture->scene(), nullptr, "",
                                 "Prerequisites for a valid team:", "", "");
        QCOMPARE(popup.windowTitle(), QStringLiteral("Trigger Editor"));
        QCOMPARE(popup.triggerModel->itemModel->rowCount(), 1);
        QVERIFY(popup.triggerModel->conditionsItem);
        // exec does not return until the dialog is closed, so the driver that presses OK has to be
        // in place beforehand.
        ModalDriver ok([](QWidget *modal) {
            modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        QCOMPARE(popup.exec(), int(QDialog::Accepted));
        // The popup's model still holds the script after exec, and a caller collects the result
        // from there.
        std::unique_ptr<ruravor::TsBlock> block(
            popup.triggerModel->toBlock(popup.triggerModel->conditionsItem));
        QCOMPARE(block->ops_size(), 0);
    }
    // Cancel after adding, removing and moving leaves the caller's block.
    ruravor::TsBlock callers;
    *callers.add_ops() = makeCall("Compare Int", { intValue(1), intValue(2) });
    *callers.add_ops() = makeCall("Lost Check", { stringValue("kept") });
    const QString before = textFormat(callers);
    {
        auto *popup = new TriggerEditorPopup(m_fixture->scene(), nullptr, "",
                                             "Hiring Prerequisites:", "", "");
        popup->triggerModel->loadBlock(popup->triggerModel->conditionsItem, &callers);
        // Kept for a check after exec: a QVERIFY failing inside the callback would leave the
        // callback only and the dialog would stay open.
        bool optionsShown = true;
        ModalDriver cancel([&](QWidget *modal) {
            auto *dialog = static_cast<TriggerEditorPopup *>(modal);
            SceneDataTrigger *editor = dialog->triggerEditor();
            optionsShown = editor->findChild<QFrame *>("optionsFrame")->isVisible();
            TriggerModel *model = dialog->triggerModel;
            TriggerDisplayTree *tree = editor->treeView();
            hoverAt(tree, tree->visualRect(model->conditionsItem->index()).center());
            auto *header = qobject_cast<TriggerListHeaderWidget *>(
                tree->indexWidget(model->conditionsItem->index()));
            QTest::mouseClick(header->findChild<QToolButton *>("ItemAddBtn"), Qt::LeftButton);
            // From here on the rows are Compare Int, Lost Check and the added No Condition. Moving
            // the first before the third gives Lost Check, Compare Int, No Condition, and removing
            // the first then leaves two rows.
            const QModelIndex first = model->conditionsItem->child(0)->index();
            hoverAt(tree, tree->visualRect(first).center());
            auto *row = qobject_cast<TriggerListItemWidget *>(tree->indexWidget(first));
            QTest::mousePress(row, Qt::LeftButton, {}, QPoint(30, 5));
            tree->moveDraggedRow(model->conditionsItem->child(2)->index());
            // After the move another call stands in the first row, so it is hovered anew and its
            // widget fetched again.
            hoverAt(tree, tree->visualRect(model->conditionsItem->child(0)->index()).center());
            row = qobject_cast<TriggerListItemWidget *>(
                tree->indexWidget(model->conditionsItem->child(0)->index()));
            QTest::mouseClick(row->findChild<QToolButton *>("ItemRemoveBtn"), Qt::LeftButton);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        });
        QCOMPARE(popup->exec(), int(QDialog::Rejected));
        QVERIFY(!optionsShown);
        // Cancelling does not restore the popup's own model, which keeps the edited two rows. What
        // must be unchanged is the caller's block, compared below as text.
        QCOMPARE(popup->triggerModel->conditionsItem->rowCount(), 2);
        delete popup;
    }
    QCOMPARE(textFormat(callers), before);
    // Edits in a popup are its caller's to keep or drop: the scene is left as it was.
    QVERIFY(!m_fixture->window()->isWindowModified());
}

void TestTriggerEditor::unknownFunctionsGoToTheirLoader()
{
    // A popup's script names a function the library lacks; it is cancelled.
    ruravor::TsBlock prerequisites;
    *prerequisites.add_ops() = makeCall("Lost Check", { stringValue("kept") });
    {
        // The popup is closed and destroyed before the scene is opened, so a name still reported
        // later would have to have been kept somewhere else.
        TriggerEditorPopup popup(m_fixture->scene(), nullptr, "", "Hiring Prerequisites:", "", "");
        popup.triggerModel->loadBlock(popup.triggerModel->conditionsItem, &prerequisites);
        QCOMPARE(popup.triggerModel->unknownFunctionNames(), QStringList({ "Lost Check" }));
        ModalDriver cancel([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
        QCOMPARE(popup.exec(), int(QDialog::Rejected));
    }
    // Opening the scene names its own unknown calls only.
    ModalWatcher boxes;
    QVERIFY(m_fixture->scene()->openScene(
        ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
    // One box gathers all unknown calls of the scene; a second one would mean that another
    // script's names were reported too.
    QCOMPARE(boxes.boxes.size(), 1);
    QVERIFY2(boxes.boxes.first().contains("On Ancient Event"), qPrintable(boxes.boxes.first()));
    QVERIFY2(!boxes.boxes.first().contains("Lost Check"), qPrintable(boxes.boxes.first()));
    QCOMPARE(m_fixture->trigger("Legacy")->unknownFunctionNames(),
             QStringList({ "On Ancient Event" }));
    QVERIFY(m_fixture->trigger("Watch")->unknownFunctionNames().isEmpty());
}

// The last column is how often the entry should be triggered: once when the value is taken, not at
// all on Escape.
void TestTriggerEditor::valueEntryInAMenu_data()
{
    QTest::addColumn<QString>("finish"); // how the edit ends
    QTest::addColumn<int>("triggers");
    QTest::newRow("Return") << "return" << 1;
    QTest::newRow("focus to the menu") << "focus" << 1;
    QTest::newRow("Escape closes the menu") << "escape" << 0;
}

void TestTriggerEditor::valueEntryInAMenu()
{
    // Enter, or leaving the field, chooses the entry once and closes the menu (which then
    // reports no chosen entry); Escape chooses nothing.
    QFETCH(QString, finish);
    QFETCH(int, triggers);
    QMenu menu;
    auto *entry = new VariableWidgetAction(&menu);
    entry->createEditor(1);
    menu.addAction(entry);
    menu.addAction("Other");
    entry->ownerMenu = &menu;
    QSignalSpy triggered(entry, &QAction::triggered);
    QSignalSpy menuTriggered(&menu, &QMenu::triggered);
    int value = 0;
    // The menu's exec blocks, so the typing is queued to happen 50 milliseconds into its own event
    // loop. Selecting all first makes 17 replace the number already in the field instead of
    // extending it. The captured locals stay alive because exec returns before they go out of
    // scope.
    QTimer::singleShot(50, [&] {
        entry->spinBox->setFocus();
        entry->spinBox->selectAll();
        QTest::keyClicks(entry->spinBox, "17");
        value = entry->spinBox->value();
        if (finish == "focus")
            menu.setFocus();
        else if (finish == "return")
            QTest::keyClick(entry->spinBox, Qt::Key_Return);
        else
            QTest::keyClick(entry->spinBox, Qt::Key_Escape);
    });
    // exec gives the entry chosen in the menu itself. Here the entry triggers from its field and
    // the menu is merely closed, so the result is null even when the value was taken.
    QAction *chosen = menu.exec(QPoint(100, 100));
    // A second trigger still waiting in the event queue would arrive here and spoil the count
    // below.
    QApplication::processEvents();
    // The field shows 17 after Escape as well. Whether the value counts is told by the signals,
    // not by the field.
    QCOMPARE(entry->spinBox->value(), 17);
    Q_UNUSED(value)
    QCOMPARE(triggered.count(), triggers);
    QCOMPARE(menuTriggered.count(), triggers);
    QVERIFY(!chosen);
    QVERIFY(!menu.isVisible());
}

// createEditor picks the field by a type number: 0 gives a check box, 1 a spin box and 2 a double
// spin box. The pointers to the other fields stay null, so callers can test them to learn which
// one they have.
void TestTriggerEditor::valueEntryProperties()
{
    VariableWidgetAction entry(nullptr);
    entry.createEditor(2);
    // The property is set on the entry and on its field, so a slot can read it from whichever of
    // the two sent the signal.
    entry.setEditorProperty("paramListIdx", 4);
    QCOMPARE(entry.property("paramListIdx").toInt(), 4);
    QCOMPARE(entry.doubleSpinBox->property("paramListIdx").toInt(), 4);
    QVERIFY(!entry.spinBox && !entry.checkBox && !entry.lineEdit);
    // The default of two decimals would round a value such as 0.125 as soon as it was put into the
    // field.
    QCOMPARE(entry.doubleSpinBox->decimals(), 6);
    // Without keyboard tracking the field does not report a new value after each typed digit, only
    // when the entry is complete.
    QVERIFY(!entry.doubleSpinBox->keyboardTracking());

    VariableWidgetAction none(nullptr);
    // A type number with no field of its own still gets a default widget, an empty one, so the
    // entry can be put into a menu like the others.
    none.createEditor(7);
    QVERIFY(!none.spinBox && !none.doubleSpinBox && !none.checkBox && !none.lineEdit);
    QVERIFY(none.defaultWidget());
    QVERIFY(none.defaultWidget()->findChildren<QWidget *>().isEmpty());

    VariableWidgetAction box(nullptr);
    box.createEditor(0);
    QSignalSpy triggered(&box, &QAction::triggered);
    // A check box has no typing to finish, so a single click is already the whole choice.
    box.checkBox->click();
    QCOMPARE(triggered.count(), 1);
}

void TestTriggerEditor::decimalsSurviveTheMenu()
{
    // Opening the argument menu and leaving its field keeps 0.125.
    TriggerModel *watch = m_fixture->trigger("Watch");
    ruravor::TsFunction *wait =
        watch->functions.value(watch->actionsItem->child(2)->data(TriggerModel::RowIdRole).toInt());
    // 0.125 is an exact binary fraction, so it passes between float and double unchanged and can
    // be compared for equality. It is set before the editor is made, which then shows it from the
    // start.
    wait->mutable_params(0)->mutable_defaultvalue()->set_float_value(0.125f);
    Shown shown(watch);
    auto *row =
        qobject_cast<TriggerListItemWidget *>(shown.hover(watch->actionsItem->child(2)->index()));
    QVERIFY(row);
    PopupDriver driver([](QMenu *menu) {
        // The field for a typed value is the fifth entry of the argument menu, so this index
        // depends on the order in which the menu is built.
        auto *manual = qobject_cast<VariableWidgetAction *>(menu->actions().at(4));
        QVERIFY(manual && manual->doubleSpinBox);
        QCOMPARE(manual->doubleSpinBox->value(), 0.125);
        // Taking the focus and giving it back to the menu ends the edit without any typing. The
        // value is then written back as the field holds it, which is where lost decimals would
        // show.
        manual->doubleSpinBox->setFocus();
        menu->setFocus();
    });
    // The first part of the sentence is the word, and the second is the argument with the menu.
    rightClick(row->functionWidget->subWidgets.at(1));
    QVERIFY(driver.ran());
    std::unique_ptr<ruravor::TsBlock> block(watch->toBlock(watch->actionsItem));
    QCOMPARE(block->ops(2).args(0).float_value(), 0.125f);
}

// The editor widget does not own the models it shows. It has to let go of a model when it is given
// another one, when it is given none and when it is itself destroyed, and model->view shows
// whether it did.
void TestTriggerEditor::hostsMayDeleteTheirModels()
{
    auto *first = new TriggerModel(m_fixture->scene(), nullptr, "When:", "If:", "Do:", "");
    first->addFunction(first->actionsItem, nullptr);
    auto *second = new TriggerModel(m_fixture->scene(), nullptr, "", "", "Do:", "");
    second->addFunction(second->actionsItem, nullptr);
    auto *widget = new SceneDataTrigger(first, true);
    widget->resize(600, 300);
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    TriggerDisplayTree *tree = widget->treeView();
    QCOMPARE(first->view, tree);
    // An open editor on the first model while it is replaced.
    hoverAt(tree, tree->visualRect(first->actionsItem->child(0)->index()).center());
    QVERIFY(tree->indexWidget(first->actionsItem->child(0)->index()));
    // The first model is replaced while one of its rows has an open editor, so that editor has to
    // go along with the model.
    widget->setTrigger(second, true);
    QVERIFY(!first->view);
    QCOMPARE(second->view, tree);
    delete first;
    // Painting right after the deletion would reach into the deleted model if the tree, its
    // delegate or an editor still referred to it.
    widget->grab();
    QApplication::processEvents();

    widget->setTrigger(nullptr, true);
    QVERIFY(!second->view);
    QVERIFY(!tree->model());
    delete second;
    widget->grab();

    auto *third = new TriggerModel(m_fixture->scene(), nullptr, "When:", "", "", "");
    widget->setTrigger(third, false);
    // This time the widget goes first. The model must survive with its row and without a pointer
    // to the dead view.
    delete widget;
    QVERIFY(!third->view);
    QCOMPARE(third->itemModel->rowCount(), 1);
    delete third;
    QApplication::processEvents();
}

// Each table row names a widget of the item editor's form, its exact class and its text. For line
// edits, combo boxes and spin boxes the text is left empty and is not compared.
void TestTriggerEditor::itemEditorForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("id") << "idLabel"
                        << "QLabel"
                        << "ID";
    // This label carries the text it has in the form itself, before any item is shown.
    QTest::newRow("id field") << "label"
                              << "QLabel"
                              << "TextLabel";
    QTest::newRow("icon") << "iconLabel"
                          << "QLabel"
                          << "Icon";
    QTest::newRow("icon field") << "iconLineEdit"
                                << "QLineEdit"
                                << "";
    QTest::newRow("name") << "nameLabel"
                          << "QLabel"
                          << "Name";
    QTest::newRow("description") << "descriptionLabel"
                                 << "QLabel"
                                 << "Description";
    QTest::newRow("type") << "itemTypeComboBox"
                          << "QComboBox"
                          << "";
    QTest::newRow("asset") << "assetNameLabel"
                           << "QLabel"
                           << "3D Asset Name";
    QTest::newRow("attribute") << "coreAttributeLabel"
                               << "QLabel"
                               << "Core Attribute";
    QTest::newRow("skill") << "coreSkillLabel"
                           << "QLabel"
                           << "Core Skill";
    QTest::newRow("specialization") << "coreSpecializationLabel"
                                    << "QLabel"
                                    << "Core Specialization";
    QTest::newRow("ap") << "apCostSpinBox"
                        << "QSpinBox"
                        << "";
    QTest::newRow("hp") << "damageHPLabel"
                        << "QLabel"
                        << "Damage (HP)";
    QTest::newRow("ap damage") << "damageAPLabel"
                               << "QLabel"
                               << "Damage (AP)";
    QTest::newRow("range") << "rangeModTableLabel"
                           << "QLabel"
                           << "Range Mod Table";
    QTest::newRow("effect") << "effectModTableLabel"
                            << "QLabel"
                            << "Effect Mod Table";
    QTest::newRow("noise") << "noiseLevelLabel"
                           << "QLabel"
                           << "Noise Level";
    QTest::newRow("noise duration") << "noiseDurationSpinBox"
                                    << "QSpinBox"
                                    << "";
    QTest::newRow("modes") << "abilityModesLabel"
                           << "QLabel"
                           << "Ability Modes";
    QTest::newRow("modeless") << "modelessAbilitiesLineEdit"
                              << "QLineEdit"
                              << "";
    QTest::newRow("affects") << "affectsFriendliesLabel"
                             << "QLabel"
                             << "Affects:";
    QTest::newRow("friendlies") << "affectsFriendliesCheckBox"
                                << "QCheckBox"
                                << "Friendlies";
    QTest::newRow("enemies") << "affectsEnemiesCheckBox"
                             << "QCheckBox"
                             << "Enemies";
    QTest::newRow("can target") << "label_2"
                                << "QLabel"
                                << "Can Target:";
    QTest::newRow("self") << "canTargetSelfCheckBox"
                          << "QCheckBox"
                          << "Self";
    QTest::newRow("actor") << "canTargetActorCheckBox"
                           << "QCheckBox"
                           << "Actor";
    QTest::newRow("occupied") << "canTargetGridOccupiedCheckBox"
                              << "QCheckBox"
                              << "Grid (Occupied)";
    QTest::newRow("unoccupied") << "canTargetGridUnoccupiedCheckBox"
                                << "QCheckBox"
                                << "Grid (Unoccupied)";
}

void TestTriggerEditor::itemEditorForm()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    ItemEditorDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
    // The size is that of the dialog as made, as it is never shown or laid out on screen here.
    QCOMPARE(dialog.size(), QSize(815, 416));
    QWidget *widget = dialog.findChild<QWidget *>(name);
    QVERIFY(widget);
    // The class name has to match exactly, so a subclass put in place of the plain Qt widget would
    // fail.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
    if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), text);
    if (auto *box = qobject_cast<QCheckBox *>(widget))
        QCOMPARE(box->text(), text);
    if (auto *spin = qobject_cast<QSpinBox *>(widget))
        QCOMPARE(spin->maximum(), 99);
    // The buddy is the field that a label's shortcut leads to. Like the form layout below, it is
    // checked again in each table row, whichever widget the row is about.
    QCOMPARE(dialog.findChild<QLabel *>("nameLabel")->buddy(),
             dialog.findChild<QWidget *>("nameLineEdit"));
    QVERIFY(dialog.findChild<QFormLayout *>("formLayout_4"));
}

void TestTriggerEditor::multiLineTextsGrowTheirRow()
{
    ruravor::TsTriggerDef def;
    *def.mutable_actions()->add_ops() = makeCall("Show Message", { stringValue("one\ntwo") });
    *def.mutable_actions()->add_ops() = makeCall("No Effect");
    m_model.reset(new TriggerModel(m_fixture->scene(), &def, "", "", "Do:", ""));
    Shown shown(m_model.get(), true);
    TriggerDisplayTree *tree = shown.widget.treeView();
    // Both rectangles are taken before the first row is hovered, so they show the space the tree
    // gives the rows by itself, with no editor open.
    const QRect twoLines = tree->visualRect(m_model->actionsItem->child(0)->index());
    const QRect oneLine = tree->visualRect(m_model->actionsItem->child(1)->index());
    // The row holds both lines, and the next row starts below it.
    auto *row =
        qobject_cast<TriggerListItemWidget *>(shown.hover(m_model->actionsItem->child(0)->index()));
    QVERIFY(row);
    auto *text = qobject_cast<QLabel *>(row->functionWidget->subWidgets.at(1));
    QVERIFY(text && text->text().contains('\n'));
    QVERIFY(text->height() >= 2 * text->fontMetrics().lineSpacing());
    // QRect::bottom() is top plus height minus one: a label 32 high at the top of the sentence
    // ends at 31 and fits a sentence 32 high. The extra 1 in the comparison of the two rows below
    // has the same cause.
    QVERIFY(text->geometry().bottom() < row->functionWidget->height());
    QVERIFY(twoLines.height() >= text->height());
    QVERIFY(twoLines.height() > oneLine.height());
    QVERIFY(oneLine.top() >= twoLines.bottom() + 1);
    // The editor covers the row exactly, so opening it neither hides the next row nor leaves a
    // gap.
    QCOMPARE(row->height(), twoLines.height());
}

// Rows keep their layout between paintings. This test changes what a sentence shows in several
// ways and compares pictures to learn which changes make the row be laid out again.
void TestTriggerEditor::rowsAreLaidOutOncePerChange()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    Shown shown(watch);
    TriggerDisplayTree *tree = shown.widget.treeView();
    QStandardItem *message = watch->actionsItem->child(1);
    const QImage halt = paintedRow(tree, message);
    // A change nobody reported is not seen: painting again lays nothing out.
    ruravor::TsFunction *call =
        watch->functions.value(message->data(TriggerModel::RowIdRole).toInt());
    // The bound function is changed behind the editor's back. The row still looks as before, which
    // shows that the kept layout was used.
    call->mutable_params(0)->mutable_defaultvalue()->set_string_value("Who goes there?");
    QVERIFY(paintedRow(tree, message) == halt);
    // Reported, the row is laid out again, once.
    SceneDataTrigger::reportChange(watch);
    const QImage asked = paintedRow(tree, message);
    QVERIFY(asked != halt);
    // Set back without a report, so the row still shows the question although the call says
    // otherwise.
    call->mutable_params(0)->mutable_defaultvalue()->set_string_value("Halt!");
    QVERIFY(paintedRow(tree, message) == asked);

    // A name the sentence shows, changed in the scene and counted again.
    QStandardItem *teleport = watch->actionsItem->child(0);
    // The first action's sentence contains the region's name, so it depends on the scene as well
    // as on the call.
    const QImage pier = paintedRow(tree, teleport);
    RegionData *region = m_fixture->scene()->mapObjects().findRegion(TriggerFixture::PierRegionId);
    QVERIFY(region);
    const QString name = region->name;
    region->name = QStringLiteral("Outer Breakwater");
    // Here the recount of names is what tells the rows that a shown name may have changed.
    m_fixture->scene()->names().recountReferences(false);
    const QImage renamed = paintedRow(tree, teleport);
    // The name is put back before the check, so the region is not left renamed if the check fails.
    region->name = name;
    QVERIFY(renamed != pier);
    // Renamed in place, as the Properties dock does, without a recount.
    m_fixture->scene()->names().recountReferences(false);
    // The recount just before makes the row take up the restored name, giving a picture of the
    // original state to compare with.
    const QImage before = paintedRow(tree, teleport);
    const auto rename = [region](const QString &to) {
        // The name is changed first and announced afterwards, so that whoever lays the row out
        // again finds the new one.
        region->name = to;
        ObjectNamesChanged();
        region->tellChanged();
    };
    rename(QStringLiteral("Outer Breakwater"));
    const QImage inPlace = paintedRow(tree, teleport);
    QVERIFY(inPlace != before);
    rename(name);
    // The way back has to be noticed as well; otherwise the row would keep the layout made for the
    // longer name.
    QVERIFY(paintedRow(tree, teleport) != inPlace);
}

QTEST_MAIN(TestTriggerEditor)
#include "tst_triggereditor.moc"
