#include "contentpackregistry.h"
#include "documentregistry.h"
#include "imagecache.h"
#include "projectfileindex.h"
#include "propdefdocument.h"
#include "propeditor.h"
#include "propertyrows.h"
#include "propfixtures.h"
#include "propmapview.h"
#include "qtpropertybrowser.h"
#include "qttreepropertybrowser.h"
#include "qtvariantproperty.h"
#include "qtvariantpropertymanager.h"
#include "recoverystore.h"
#include "reporter.h"
#include "ruravor.pb.h"

#include <google/protobuf/text_format.h>
#include <limits>
#include <optional>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGraphicsItemGroup>
#include <QGraphicsPolygonItem>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

namespace {

class RecordingReporter : public HeadlessReporter
{
public:
    void warningBox(const QString &title, const QString &text) override
    {
        boxes << title + QLatin1Char('|') + text;
    }
    QStringList boxes;
};

QtVariantProperty *rowOf(QtTreePropertyBrowser *browser, const QString &name)
{
    return propertyRow(browser, name);
}

void typeInto(QtTreePropertyBrowser *browser, QtProperty *row, const QString &text)
{
    typeIntoRow(browser, row, text);
}

QStringList rowNames(QtTreePropertyBrowser *browser, const QString &group)
{
    QStringList names;
    for (QtProperty *top : browser->properties())
        if (top->propertyName() == group)
            for (QtProperty *row : top->subProperties())
                names << row->propertyName();
    return names;
}

ruravor::PropView *addView(ruravor::PropDef *def, int orientation, const char *image = "",
                           bool flip = false)
{
    ruravor::PropView *view = def->add_views();
    view->set_orientation(ruravor::Orientation(orientation));
    if (*image)
        view->mutable_texture()->set_filename(image);
    if (flip)
        view->mutable_texture()->set_flip_horizontal(true);
    return view;
}

QList<int> flagsOf(const ruravor::PropView &view)
{
    return QList<int>(view.grid_data().flagmap().begin(), view.grid_data().flagmap().end());
}

// An isometric box of one tile each way, as an artist draws it, with a transparent margin.
QImage tileBox()
{
    QImage image(101, 101, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(150, 120, 90));
    painter.drawPolygon(QPolygon({ QPoint(50, 10), QPoint(90, 30), QPoint(90, 70), QPoint(50, 90),
                                   QPoint(10, 70), QPoint(10, 30) }));
    return image;
}

} // namespace

Q_DECLARE_METATYPE(QList<int>)

class TestPropEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void splitPropName_data();
    void splitPropName();
    void identifierRows_data();
    void identifierRows();
    void labelsReadWhole();
    void composeIdentifier();
    void titleNameAndPattern();
    void tags();
    void enumsAndStrings();
    void customRows();
    void removeTakesTheBoundEntry();
    void deleteReachesOnlyPropsThatMeanTheFile_data();
    void deleteReachesOnlyPropsThatMeanTheFile();
    void filterAndRemoveButton();
    void keysAndBrushes();
    void cancelAsksOnlyAfterEdits_data();
    void cancelAsksOnlyAfterEdits();
    void resizedFlagmap_data();
    void resizedFlagmap();
    void footprintFollowsTheImage();
    void footprintLimits();
    void storedFootprintBeyondTheBound_data();
    void storedFootprintBeyondTheBound();
    void storedSizesMakeNoOverflowingPosition_data();
    void storedSizesMakeNoOverflowingPosition();
    void typedSizesAreBounded_data();
    void typedSizesAreBounded();
    void viewRowsWithoutView();
    void normalsAndLighting();
    void removeViewUnbindsItsRows();
    void viewControlsFollowTheViews();
    void meshOutlineSkipsBadIndices();
    void previewShowsThePicture();
    void missingImageReportedOnce();
    void bounds();
    void importRefusesBadNames_data();
    void importRefusesBadNames();
    void everyEditIsOneStep_data();
    void everyEditIsOneStep();
    void typingMergesAndViewingIsNoStep();
    void undoToSavedDropsTheRecoveryCopy();
    void recoveredEditsStayModified();

private:
    std::unique_ptr<PropEditor> open(ruravor::PropDef *def, const QString &id = QString());
    QTemporaryDir m_pack;
    RecordingReporter m_reporter;
};

void TestPropEditor::initTestCase()
{
    Reporter::setInstance(&m_reporter);
    PropPacks::writeImage(m_pack.path() + "/art/tb/tb_box_one_n.png", tileBox());
    QImage thin(1, 40, QImage::Format_ARGB32);
    thin.fill(Qt::red);
    PropPacks::writeImage(m_pack.path() + "/art/tb/tb_box_thin_n.png", thin);
    ProjectFileIndex::instance()->clearFiles();
    IndexContentPackFiles(m_pack.path(), m_pack.path(), "pack01", false, false);
}

void TestPropEditor::cleanup()
{
    m_reporter.boxes.clear();
}

std::unique_ptr<PropEditor> TestPropEditor::open(ruravor::PropDef *def, const QString &id)
{
    auto *document = new PropDefDocument;
    document->setPack(QStringLiteral("pack01"));
    document->setOpened(ruravor::PropDef(), id, QString());
    // The document takes the test's messages: pointers the test holds into them stay good.
    document->mutableDefinition()->Swap(def);
    auto editor = std::make_unique<PropEditor>(document, nullptr);
    document->setParent(editor.get());
    editor->resize(1366, 848);
    return editor;
}

void TestPropEditor::splitPropName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("image path") << "art/props/city_walls_brick_s.png"
                                << QStringList { "city", "walls", "brick" };
    QTest::newRow("file name") << "city_walls_brick.pb.txt"
                               << QStringList { "city", "walls", "brick" };
    QTest::newRow("empty") << "" << QStringList { "" };
    QTest::newRow("token inside") << "big_s_crate" << QStringList { "big", "crate" };
    QTest::newRow("token at the end")
        << "city_walls_brick_s" << QStringList { "city", "walls", "brick", "s" };
    QTest::newRow("binary") << "/x/y/ts_grp_name_e_v2.pb.bytes"
                            << QStringList { "ts", "grp", "name", "v2" };
}

void TestPropEditor::splitPropName()
{
    QFETCH(QString, name);
    QFETCH(QStringList, parts);
    QCOMPARE(PropDefDocument::splitPropName(name), parts);
}

void TestPropEditor::identifierRows_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QStringList>("rows"); // tileset, category, internal name
    QTest::newRow("new prop") << "" << QStringList { "", "", "" };
    QTest::newRow("two parts") << "walls_brick" << QStringList { "", "", "walls_brick" };
    QTest::newRow("one part") << "brick" << QStringList { "", "", "brick" };
    QTest::newRow("four parts") << "city_walls_brick_arch"
                                << QStringList { "city", "walls", "brick_arch" };
    QTest::newRow("orientation token")
        << "city_walls_big_s_crate" << QStringList { "city", "walls", "big_crate" };
}

void TestPropEditor::identifierRows()
{
    QFETCH(QString, identifier);
    QFETCH(QStringList, rows);
    ruravor::PropDef def;
    const std::unique_ptr<PropEditor> editor = open(&def, identifier);
    QtTreePropertyBrowser *sheet = editor->findChild<QtTreePropertyBrowser *>("propertyBrowser");
    QCOMPARE(QStringList({ rowOf(sheet, "Tileset")->value().toString(),
                           rowOf(sheet, "Category")->value().toString(),
                           rowOf(sheet, "Internal Name")->value().toString() }),
             rows);
    QVERIFY(!rowOf(sheet, "Tileset")->isEnabled());
    QVERIFY(!rowOf(sheet, "Category")->isEnabled());
    QVERIFY(rowOf(sheet, "Internal Name")->isEnabled());
    // Untouched rows save under the identifier the definition has, whatever they show.
    QCOMPARE(editor->savedIdentifier(), identifier);
    // Editing the identifier rows leaves the definition alone; a save takes the rows.
    const std::string before = editor->propDef->SerializeAsString();
    rowOf(sheet, "Internal Name")->setValue(QStringLiteral("other"));
    QVERIFY(editor->propDef->SerializeAsString() == before);
    QCOMPARE(editor->savedIdentifier(),
             PropDefDocument::composeIdentifier(rows.at(0), rows.at(1), QStringLiteral("other")));
}

void TestPropEditor::labelsReadWhole()
{
    ruravor::PropDef def;
    addView(&def, 0, "art/tb/tb_box_one_n.png");
    ruravor::CustomProperty *custom = def.add_properties();
    custom->set_property_id("interactionRadius");
    custom->set_float_value(1);
    const std::unique_ptr<PropEditor> editor = open(&def);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    for (const char *name : { "propertyBrowser", "northPropertyBrowser", "eastPropertyBrowser",
                              "southPropertyBrowser", "westPropertyBrowser" }) {
        auto *browser = editor->findChild<QtTreePropertyBrowser *>(name);
        QTreeWidget *tree = browser->treeWidget();
        const int nameColumn = tree->header()->sectionSize(0);
        QTreeWidgetItemIterator it(tree);
        for (; *it; ++it) {
            QTreeWidgetItem *row = *it;
            if (row->isFirstColumnSpanned())
                continue; // a group: the whole width is its own
            // The name's text needs its indentation, the item's margins and its width.
            const QRect rect = tree->visualItemRect(row);
            const int textWidth = tree->fontMetrics().horizontalAdvance(row->text(0));
            const int indent =
                rect.isValid() ? tree->visualRect(tree->indexFromItem(row, 0)).left() : 0;
            QVERIFY2(indent + textWidth + 6 <= nameColumn,
                     qPrintable(QStringLiteral("%1: \"%2\" needs %3 of %4")
                                    .arg(name, row->text(0))
                                    .arg(indent + textWidth + 6)
                                    .arg(nameColumn)));
        }
    }
}

void TestPropEditor::composeIdentifier()
{
    QCOMPARE(PropDefDocument::composeIdentifier("Forest", "Rocks", "Boulder"),
             QStringLiteral("Forest_Rocks_Boulder"));
    QCOMPARE(PropDefDocument::composeIdentifier("", "Rocks", "Boulder"),
             QStringLiteral("Rocks_Boulder"));
    QCOMPARE(PropDefDocument::composeIdentifier("Forest", "", ""), QStringLiteral("Forest_"));
    QCOMPARE(PropDefDocument::composeIdentifier("", "", "Boulder"), QStringLiteral("Boulder"));
    QCOMPARE(PropDefDocument::composeIdentifier("", "", ""), QString());
}

void TestPropEditor::titleNameAndPattern()
{
    ruravor::PropDef def;
    def.set_ui_name("Stone Wall");
    std::unique_ptr<PropEditor> editor = open(&def);
    // "<editor> - <document>", with the modified mark where Qt puts it.
    QCOMPARE(editor->windowTitle(), QStringLiteral("Prop Editor - Stone Wall[*]"));
    QVERIFY(!editor->isWindowModified());
    QCOMPARE(editor->findChild<QLabel *>("propLabel")->text(), QStringLiteral("Stone Wall"));
    QtTreePropertyBrowser *sheet = editor->findChild<QtTreePropertyBrowser *>("propertyBrowser");
    rowOf(sheet, "Name")->setValue(QStringLiteral("Low Wall"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Prop Editor - Low Wall[*]"));
    QVERIFY(editor->isWindowModified());
    QCOMPARE(editor->propDef->ui_name(), std::string("Low Wall"));
    // A value the pattern refuses is ignored.
    rowOf(sheet, "Name")->setValue(QStringLiteral("a/b:c"));
    QCOMPARE(rowOf(sheet, "Name")->value().toString(), QStringLiteral("Low Wall"));
    QCOMPARE(editor->propDef->ui_name(), std::string("Low Wall"));

    // A stored name the pattern refuses is kept, but not shown.
    ruravor::PropDef slashed;
    slashed.set_ui_name("a/b");
    editor = open(&slashed);
    sheet = editor->findChild<QtTreePropertyBrowser *>("propertyBrowser");
    QCOMPARE(rowOf(sheet, "Name")->value().toString(), QString());
    QCOMPARE(editor->propDef->ui_name(), std::string("a/b"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Prop Editor - a/b[*]"));

    ruravor::PropDef unnamed;
    editor = open(&unnamed);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Prop Editor - [*]"));
}

void TestPropEditor::tags()
{
    ruravor::PropDef def;
    def.add_ui_tag("wall");
    def.add_ui_tag("brick");
    const std::unique_ptr<PropEditor> editor = open(&def);
    QtVariantProperty *row =
        rowOf(editor->findChild<QtTreePropertyBrowser *>("propertyBrowser"), "Tags");
    QCOMPARE(row->value().toString(), QStringLiteral("wall, brick"));
    const auto stored = [&] {
        QStringList list;
        for (const std::string &tag : editor->propDef->ui_tag())
            list << QString::fromStdString(tag);
        return list;
    };
    row->setValue(QStringLiteral(" a ,, b "));
    QCOMPARE(stored(), QStringList({ "a", "b" }));
    row->setValue(QStringLiteral("a, ,b"));
    QCOMPARE(stored(), QStringList({ "a", "", "b" }));
}

void TestPropEditor::enumsAndStrings()
{
    ruravor::PropDef def;
    const std::unique_ptr<PropEditor> editor = open(&def);
    // Opening marks group and description present, and leaves the enums absent.
    QVERIFY(editor->propDef->has_ui_group() && editor->propDef->has_ui_description());
    QVERIFY(!editor->propDef->has_maplayer() && !editor->propDef->has_coveramount());
    QtTreePropertyBrowser *sheet = editor->findChild<QtTreePropertyBrowser *>("propertyBrowser");
    rowOf(sheet, "Map Layer")->setValue(10);
    rowOf(sheet, "Cover Amount")->setValue(3);
    rowOf(sheet, "Group")->setValue(QStringLiteral("Walls"));
    QCOMPARE(int(editor->propDef->maplayer()), 10);
    QCOMPARE(int(editor->propDef->coveramount()), 3);
    QCOMPARE(editor->propDef->ui_group(), std::string("Walls"));
}

void TestPropEditor::customRows()
{
    ruravor::PropDef def;
    const auto custom = [&](const char *id) {
        ruravor::CustomProperty *property = def.add_properties();
        property->set_property_id(id);
        return property;
    };
    custom("speed")->set_int_value(3);
    custom("speed")->set_float_value(1.5f);
    custom("Name")->set_string_value("x");
    ruravor::Dimension *size = custom("size")->mutable_dimension_value();
    size->set_width(1);
    custom("on")->set_bool_value(true);
    custom("rect")->mutable_rect_value();
    const std::unique_ptr<PropEditor> editor = open(&def);
    QtTreePropertyBrowser *sheet = editor->findChild<QtTreePropertyBrowser *>("propertyBrowser");
    // Unique row names; the rectangle gets no row.
    QCOMPARE(rowNames(sheet, "Dynamic Properties"),
             QStringList({ "speed", "speed_1", "Name_1", "size", "on" }));
    QCOMPARE(rowOf(sheet, "on")->value().toBool(), true);

    rowOf(sheet, "speed_1")->setValue(2.25);
    QCOMPARE(editor->propDef->properties(1).float_value(), 2.25f);
    rowOf(sheet, "size")->setValue(QVariant::fromValue(QDimension(1, 2, 3)));
    QCOMPARE(editor->propDef->properties(3).dimension_value().depth(), 2.0f);
    QCOMPARE(editor->propDef->properties(3).dimension_value().height(), 3.0f);
    rowOf(sheet, "on")->setValue(false);
    QVERIFY(editor->propDef->properties(4).has_bool_value()
            && !editor->propDef->properties(4).bool_value());
    QVERIFY(editor->propDef->properties(5).has_rect_value());

    // Only a bool entry: the group is shown, empty of nothing but it.
    ruravor::PropDef onlyRect;
    onlyRect.add_properties()->set_property_id("r");
    const std::unique_ptr<PropEditor> other = open(&onlyRect);
    QVERIFY(
        rowNames(other->findChild<QtTreePropertyBrowser *>("propertyBrowser"), "Dynamic Properties")
            .isEmpty());
    QVERIFY(
        rowOf(other->findChild<QtTreePropertyBrowser *>("propertyBrowser"), "Dynamic Properties"));
}

void TestPropEditor::removeTakesTheBoundEntry()
{
    ruravor::PropDef def;
    for (const char *id : { "speed", "speed", "speed_1", "last" })
        def.add_properties()->set_property_id(id);
    for (int i = 0; i < 4; ++i)
        def.mutable_properties(i)->set_int_value(i);
    const std::unique_ptr<PropEditor> editor = open(&def);
    QtTreePropertyBrowser *sheet = editor->findChild<QtTreePropertyBrowser *>("propertyBrowser");
    QCOMPARE(rowNames(sheet, "Dynamic Properties"),
             QStringList({ "speed", "speed_1", "speed_1_1", "last" }));
    // Remove the row of the second entry: that entry goes, the last takes its place.
    QtVariantProperty *row = rowOf(sheet, "speed_1");
    sheet->setCurrentItem(sheet->items(row).constFirst());
    QVERIFY(editor->findChild<QToolButton *>("removeProperty")->isEnabled());
    QTest::mouseClick(editor->findChild<QToolButton *>("removeProperty"), Qt::LeftButton);
    QCOMPARE(editor->propDef->properties_size(), 3);
    QCOMPARE(QList<int>({ editor->propDef->properties(0).int_value(),
                          editor->propDef->properties(1).int_value(),
                          editor->propDef->properties(2).int_value() }),
             QList<int>({ 0, 3, 2 }));
    // The other rows stay bound to their own entries.
    rowOf(sheet, "speed_1_1")->setValue(20);
    rowOf(sheet, "last")->setValue(30);
    QCOMPARE(QList<int>({ editor->propDef->properties(0).int_value(),
                          editor->propDef->properties(1).int_value(),
                          editor->propDef->properties(2).int_value() }),
             QList<int>({ 0, 30, 20 }));
}

void TestPropEditor::filterAndRemoveButton()
{
    ruravor::PropDef def;
    for (const char *id : { "narrow", "Nap", "wide" })
        def.add_properties()->set_property_id(id);
    for (int i = 0; i < 3; ++i)
        def.mutable_properties(i)->set_int_value(i);
    const std::unique_ptr<PropEditor> editor = open(&def);
    editor->show();
    QtTreePropertyBrowser *sheet = editor->findChild<QtTreePropertyBrowser *>("propertyBrowser");
    auto *filter = editor->findChild<QLineEdit *>("filterProperty");
    QVERIFY(filter->isEnabled());
    QTest::keyClicks(filter, "na");
    const auto visible = [&](const QString &name) {
        return sheet->isItemVisible(sheet->items(rowOf(sheet, name)).constFirst());
    };
    QVERIFY(visible("Name") && visible("narrow") && visible("Nap"));
    QVERIFY(!visible("wide") && !visible("Tags"));
    filter->setText(QStringLiteral("zz"));
    QVERIFY(!visible("Prop Def") && !visible("Dynamic Properties"));
    filter->clear();
    QVERIFY(visible("wide") && visible("Tags") && visible("Prop Def"));

    auto *remove = editor->findChild<QToolButton *>("removeProperty");
    sheet->setCurrentItem(sheet->items(rowOf(sheet, "Name")).constFirst());
    QVERIFY(!remove->isEnabled());
    sheet->setCurrentItem(sheet->items(rowOf(sheet, "wide")).constFirst());
    QVERIFY(remove->isEnabled());
    sheet->setCurrentItem(sheet->items(rowOf(sheet, "Dynamic Properties")).constFirst());
    QVERIFY(!remove->isEnabled());
    // The last rows go, and the group with them.
    for (const char *name : { "narrow", "Nap", "wide" }) {
        sheet->setCurrentItem(sheet->items(rowOf(sheet, name)).constFirst());
        remove->click();
    }
    QCOMPARE(editor->propDef->properties_size(), 0);
    QVERIFY(!rowOf(sheet, "Dynamic Properties"));
}

void TestPropEditor::keysAndBrushes()
{
    ruravor::PropDef def;
    addView(&def, 0, "art/tb/tb_box_one_n.png");
    const std::unique_ptr<PropEditor> editor = open(&def);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    const QStringList brushes = { "passableFlagButton",       "impassableFlagButton",
                                  "opacityNoneFlagButton",    "opacityHalfFlagButton",
                                  "opacityFullFlagButton",    "penetrableFlagButton",
                                  "penetrableHalfFlagButton", "impenetrableFlagButton" };
    const auto raised = [&] {
        QList<bool> states;
        for (const QString &name : brushes)
            states << editor->findChild<QToolButton *>(name)->autoRaise();
        return states;
    };
    QCOMPARE(editor->gridFlagBrush, 0);
    QCOMPARE(raised(), QList<bool>({ false, true, true, true, true, true, true, true }));
    QTest::keyClick(editor.get(), Qt::Key_5);
    QCOMPARE(editor->gridFlagBrush, 4);
    QCOMPARE(raised(), QList<bool>({ true, true, true, true, false, true, true, true }));
    QTest::keyClick(editor.get(), Qt::Key_4);
    QCOMPARE(editor->gridFlagBrush, 3);

    // 9 dims the image, and keeps it dimmed through refreshes; Escape closes nothing.
    auto *north = editor->findChild<PropMapView *>("northView");
    QTest::keyClick(editor.get(), Qt::Key_9);
    QVERIFY(north->imageItem);
    QCOMPARE(north->imageItem->opacity(), 0.1);
    QVERIFY(editor->findChild<QToolButton *>("showPropButton")->autoRaise());
    editor->refreshViews();
    QCOMPARE(north->imageItem->opacity(), 0.1);
    QTest::keyClick(editor.get(), Qt::Key_0);
    QVERIFY(!north->tilesItem && !north->gridData);
    QTest::keyClick(editor.get(), Qt::Key_Minus);
    QVERIFY(!north->boxItem);

    // Panel switches hide and show their panes.
    auto *button = editor->findChild<QToolButton *>("westExtensionButton");
    QVERIFY(!button->autoRaise());
    button->click();
    QVERIFY(editor->findChild<QWidget *>("westWidget")->isHidden());
    QVERIFY(button->autoRaise());
    button->click();
    QVERIFY(!editor->findChild<QWidget *>("westWidget")->isHidden());

    // Escape is Cancel: nothing was edited, so it closes without a question.
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    QVERIFY(!editor->isVisible());
    QCOMPARE(editor->result(), int(QDialog::Rejected));
}

void TestPropEditor::cancelAsksOnlyAfterEdits_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("how"); // 0 Cancel button, 1 Escape, 2 the window's close
    QTest::addColumn<QString>("answer"); // button of the question; empty: no question
    QTest::addColumn<bool>("closed");
    QTest::newRow("untouched, Cancel") << false << 0 << "" << true;
    QTest::newRow("untouched, close") << false << 2 << "" << true;
    QTest::newRow("edited, Cancel, discard") << true << 0 << "Discard" << true;
    QTest::newRow("edited, Escape, cancel") << true << 1 << "Cancel" << false;
    QTest::newRow("edited, close, cancel") << true << 2 << "Cancel" << false;
}

void TestPropEditor::cancelAsksOnlyAfterEdits()
{
    QFETCH(bool, edit);
    QFETCH(int, how);
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    ruravor::PropDef def;
    addView(&def, 0, "art/tb/tb_box_one_n.png")->mutable_render()->mutable_bounds()->set_width(1);
    const std::unique_ptr<PropEditor> editor = open(&def, QStringLiteral("tb_box_one"));
    editor->show();
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));
    if (edit)
        rowOf(editor->findChild<QtTreePropertyBrowser *>("northPropertyBrowser"),
              "Grid Tiles Depth")
            ->setValue(2);

    QString question;
    ModalSteps steps({ answerBox(&question, answer) });
    if (how == 0)
        editor->findChild<QDialogButtonBox *>("buttonBox")
            ->button(QDialogButtonBox::Cancel)
            ->click();
    else if (how == 1)
        QTest::keyClick(editor.get(), Qt::Key_Escape);
    else
        editor->close();
    QCOMPARE(steps.done(), !answer.isEmpty());
    if (!answer.isEmpty())
        QVERIFY2(question.contains("discard unsaved changes"), qPrintable(question));
    QCOMPARE(editor->isVisible(), !closed);
    // The definition is edited in place: a kept dialog keeps the edit.
    QCOMPARE(editor->propDef->views(0).grid_data().depth(), edit ? 2 : 0);
}

void TestPropEditor::resizedFlagmap_data()
{
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QList<int>>("sizes"); // W0, D0, W1, D1
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("wider") << QList<int> { 1, 2, 3, 4 } << QList<int> { 2, 2, 3, 2 }
                           << QList<int> { 1, 2, 3, 4, 0, 0 };
    QTest::newRow("shallower") << QList<int> { 1, 2, 3, 4, 5, 6 } << QList<int> { 2, 3, 2, 2 }
                               << QList<int> { 1, 2, 4, 5 };
    QTest::newRow("short map") << QList<int> { 7 } << QList<int> { 2, 2, 2, 2 }
                               << QList<int> { 7, 0, 0, 0 };
    QTest::newRow("to nothing") << QList<int> { 1, 2 } << QList<int> { 1, 2, 0, 2 }
                                << QList<int> {};
    QTest::newRow("negative stored size")
        << QList<int> { 1, 2 } << QList<int> { -1, 2, 1, 1 } << QList<int> { 0 };
}

void TestPropEditor::resizedFlagmap()
{
    QFETCH(QList<int>, flags);
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, expected);
    QCOMPARE(PropEditor::resizedFlagmap(flags, sizes[0], sizes[1], sizes[2], sizes[3]), expected);
}

void TestPropEditor::footprintFollowsTheImage()
{
    ruravor::PropDef def;
    for (int orientation : { 0, 1, 2 }) {
        ruravor::PropView *view =
            addView(&def, orientation, "art/tb/tb_box_one_n.png", orientation == 1);
        view->mutable_grid_data()->set_width(2);
        view->mutable_grid_data()->set_depth(2);
        for (int i = 0; i < 4; ++i)
            view->mutable_grid_data()->add_flagmap(i + 1);
        view->mutable_grid_data()->add_heightmap(0.5f);
    }
    ruravor::PropView *other = addView(&def, 3, "art/tb/other_n.png");
    other->mutable_grid_data()->set_width(2);
    other->mutable_grid_data()->set_depth(2);
    const std::unique_ptr<PropEditor> editor = open(&def);
    QtTreePropertyBrowser *north =
        editor->findChild<QtTreePropertyBrowser *>("northPropertyBrowser");
    rowOf(north, "Grid Tiles Width")->setValue(3);
    QCOMPARE(editor->propDef->views(0).grid_data().width(), 3);
    QCOMPARE(flagsOf(editor->propDef->views(0)), QList<int>({ 1, 2, 3, 4, 0, 0 }));
    QCOMPARE(editor->propDef->views(0).grid_data().heightmap_size(), 1);
    // East is mirrored: its depth follows; south is not: its width follows; west has its own.
    QCOMPARE(editor->propDef->views(1).grid_data().depth(), 3);
    QCOMPARE(
        rowOf(editor->findChild<QtTreePropertyBrowser *>("eastPropertyBrowser"), "Grid Tiles Depth")
            ->value()
            .toInt(),
        3);
    QCOMPARE(flagsOf(editor->propDef->views(1)), QList<int>({ 1, 2, 0, 3, 4, 0 }));
    QCOMPARE(editor->propDef->views(2).grid_data().width(), 3);
    QCOMPARE(editor->propDef->views(3).grid_data().width(), 2);
    // The canvas shows the new footprint.
    QCOMPARE(editor->findChild<PropMapView *>("northView")->tilesItem->childItems().size(), 6);
}

void TestPropEditor::footprintLimits()
{
    ruravor::PropDef def;
    ruravor::PropView *view = addView(&def, 0);
    ruravor::PropView *huge = addView(&def, 1);
    huge->mutable_grid_data()->set_width(500);
    huge->mutable_grid_data()->set_depth(2);
    const std::unique_ptr<PropEditor> editor = open(&def);
    // No grid data: no tiles; the first size makes it with both sizes present.
    QVERIFY(!editor->findChild<PropMapView *>("northView")->tilesItem);
    QtVariantProperty *depth = rowOf(
        editor->findChild<QtTreePropertyBrowser *>("northPropertyBrowser"), "Grid Tiles Depth");
    depth->setValue(4);
    QVERIFY(view->grid_data().has_width() && view->grid_data().has_depth());
    QCOMPARE(view->grid_data().width(), 0);
    QCOMPARE(view->grid_data().depth(), 4);
    // The row goes no higher than 100.
    depth->setValue(101);
    QCOMPARE(depth->value().toInt(), 100);
    QCOMPARE(view->grid_data().depth(), 100);
    // A larger stored footprint is kept and drawn without tiles.
    QCOMPARE(huge->grid_data().width(), 500);
    QCOMPARE(
        rowOf(editor->findChild<QtTreePropertyBrowser *>("eastPropertyBrowser"), "Grid Tiles Width")
            ->value()
            .toInt(),
        500);
    QVERIFY(!editor->findChild<PropMapView *>("eastView")->tilesItem);
}

void TestPropEditor::storedFootprintBeyondTheBound_data()
{
    QTest::addColumn<QList<int>>("stored"); // width, depth
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("typed");
    QTest::addColumn<QList<int>>("expected"); // width, depth after the edit

    // A side typed beside a larger stored one would make width x depth cells.
    QTest::newRow("depth beside a width of 100,000,000")
        << QList<int> { 100000000, 0 } << "Grid Tiles Depth" << 1 << QList<int> { 100000000, 0 };
    QTest::newRow("depth beyond the cells beside a width of 500")
        << QList<int> { 500, 2 } << "Grid Tiles Depth" << 30 << QList<int> { 500, 2 };
    QTest::newRow("depth within the cells beside a width of 500")
        << QList<int> { 500, 2 } << "Grid Tiles Depth" << 3 << QList<int> { 500, 3 };
    QTest::newRow("width typed back into the editor's sizes")
        << QList<int> { 100000000, 1 } << "Grid Tiles Width" << 5 << QList<int> { 5, 1 };
}

void TestPropEditor::storedFootprintBeyondTheBound()
{
    QFETCH(QList<int>, stored);
    QFETCH(QString, row);
    QFETCH(int, typed);
    QFETCH(QList<int>, expected);
    ruravor::PropDef def;
    ruravor::PropView *view = addView(&def, 0, "art/tb/tb_box_one_n.png");
    view->mutable_grid_data()->set_width(stored[0]);
    view->mutable_grid_data()->set_depth(stored[1]);
    for (int flag : { 1, 2, 3 })
        view->mutable_grid_data()->add_flagmap(flag);
    const std::unique_ptr<PropEditor> editor = open(&def);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    auto *canvas = editor->findChild<PropMapView *>("northView");
    // Shown as stored, without cells to paint, and the canvas says why.
    QVERIFY(!canvas->tilesItem);
    const QString note = canvas->note();
    QVERIFY2(note.contains(QStringLiteral("%1 x %2 tiles").arg(stored[0]).arg(stored[1]))
                 && note.contains("cannot be edited cell by cell"),
             qPrintable(note));
    QVERIFY(canvas->isVisible());
    QVERIFY(canvas->findChild<QLabel *>("canvasNote")->isVisible());

    auto *north = editor->findChild<QtTreePropertyBrowser *>("northPropertyBrowser");
    typeInto(north, rowOf(north, row), QString::number(typed));
    QCOMPARE(QList<int>({ view->grid_data().width(), view->grid_data().depth() }), expected);
    QCOMPARE(rowOf(north, "Grid Tiles Width")->value().toInt(), expected[0]);
    QCOMPARE(rowOf(north, "Grid Tiles Depth")->value().toInt(), expected[1]);
    QVERIFY(qint64(view->grid_data().flagmap_size()) <= PropEditor::MaxFootprintCells);
    if (expected == stored) {
        // Refused: the flags stay as stored, for the save to write back.
        QCOMPARE(flagsOf(*view), QList<int>({ 1, 2, 3 }));
    } else if (expected[0] <= PropEditor::MaxFootprintSide) {
        // Within the editor's sizes the cells are back, and the note is gone.
        QVERIFY(canvas->tilesItem);
        QCOMPARE(canvas->tilesItem->childItems().size(), expected[0] * expected[1]);
        QVERIFY(canvas->note().isEmpty());
    }
}

void TestPropEditor::storedSizesMakeNoOverflowingPosition_data()
{
    QTest::addColumn<QList<int>>("stored"); // width, depth
    QTest::addColumn<QList<double>>("render"); // height, offset y
    // A definition of sizes a user can type that draws the same; empty: no tiles are drawn.
    QTest::addColumn<QList<double>>("drawnAs"); // height, offset y
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // Found by fuzzing: the sides' difference overflows.
    QTest::newRow("both sides negative")
        << QList<int> { -3, -2147483647 } << QList<double> { 1, 0 } << QList<double> {};
    QTest::newRow("negative depth beside a small width")
        << QList<int> { 2, -1 } << QList<double> { 1, 0 } << QList<double> {};
    QTest::newRow("height beyond a typed one") << QList<int> { 2, 1 } << QList<double> { 1e30, 0 }
                                               << QList<double> { PropEditor::MaxRenderSide, 0 };
    QTest::newRow("height not a number")
        << QList<int> { 2, 1 } << QList<double> { nan, 0 } << QList<double> { 0, 0 };
    QTest::newRow("lift beyond a typed one") << QList<int> { 1, 2 } << QList<double> { 1, infinity }
                                             << QList<double> { 1, PropEditor::MaxRenderSide };
}

void TestPropEditor::storedSizesMakeNoOverflowingPosition()
{
    QFETCH(QList<int>, stored);
    QFETCH(QList<double>, render);
    QFETCH(QList<double>, drawnAs);
    const auto tilesOf = [this](const QList<int> &sides, const QList<double> &box,
                                QString *note) -> std::optional<QPointF> {
        ruravor::PropDef def;
        ruravor::PropView *view = addView(&def, 0, "art/tb/tb_box_one_n.png");
        view->mutable_grid_data()->set_width(sides[0]);
        view->mutable_grid_data()->set_depth(sides[1]);
        view->mutable_render()->mutable_bounds()->set_height(box[0]);
        view->mutable_render()->mutable_offset()->set_y(box[1]);
        const std::unique_ptr<PropEditor> editor = open(&def);
        auto *canvas = editor->findChild<PropMapView *>("northView");
        if (note)
            *note = canvas->note();
        if (!canvas->tilesItem)
            return std::nullopt;
        return canvas->tilesItem->pos();
    };
    QString note;
    const std::optional<QPointF> drawn = tilesOf(stored, render, &note);
    if (drawnAs.isEmpty()) {
        // Kept as stored, without tiles, and the canvas says why.
        QVERIFY(!drawn);
        QVERIFY2(note.contains(QStringLiteral("%1 x %2 tiles").arg(stored[0]).arg(stored[1]))
                     && note.contains("cannot be edited cell by cell"),
                 qPrintable(note));
        return;
    }
    QVERIFY(drawn);
    QVERIFY2(note.isEmpty(), qPrintable(note));
    const std::optional<QPointF> typed = tilesOf(stored, drawnAs, nullptr);
    QVERIFY(typed);
    QCOMPARE(*drawn, *typed);
}

void TestPropEditor::typedSizesAreBounded_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("parent"); // the compound row a component belongs to
    QTest::addColumn<int>("field"); // 0 grid width, 1 grid depth, 2 bounds width, 3 bounds
                                    // height, 4 offset x, 5 offset y
    QTest::newRow("grid width") << "Grid Tiles Width"
                                << "" << 0;
    QTest::newRow("grid depth") << "Grid Tiles Depth"
                                << "" << 1;
    QTest::newRow("bounds width") << "Width"
                                  << "Render Bounds" << 2;
    QTest::newRow("bounds height") << "Height"
                                   << "Render Bounds" << 3;
    QTest::newRow("offset x") << "X"
                              << "Render Offset" << 4;
    QTest::newRow("offset y") << "Y"
                              << "Render Offset" << 5;
}

void TestPropEditor::typedSizesAreBounded()
{
    QFETCH(QString, row);
    QFETCH(QString, parent);
    QFETCH(int, field);
    ruravor::PropDef def;
    ruravor::PropView *view = addView(&def, 0, "art/tb/tb_box_one_n.png");
    view->mutable_grid_data()->set_width(1);
    view->mutable_grid_data()->set_depth(1);
    view->mutable_grid_data()->add_flagmap(1);
    const std::unique_ptr<PropEditor> editor = open(&def);
    editor->show();
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));
    auto *north = editor->findChild<QtTreePropertyBrowser *>("northPropertyBrowser");
    QtProperty *target = rowOf(north, row);
    if (!parent.isEmpty()) {
        for (QtProperty *component : rowOf(north, parent)->subProperties())
            if (component->propertyName() == row)
                target = component;
    }
    // Return in the field commits it and opens nothing (a box would be closed and counted).
    ModalSteps guard({ answerBox(static_cast<QString *>(nullptr)) });
    typeInto(north, target, QStringLiteral("6802"));
    QVERIFY(!guard.done());
    const double stored[] = { double(view->grid_data().width()), double(view->grid_data().depth()),
                              view->render().bounds().width(),   view->render().bounds().height(),
                              view->render().offset().x(),       view->render().offset().y() };
    // Nothing is made from a size the editor cannot draw or mesh.
    QVERIFY2(stored[field] <= PropEditor::MaxFootprintSide,
             qPrintable(QString::number(stored[field])));
    QVERIFY(editor->isVisible());
}

void TestPropEditor::viewRowsWithoutView()
{
    ruravor::PropDef def;
    addView(&def, 0);
    const std::unique_ptr<PropEditor> editor = open(&def);
    const std::string before = editor->propDef->SerializeAsString();
    QtTreePropertyBrowser *east = editor->findChild<QtTreePropertyBrowser *>("eastPropertyBrowser");
    rowOf(east, "Render Bounds")->setValue(QVariant::fromValue(QDimension(1, 1, 1)));
    rowOf(east, "Grid Tiles Width")->setValue(3);
    rowOf(east, "Normals Preset")->setValue(3);
    QVERIFY(editor->propDef->SerializeAsString() == before);
}

void TestPropEditor::normalsAndLighting()
{
    ruravor::PropDef def;
    ruravor::PropView *view = addView(&def, 0);
    view->set_normals_preset(ruravor::NORMALS_PRESET_WALL_E);
    view->set_lighting_enabled(false);
    view->mutable_render()->mutable_bounds()->set_height(2);
    const std::unique_ptr<PropEditor> editor = open(&def);
    QtTreePropertyBrowser *north =
        editor->findChild<QtTreePropertyBrowser *>("northPropertyBrowser");
    QCOMPARE(rowOf(north, "Normals Preset")->value().toInt(), 6);
    QCOMPARE(rowOf(north, "Lighting")->value().toInt(), 1);
    QCOMPARE(rowOf(north, "Render Bounds")->value().value<QDimension>().height, 2.0);
    // Opening marks every bounds component present.
    QVERIFY(view->render().bounds().has_width() && view->render().bounds().has_depth());
    QVERIFY(view->render().has_offset());
    rowOf(north, "Normals Preset")->setValue(9);
    QCOMPARE(view->normals_preset(), ruravor::NORMALS_PRESET_BOX_DISJOINT);
    rowOf(north, "Normals Preset")->setValue(0);
    QVERIFY(!view->has_normals_preset());
    rowOf(north, "Lighting")->setValue(0);
    QVERIFY(!view->has_lighting_enabled());
    rowOf(north, "Render Bounds")->setValue(QVariant::fromValue(QDimension(1, 2, 3)));
    QCOMPARE(view->render().bounds().depth(), 2.0f);
    QCOMPARE(view->render().bounds().height(), 3.0f);
}

void TestPropEditor::removeViewUnbindsItsRows()
{
    ruravor::PropDef def;
    for (int orientation : { 0, 1, 2, 3 })
        addView(&def, orientation)->mutable_render()->mutable_bounds()->set_width(orientation + 1);
    const std::unique_ptr<PropEditor> editor = open(&def);
    QTest::mouseClick(editor->findChild<QToolButton *>("northTextureRemove"), Qt::LeftButton);
    QCOMPARE(editor->propDef->views_size(), 3);
    QCOMPARE(QList<int>({ editor->propDef->views(0).orientation(),
                          editor->propDef->views(1).orientation(),
                          editor->propDef->views(2).orientation() }),
             QList<int>({ 3, 1, 2 }));
    // The north rows are bound to nothing now; an edit writes nowhere.
    QtVariantProperty *bounds =
        rowOf(editor->findChild<QtTreePropertyBrowser *>("northPropertyBrowser"), "Render Bounds");
    QCOMPARE(bounds->value().value<QDimension>().width, 0.0);
    bounds->setValue(QVariant::fromValue(QDimension(7, 7, 7)));
    QCOMPARE(editor->propDef->views(0).render().bounds().width(), 4.0f);
    // A view added later starts empty.
    ruravor::PropView *added = editor->propDef->add_views();
    added->set_orientation(ruravor::ORIENTATION_N);
    QVERIFY(!added->has_render());
    // Removing an orientation without a view does nothing.
    editor->propDef->mutable_views()->RemoveLast();
    QTest::mouseClick(editor->findChild<QToolButton *>("northTextureRemove"), Qt::LeftButton);
    QCOMPARE(editor->propDef->views_size(), 3);
}

void TestPropEditor::viewControlsFollowTheViews()
{
    ruravor::PropDef def;
    addView(&def, ruravor::ORIENTATION_N, "art/tb/tb_box_one_n.png");
    addView(&def, ruravor::ORIENTATION_S, "art/tb/tb_box_one_n.png", true);
    const std::unique_ptr<PropEditor> editor = open(&def);
    const auto enabled = [&] {
        QStringList on;
        for (const char *side : { "north", "east", "south", "west" }) {
            const bool flip =
                editor->findChild<QCheckBox *>(QString(side) + "TextureFlipCheckBox")->isEnabled();
            const bool remove =
                editor->findChild<QToolButton *>(QString(side) + "TextureRemove")->isEnabled();
            if (flip || remove)
                on << QString(side) + (flip == remove ? "" : "?");
        }
        return on;
    };
    // Only orientations with a view can be flipped or removed.
    QCOMPARE(enabled(), QStringList({ "north", "south" }));
    editor->findChild<QToolButton *>("southTextureRemove")->click();
    QCOMPARE(editor->propDef->views_size(), 1);
    QCOMPARE(enabled(), QStringList({ "north" }));
}

void TestPropEditor::meshOutlineSkipsBadIndices()
{
    ruravor::PropDef def;
    ruravor::MeshData *data = addView(&def, 0)->mutable_mesh()->mutable_meshdata();
    // Two vertices, one good triangle (0, 1, 1), one naming vertex 7, and a partial record.
    data->set_vbuf_pt0n(std::string(64, '\0'));
    const char indices[] = { 0, 0, 1, 0, 1, 0, 7, 0, 0, 0, 1, 0, 1, 0 };
    data->set_ibuf16_triangles(std::string(indices, sizeof indices));
    ruravor::MeshData *positions = addView(&def, 1)->mutable_mesh()->mutable_meshdata();
    for (int i = 0; i < 3; ++i) {
        positions->add_position_x(i);
        positions->add_position_y(i);
        positions->add_position_z(i);
    }
    for (int index : { 0, 1, 2, 2, 1, 9, 0 })
        positions->add_tri_indexes(index);
    const std::unique_ptr<PropEditor> editor = open(&def);
    const auto polygons = [&](const char *name) {
        int count = 0;
        for (QGraphicsItem *item : editor->findChild<PropMapView *>(name)->boxItem->childItems())
            count += qgraphicsitem_cast<QGraphicsPolygonItem *>(item) != nullptr;
        return count;
    };
    QCOMPARE(polygons("northView"), 1);
    QCOMPARE(polygons("eastView"), 1);
}

void TestPropEditor::previewShowsThePicture()
{
    ruravor::PropDef def;
    addView(&def, 0, "art/tb/tb_box_one_n.png");
    const std::unique_ptr<PropEditor> editor = open(&def);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    // Measured as a user does: the view gets its box and its mesh, both drawn over the picture.
    editor->findChild<QToolButton *>("calcBoundsButton")->click();
    auto *canvas = editor->findChild<PropMapView *>("northView");
    QVERIFY(canvas->imageItem && canvas->boxItem);
    QVERIFY(!editor->findView(0)->mesh().meshdata().ibuf16_triangles().empty());
    // What the canvas shows inside the box's front faces is the picture's own colour.
    const QImage shown = canvas->viewport()->grab().toImage();
    const QPointF centre = canvas->imageItem->sceneBoundingRect().center();
    int likePicture = 0, sampled = 0;
    for (const QPointF &step : { QPointF(-12, 8), QPointF(12, 8), QPointF(-12, 18), QPointF(12, 18),
                                 QPointF(-20, 0), QPointF(20, 0) }) {
        const QPoint at = canvas->mapFromScene(centre + step);
        const QColor colour = shown.pixelColor(at);
        ++sampled;
        likePicture += qAbs(colour.red() - 150) < 25 && qAbs(colour.green() - 120) < 25
            && qAbs(colour.blue() - 90) < 25;
    }
    QVERIFY2(likePicture >= sampled - 1, qPrintable(QString::number(likePicture)));
}

void TestPropEditor::missingImageReportedOnce()
{
    ruravor::PropDef def;
    for (int orientation : { 0, 1, 2, 3 }) {
        ruravor::PropView *view = addView(&def, orientation, "art/tb/tb_gone_here_n.png");
        view->mutable_render()->mutable_bounds()->set_width(1);
        view->mutable_render()->mutable_offset()->set_x(1);
    }
    const std::unique_ptr<PropEditor> editor = open(&def);
    editor->refreshViews();
    QCOMPARE(m_reporter.boxes,
             QStringList("|Warning: Cannot load image for prop view:tb_gone_here_n.png"));
}

void TestPropEditor::bounds()
{
    ruravor::PropDef def;
    ruravor::PropView *view = addView(&def, 0, "tb/tb_box_one_n.png");
    ruravor::PropView *flipped = addView(&def, 1, "tb/tb_box_one_n.png", true);
    ruravor::PropView *thin = addView(&def, 2, "tb/tb_box_thin_n.png");
    const std::unique_ptr<PropEditor> editor = open(&def);
    const std::string thinBefore = thin->SerializeAsString();
    bool measured = false;
    const ruravor::Dimension box = editor->calcViewBounds(view, &measured);
    QVERIFY(measured);
    // One tile each way, a little over: sizes are rounded up to hundredths.
    for (const float side : { box.width(), box.depth(), box.height() })
        QVERIFY2(side >= 1.0f && side <= 1.04f, qPrintable(QString::number(side)));
    QVERIFY(view->texture().uv_rect().width() > 0.7f);
    // The mesh is regenerated from the measured view.
    QVERIFY(view->mesh().has_bounds());

    // A too narrow image is not measured and the view stays as it was.
    editor->calcViewBounds(thin, &measured);
    QVERIFY(!measured);
    QVERIFY(thin->SerializeAsString() == thinBefore);

    // Calculate Bounding Boxes: each view's Render Bounds row and bounds; the flipped view
    // gets width and depth exchanged.
    QTest::mouseClick(editor->findChild<QToolButton *>("calcBoundsButton"), Qt::LeftButton);
    QCOMPARE(view->render().bounds().width(), box.width());
    QCOMPARE(flipped->render().bounds().width(), box.depth());
    QCOMPARE(flipped->render().bounds().depth(), box.width());
    QCOMPARE(flipped->texture().uv_rect().x(), view->texture().uv_rect().x());
}

void TestPropEditor::importRefusesBadNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain name") << "crate.png";
    QTest::newRow("three parts") << "ts_wall_n.png";
    QTest::newRow("tileset ..") << ".._wall_brick_n.png";
    QTest::newRow("tileset .") << "._wall_brick_n.png";
    QTest::newRow("not a file") << "";
}

void TestPropEditor::importRefusesBadNames()
{
    QFETCH(QString, name);
    ruravor::PropDef def;
    const std::unique_ptr<PropEditor> editor = open(&def);
    const QString path = name.isEmpty() ? QString() : m_pack.path() + "/outside/" + name;
    if (!name.isEmpty())
        PropPacks::writeImage(path, tileBox());
    editor->importImage(path);
    QCOMPARE(m_reporter.boxes.size(), 1);
    // The refusal names the file and shows the rule with an image of the pack that follows it.
    const QString text = m_reporter.boxes.first();
    QVERIFY2(text.contains(QStringLiteral("\"%1\" is not valid").arg(name)), qPrintable(text));
    QVERIFY2(text.contains("<tileset>_<group>_<name>_<orientation>.png"), qPrintable(text));
    QVERIFY2(text.contains("for example \"tb_box_one_n.png\""), qPrintable(text));
    QCOMPARE(editor->propDef->views_size(), 0);
}

namespace {

QStringList identifierRowsOf(QWidget *editor)
{
    auto *sheet = editor->findChild<QtTreePropertyBrowser *>("propertyBrowser");
    return { rowOf(sheet, "Tileset")->value().toString(),
             rowOf(sheet, "Category")->value().toString(),
             rowOf(sheet, "Internal Name")->value().toString() };
}

// Presses a key in the editor with the focus on the dialog itself, away from any row's editor.
void pressIn(QWidget *editor, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // A box that was shown took the activation with it.
    editor->activateWindow();
    QTest::qWaitForWindowActive(editor);
    editor->setFocus();
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

QPoint cellPoint(PropMapView *canvas, int cell)
{
    QGraphicsItem *tile = canvas->tilesItem->childItems().at(cell);
    return canvas->mapFromScene(tile->pos() + canvas->tilesItem->pos());
}

} // namespace

void TestPropEditor::everyEditIsOneStep_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text"); // the step's text
    for (const char *row :
         { "Edit Name", "Edit Internal Name", "Edit Map Layer", "Edit speed",
           "Edit Grid Tiles Width", "Edit Render Offset", "Add Property", "Remove Property",
           "Remove View", "Flip View", "Calculate Bounds", "Paint Flags", "Import Image" })
        QTest::newRow(row) << QString::fromLatin1(row) << QString::fromLatin1(row);
}

// Each kind of edit: one step; Ctrl+Z puts back the definition, the identifier rows, the sheets
// and the mark; Ctrl+Shift+Z and Ctrl+Y do it again; the rows stay bound to the definition.
void TestPropEditor::everyEditIsOneStep()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);
    ruravor::PropDef def;
    def.set_ui_name("Box");
    ruravor::PropView *north = addView(&def, 0, "art/tb/tb_box_one_n.png");
    north->mutable_render()->mutable_bounds()->set_width(1);
    north->mutable_grid_data()->set_width(2);
    north->mutable_grid_data()->set_depth(2);
    for (int flag : { 0, 0, 0, 0 })
        north->mutable_grid_data()->add_flagmap(flag);
    addView(&def, 1, "art/tb/tb_box_one_n.png", true);
    ruravor::CustomProperty *speed = def.add_properties();
    speed->set_property_id("speed");
    speed->set_int_value(3);
    const std::unique_ptr<PropEditor> editor = open(&def);
    editor->show();
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));
    QUndoStack *history = editor->undoStack();
    QCOMPARE(history->count(), 0);
    auto *sheet = editor->findChild<QtTreePropertyBrowser *>("propertyBrowser");
    auto *northSheet = editor->findChild<QtTreePropertyBrowser *>("northPropertyBrowser");
    const std::string opened = editor->propDef->SerializeAsString();
    const QStringList openedRows = identifierRowsOf(editor.get());

    if (edit == "Edit Name") {
        typeIntoRow(sheet, rowOf(sheet, "Name"), "Crate");
    } else if (edit == "Edit Internal Name") {
        typeIntoRow(sheet, rowOf(sheet, "Internal Name"), "crate");
    } else if (edit == "Edit Map Layer") {
        rowOf(sheet, "Map Layer")->setValue(2);
    } else if (edit == "Edit speed") {
        typeIntoRow(sheet, rowOf(sheet, "speed"), "7");
    } else if (edit == "Edit Grid Tiles Width") {
        rowOf(northSheet, "Grid Tiles Width")->setValue(3);
    } else if (edit == "Edit Render Offset") {
        rowOf(northSheet, "Render Offset")->setValue(QVariant::fromValue(QVector3(0.5, 0, 0)));
    } else if (edit == "Add Property") {
        ModalSteps steps({ [](QWidget *dialog) {
            QTest::keyClicks(dialog->findChild<QLineEdit *>("nameLineEdit"), "weight");
            auto *types = dialog->findChild<QComboBox *>("typeComboBox");
            types->setCurrentIndex(types->findText("Float"));
            dialog->findChild<QDialogButtonBox *>("buttonBox")
                ->button(QDialogButtonBox::Ok)
                ->click();
        } });
        editor->findChild<QToolButton *>("addProperty")->click();
        QVERIFY(steps.done());
    } else if (edit == "Remove Property") {
        sheet->setCurrentItem(sheet->items(rowOf(sheet, "speed")).constFirst());
        editor->findChild<QToolButton *>("removeProperty")->click();
    } else if (edit == "Remove View") {
        editor->findChild<QToolButton *>("northTextureRemove")->click();
    } else if (edit == "Flip View") {
        editor->findChild<QCheckBox *>("eastTextureFlipCheckBox")->click();
    } else if (edit == "Calculate Bounds") {
        editor->findChild<QToolButton *>("calcBoundsButton")->click();
    } else if (edit == "Paint Flags") {
        auto *canvas = editor->findChild<PropMapView *>("northView");
        editor->findChild<QToolButton *>("impassableFlagButton")->click();
        QTest::mouseMove(canvas->viewport(), cellPoint(canvas, 1));
        QTest::mousePress(canvas->viewport(), Qt::LeftButton, {}, cellPoint(canvas, 1));
        QTest::mouseMove(canvas->viewport(), cellPoint(canvas, 3));
        QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, {}, cellPoint(canvas, 3));
    } else if (edit == "Import Image") {
        editor->importImage(m_pack.path() + "/art/tb/tb_box_thin_n.png");
    }
    QCOMPARE(history->count(), 1);
    QCOMPARE(history->undoText(), text);
    const std::string edited = editor->propDef->SerializeAsString();
    const QStringList editedRows = identifierRowsOf(editor.get());
    QVERIFY(edited != opened || editedRows != openedRows);
    QVERIFY(editor->isWindowModified());
    QCOMPARE(editor->findChild<QAction *>("undoAction")->toolTip(), "Undo " + text);
    // The history's own action: its text names the step, as the window's Edit menu does.
    QCOMPARE(editor->findChild<QAction *>("undoAction")->text(), "Undo " + text);

    const auto shows = [&](const std::string &state, const QStringList &rows) {
        ruravor::PropDef now;
        now.ParseFromString(state);
        QCOMPARE(identifierRowsOf(editor.get()), rows);
        QCOMPARE(rowOf(sheet, "Name")->value().toString(), QString::fromStdString(now.ui_name()));
        QCOMPARE(rowOf(sheet, "speed") != nullptr, now.properties_size() > 0);
        const ruravor::PropView *view = editor->findView(0);
        QCOMPARE(rowOf(northSheet, "Grid Tiles Width")->value().toInt(),
                 view ? view->grid_data().width() : 0);
        QCOMPARE(editor->findChild<QLineEdit *>("northTextureLineEdit")->text(),
                 view ? QString::fromStdString(view->texture().filename()) : QString());
    };
    pressIn(editor.get(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(editor->propDef->SerializeAsString() == opened);
    shows(opened, openedRows);
    QVERIFY(!editor->isWindowModified());
    QVERIFY(!history->canUndo());

    pressIn(editor.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(editor->propDef->SerializeAsString() == edited);
    shows(edited, editedRows);
    QVERIFY(editor->isWindowModified());
    pressIn(editor.get(), Qt::Key_Z, Qt::ControlModifier);
    pressIn(editor.get(), Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(editor->propDef->SerializeAsString() == edited);

    // The rebuilt rows write into the definition as it is now.
    rowOf(sheet, "Description")->setValue(QStringLiteral("later"));
    QCOMPARE(editor->propDef->ui_description(), std::string("later"));
    for (int orientation : { 0, 1 }) {
        const char *name = orientation == 0 ? "northPropertyBrowser" : "eastPropertyBrowser";
        if (editor->findView(orientation)) {
            rowOf(editor->findChild<QtTreePropertyBrowser *>(name), "Render Bounds")
                ->setValue(QVariant::fromValue(QDimension(2, 2, 1)));
            QCOMPARE(editor->findView(orientation)->render().bounds().depth(), 2.0f);
        }
    }
    if (QtVariantProperty *row = rowOf(sheet, "speed")) {
        row->setValue(11);
        QCOMPARE(editor->propDef->properties(0).int_value(), 11);
    }
    QVERIFY(history->count() >= 2);
    QCOMPARE(history->text(0), text);
}

void TestPropEditor::typingMergesAndViewingIsNoStep()
{
    ruravor::PropDef def;
    def.set_ui_name("Box");
    addView(&def, 0, "art/tb/tb_box_one_n.png");
    const std::unique_ptr<PropEditor> editor = open(&def, QStringLiteral("tb_box_one"));
    editor->show();
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));
    QUndoStack *history = editor->undoStack();
    auto *sheet = editor->findChild<QtTreePropertyBrowser *>("propertyBrowser");

    // Looking around changes nothing of the definition.
    for (const char *button : { "showPropButton", "showTilesButton", "northExtensionButton",
                                "northExtensionButton", "opacityFullFlagButton" })
        editor->findChild<QToolButton *>(button)->click();
    pressIn(editor.get(), Qt::Key_3, Qt::NoModifier);
    QTest::keyClicks(editor->findChild<QLineEdit *>("filterProperty"), "Na");
    editor->findChild<QLineEdit *>("filterProperty")->clear();
    sheet->setCurrentItem(sheet->items(rowOf(sheet, "Group")).constFirst());
    QCOMPARE(history->count(), 0);
    QVERIFY(!editor->findChild<QAction *>("undoAction")->isEnabled());
    QVERIFY(!editor->findChild<QToolButton *>("undoButton")->isEnabled());

    // Typing into one row again is one step; another row is the next.
    typeIntoRow(sheet, rowOf(sheet, "Name"), "Crate");
    typeIntoRow(sheet, rowOf(sheet, "Name"), "Big Crate");
    QCOMPARE(history->count(), 1);
    typeIntoRow(sheet, rowOf(sheet, "Group"), "Boxes");
    QCOMPARE(history->count(), 2);
    QVERIFY(editor->findChild<QToolButton *>("undoButton")->isEnabled());
    QVERIFY(!editor->findChild<QToolButton *>("redoButton")->isEnabled());
    // Set back to what it was: the step goes.
    rowOf(sheet, "Group")->setValue(QString());
    QCOMPARE(history->count(), 1);
    QCOMPARE(editor->propDef->ui_name(), std::string("Big Crate"));

    // The buttons: Undo takes the name back and the title with it.
    editor->findChild<QToolButton *>("undoButton")->click();
    QCOMPARE(editor->propDef->ui_name(), std::string("Box"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Prop Editor - Box[*]"));
    QCOMPARE(editor->findChild<QLabel *>("propLabel")->text(), QStringLiteral("Box"));
    QVERIFY(!editor->isWindowModified());
    editor->findChild<QToolButton *>("redoButton")->click();
    QCOMPARE(editor->propDef->ui_name(), std::string("Big Crate"));
    QVERIFY(editor->isWindowModified());
}

void TestPropEditor::undoToSavedDropsTheRecoveryCopy()
{
    QTemporaryDir root;
    RecoveryStore store(root.path());
    RecoveryStore::setInstance(&store);
    const auto unset = qScopeGuard([] { RecoveryStore::setInstance(nullptr); });
    ruravor::PropDef def;
    def.set_ui_name("Box");
    std::unique_ptr<PropEditor> editor = open(&def, QStringLiteral("tb_box_one"));
    editor->show();
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));
    rowOf(editor->findChild<QtTreePropertyBrowser *>("propertyBrowser"), "Tags")
        ->setValue(QStringLiteral("heavy"));
    editor->findChild<RecoverySource *>()->writeNow();
    store.flush();
    const QDir session(store.sessionFolder());
    const QStringList withCopy = session.entryList(QDir::Files);
    QVERIFY(!withCopy.isEmpty());

    pressIn(editor.get(), Qt::Key_Z, Qt::ControlModifier);
    store.flush();
    QVERIFY(!editor->isWindowModified());
    // What the copy held is gone; only what the store keeps for itself remains.
    QVERIFY(session.entryList(QDir::Files).size() < withCopy.size());
}

// A copy recovered through the registry opens the editor on the copy's definition and rows as
// the first step over the file: Undo goes back to the file, and the mark follows.
void TestPropEditor::recoveredEditsStayModified()
{
    QTemporaryDir root;
    RecoveryStore store(root.path());
    RecoveryStore::setInstance(&store);
    const auto unset = qScopeGuard([] { RecoveryStore::setInstance(nullptr); });
    const QString file = m_pack.path() + "/data/props/tb_box_kept.pb.txt";
    ruravor::PropDef saved;
    saved.set_ui_name("Saved Box");
    writeFile(file, textOf(saved));
    RecoveryCopy copy;
    {
        PropDefDocument crashed;
        QString why;
        QVERIFY2(crashed.load(file, &why), qPrintable(why));
        crashed.edit(QStringLiteral("Edit Name"), QString(), [&] {
            crashed.mutableDefinition()->set_ui_name("Recovered Box");
            crashed.setIdentifierRow(2, QStringLiteral("big"));
        });
        copy.parts = crashed.recovery()->takeSnapshot();
        copy.extra = crashed.recovery()->extra();
    }
    copy.kind = QStringLiteral("Prop Definition");
    copy.packId = QStringLiteral("pack01");

    PropEditor::registerDocumentKind();
    QString why;
    QVERIFY2(DocumentRegistry::instance()->recover(copy, &why), qPrintable(why));
    // It opens beside whatever else was recovered, not as a modal dialog.
    QPointer<PropEditor> editor;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *shownEditor = qobject_cast<PropEditor *>(widget);
            shownEditor && widget->isVisible())
            editor = shownEditor;
    }
    QVERIFY(editor && !editor->isModal() && !QApplication::activeModalWidget());
    QVERIFY(editor->isWindowModified());
    QStringList shown = identifierRowsOf(editor);
    shown << propertyRow(editor, "propertyBrowser", "Name")->value().toString();
    QStringList steps;
    for (int i = 0; i < editor->undoStack()->count(); ++i)
        steps << editor->undoStack()->text(i);
    // The editor opens on a history that has a step already: Undo offers it.
    auto *undo = editor->findChild<QToolButton *>("undoButton");
    QVERIFY(undo->isEnabled());
    QCOMPARE(undo->toolTip(), QStringLiteral("Undo Recover Unsaved Work"));
    propertyRow(editor, "propertyBrowser", "Group")->setValue("Boxes");
    pressIn(editor, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(editor->isWindowModified());
    pressIn(editor, Qt::Key_Z, Qt::ControlModifier);
    const bool modifiedAfterUndo = editor->isWindowModified();
    const QString nameAtTheFile =
        propertyRow(editor, "propertyBrowser", "Name")->value().toString();
    // Nothing unsaved is left: Escape closes without a question, and the editor goes.
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!editor);
    QCOMPARE(shown, QStringList({ "tb", "box", "big", "Recovered Box" }));
    QCOMPARE(steps, QStringList({ "Recover Unsaved Work" }));
    QVERIFY(!modifiedAfterUndo);
    QCOMPARE(nameAtTheFile, QStringLiteral("Saved Box"));
    QCOMPARE(readFile(file), textOf(saved));
}

// Two writable packs: base places its crate and its skiff ("Skiff"); the story overrides the
// crate and places it in another case, base's crate by qualified name, and base's skiff. A
// delete reaches exactly the props whose name resolves to the deleted file.
void TestPropEditor::deleteReachesOnlyPropsThatMeanTheFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("dock"); // base's map after the delete
    QTest::addColumn<QStringList>("pier"); // the story's binary map in a sub-folder
    QTest::newRow("the story's override")
        << "Story/data/props/Crate.pb.txt" << QStringList({ "crate", "Skiff" })
        << QStringList({ "skiff", "base||crate" });
    QTest::newRow("base's overridden crate")
        << "Base/data/props/crate.pb.txt" << QStringList({ "Skiff" })
        << QStringList({ "crate", "CRATE", "skiff" });
    QTest::newRow("base's skiff, in any case")
        << "Base/data/props/skiff.pb.txt" << QStringList({ "crate" })
        << QStringList({ "crate", "CRATE", "base||crate" });
}

void TestPropEditor::deleteReachesOnlyPropsThatMeanTheFile()
{
    QFETCH(QString, file);
    QFETCH(QStringList, dock);
    QFETCH(QStringList, pier);
    QTemporaryDir packs;
    auto restore = qScopeGuard([this] {
        ProjectFileIndex::instance()->clearFiles();
        ClearContentPackRegistry(ContentPackRegistry());
        IndexContentPackFiles(m_pack.path(), m_pack.path(), "pack01", false, false);
    });
    auto map = [](const QStringList &names) {
        ruravor::MapDef placed;
        int x = 0;
        for (const QString &name : names) {
            ruravor::PropInstance *prop = placed.add_props();
            prop->set_name(name.toStdString());
            prop->mutable_gridpoint()->set_x(float(++x));
            prop->set_orientation(ruravor::ORIENTATION_N);
        }
        return placed;
    };
    const QString base = packs.path() + "/Base";
    const QString story = packs.path() + "/Story";
    writeFile(base + "/project.cpack.txt", textOf(packProject("base", "Base")));
    writeFile(story + "/project.cpack.txt", textOf(packProject("story", "Story", { "base" })));
    writeFile(base + "/data/props/crate.pb.txt", "ui_name: \"Crate\"\n");
    writeFile(base + "/data/props/skiff.pb.txt", "ui_name: \"Skiff\"\n");
    writeFile(story + "/data/props/Crate.pb.txt", "ui_name: \"Story Crate\"\n");
    writeFile(base + "/data/maps/dock.qvm.txt", textOf(map({ "crate", "Skiff" })));
    writeFile(story + "/data/maps/act2/pier.qvm.bytes",
              binaryOf(map({ "crate", "CRATE", "base||crate", "skiff" })));
    ClearContentPackRegistry(ContentPackRegistry());
    ProjectFileIndex::instance()->clearFiles();
    for (const auto &[id, root] :
         { std::pair<QString, QString>("base", base), { "story", story } }) {
        RegisterContentPack(ContentPackRegistry(), id, id, root + "/project.cpack.txt", root,
                            QString(), false, false, nullptr);
        IndexContentPackFiles(root, root, id, false, false);
    }

    QVERIFY(PropEditor::removePropFromMaps(packs.path() + '/' + file).isEmpty());
    auto names = [](const ruravor::MapDef &placed) {
        QStringList list;
        for (const ruravor::PropInstance &prop : placed.props())
            list << QString::fromStdString(prop.name());
        return list;
    };
    ruravor::MapDef dockMap;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        readFile(base + "/data/maps/dock.qvm.txt").toStdString(), &dockMap));
    QCOMPARE(names(dockMap), dock);
    ruravor::MapDef pierMap;
    QVERIFY(
        pierMap.ParseFromString(readFile(story + "/data/maps/act2/pier.qvm.bytes").toStdString()));
    QCOMPARE(names(pierMap), pier);
}

QTEST_MAIN(TestPropEditor)
#include "tst_propeditor.moc"
