/*
 * Drives the prop editor through one data-driven test, with a fresh content pack and window for
 * each row. The test first gives the crate definition four custom properties on disk, then opens
 * the window and lets the asset library run the editor as a modal dialog. A scripted step
 * registered beforehand makes the row's edit, reads the undo history, and presses Undo, Redo and
 * OK while the dialog is open. What it saw goes into local variables that are checked once the
 * dialog has closed, and the written file is compared with a stored one.
 */
#include "appfixtures.h"
#include "assetlibraryview.h"
#include "browserhooks.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "mainwindow.h"
#include "propeditor.h"
#include "propfixtures.h"
#include "propmapview.h"
#include "qdimension.h"
#include "qttreepropertybrowser.h"
#include "qtvariantproperty.h"
#include "qvector3.h"
#include "ruravor.pb.h"
#include "scenedocument.h"

#include <QCheckBox>
#include <QGraphicsItem>
#include <QLineEdit>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

// Each kind of edit in the prop editor, opened from the asset library in the window: the step
// it makes, Undo and Redo, and the file its save writes.
class TestPropEditorEdits : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachEditSavesAsOneStep_data();
    void eachEditSavesAsOneStep();

private:
    ContentPackItem *item(const QString &id) const;
    QString activeFile(const QString &relative) const
    {
        return m_packs->activeRoot() + '/' + relative;
    }

    // Declared before the window so that it is destroyed after it, the same order cleanup uses:
    // the window works on files these packs hold.
    std::unique_ptr<PropPacks> m_packs;
    std::unique_ptr<MainWindow> m_window;
};

void TestPropEditorEdits::init()
{
    BrowserHooks::reset();
    m_packs = std::make_unique<PropPacks>();
    writeBigCrate(*m_packs);
}

void TestPropEditorEdits::cleanup()
{
    // A marked-clean history leaves the scene with no unsaved steps when the window goes. The
    // window can be null here, when a test stopped before opening one.
    if (m_window)
        m_window->sceneDocument()->undoStack()->setClean();
    m_window.reset();
    m_packs.reset();
    BrowserHooks::reset();
}

// Finds the definition in the window's own pack, so the window must be open first.
ContentPackItem *TestPropEditorEdits::item(const QString &id) const
{
    ContentPack *pack = m_window->getContentPack();
    return pack->itemFromIndex(pack->getItem(id, ruravor::PropDef::descriptor()));
}

void TestPropEditorEdits::eachEditSavesAsOneStep_data()
{
    QTest::addColumn<QString>("edit"); // what the user does, and the step's text
    QTest::addColumn<QString>("saved"); // the file the save writes
    for (const char *edit : { "Edit Name",
                              "Edit Group",
                              "Edit Description",
                              "Edit Tags",
                              "Edit Map Layer",
                              "Edit Cover Amount",
                              "Edit speed",
                              "Edit weight",
                              "Edit label",
                              "Edit locked",
                              "Edit Grid Tiles Width",
                              "Edit Render Bounds",
                              "Edit Render Offset",
                              "Edit Normals Preset",
                              "Edit Lighting",
                              "Flip View",
                              "Remove View",
                              "Add Property",
                              "Remove Property",
                              "Paint Flags",
                              "Calculate Bounds" }) {
        // The row's name gives the file's name too: "Edit Map Layer" becomes
        // edit_map_layer.pb.txt. A new kind of edit needs a stored file named that way.
        QString file = QString::fromLatin1(edit).toLower().replace(' ', '_');
        QTest::newRow(edit) << QString::fromLatin1(edit)
                            << QStringLiteral(DUSKWIREL_TEST_DATA "/propedits/%1.pb.txt").arg(file);
    }
}

// Each kind of edit, as the user makes it: one step named for it; Undo shows the definition as
// opened, Redo the edit again; the save writes the edit, byte for byte the file it always wrote.
void TestPropEditorEdits::eachEditSavesAsOneStep()
{
    QFETCH(QString, edit);
    QFETCH(QString, saved);
    // The crate is read back and written again before the window opens, so the editor finds the
    // four extra properties in the definition it loads.
    ruravor::PropDef crate =
        parsed<ruravor::PropDef>(readFile(activeFile("data/props/ts_crate_big.pb.txt")));
    // Returns the new property, still owned by the crate, so that the caller sets its value; the
    // four calls below cover int, float, string and bool.
    const auto custom = [&crate](const char *id) {
        ruravor::CustomProperty *property = crate.add_properties();
        property->set_property_id(id);
        return property;
    };
    custom("speed")->set_int_value(3);
    custom("weight")->set_float_value(1.5f);
    custom("label")->set_string_value("pine");
    custom("locked")->set_bool_value(false);
    m_packs->writeActive("data/props/ts_crate_big.pb.txt", crate);
    m_window = m_packs->openWindow();
    auto *library = m_window->findChild<AssetLibraryView *>("assetLibraryView");
    // Filled inside the dialog and compared after it has closed. A QVERIFY that fails in the step
    // returns from the step alone; these then stay empty and the comparisons below fail as well.
    QStringList steps;
    QString shownAfterUndo;
    QString shownAfterRedo;
    ModalSteps run({ [&](QWidget *dialog) {
        auto *editor = qobject_cast<PropEditor *>(dialog);
        QVERIFY(editor);
        auto *canvas = editor->findChild<PropMapView *>("northView");
        // Flattens the editor to one string of "name=value" rows and the north texture's name, so
        // two moments can be compared at once. It reads the general, north and east sheets.
        const auto shown = [editor] {
            QStringList rows;
            for (const char *sheet :
                 { "propertyBrowser", "northPropertyBrowser", "eastPropertyBrowser" }) {
                auto *browser = editor->findChild<QtTreePropertyBrowser *>(sheet);
                for (QtProperty *group : browser->properties())
                    for (QtProperty *row : group->subProperties())
                        rows << row->propertyName() + '=' + row->valueText();
            }
            rows << editor->findChild<QLineEdit *>("northTextureLineEdit")->text();
            // A removed custom property's place goes to the last one: the rows' order is the
            // sheet's until it is made again.
            rows.sort();
            return rows.join('|');
        };
        const QString opened = shown();
        // The first five characters, "Edit ", are cut off, leaving the row to type into: "Edit
        // Group" gives "Group".
        if (edit == "Edit Name" || edit == "Edit Group" || edit == "Edit Description")
            typeInto(editor, "propertyBrowser", edit.mid(5), "Oak Crate");
        else if (edit == "Edit Tags")
            typeInto(editor, "propertyBrowser", "Tags", "heavy, wood");
        else if (edit == "Edit Map Layer")
            rowOf(editor, "propertyBrowser", "Map Layer")->setValue(2);
        else if (edit == "Edit Cover Amount")
            rowOf(editor, "propertyBrowser", "Cover Amount")->setValue(1);
        else if (edit == "Edit speed")
            typeInto(editor, "propertyBrowser", "speed", "7");
        else if (edit == "Edit weight")
            typeInto(editor, "propertyBrowser", "weight", "2.25");
        else if (edit == "Edit label")
            typeInto(editor, "propertyBrowser", "label", "oak");
        else if (edit == "Edit locked")
            rowOf(editor, "propertyBrowser", "locked")->setValue(true);
        else if (edit == "Edit Grid Tiles Width")
            typeInto(editor, "northPropertyBrowser", "Grid Tiles Width", "3");
        else if (edit == "Edit Render Bounds")
            rowOf(editor, "northPropertyBrowser", "Render Bounds")
                ->setValue(QVariant::fromValue(QDimension(1, 1, 2)));
        else if (edit == "Edit Render Offset")
            rowOf(editor, "northPropertyBrowser", "Render Offset")
                ->setValue(QVariant::fromValue(QVector3(0.5, 0, 0.25)));
        else if (edit == "Edit Normals Preset")
            rowOf(editor, "northPropertyBrowser", "Normals Preset")->setValue(1);
        else if (edit == "Edit Lighting")
            rowOf(editor, "northPropertyBrowser", "Lighting")->setValue(1);
        else if (edit == "Flip View")
            editor->findChild<QCheckBox *>("eastTextureFlipCheckBox")->click();
        else if (edit == "Remove View")
            editor->findChild<QToolButton *>("northTextureRemove")->click();
        else if (edit == "Add Property") {
            // The button opens a second modal dialog and returns when that has closed, so its
            // answers must be registered before the click.
            ModalSteps add({ addPropertyNamed("height", "Float") });
            editor->findChild<QToolButton *>("addProperty")->click();
            QVERIFY(add.done());
        } else if (edit == "Remove Property") {
            auto *sheet = editor->findChild<QtTreePropertyBrowser *>("propertyBrowser");
            // The remove button works on the sheet's current item, so the "speed" row is selected
            // first.
            sheet->setCurrentItem(
                sheet->items(rowOf(editor, "propertyBrowser", "speed")).constFirst());
            editor->findChild<QToolButton *>("removeProperty")->click();
        } else if (edit == "Paint Flags") {
            // A tile's position is relative to the tiles' parent item. Adding the parent's
            // position gives the scene point, which is then mapped to the viewport, where the
            // mouse events go.
            const auto cellPoint = [canvas](int cell) {
                QGraphicsItem *tile = canvas->tilesItem->childItems().at(cell);
                return canvas->mapFromScene(tile->pos() + canvas->tilesItem->pos());
            };
            editor->findChild<QToolButton *>("impassableFlagButton")->click();
            // One stroke over cells 1 and 2, with the button held between them. It must end up as
            // a single step, not one for each cell.
            QTest::mouseMove(canvas->viewport(), cellPoint(1));
            QTest::mousePress(canvas->viewport(), Qt::LeftButton, {}, cellPoint(1));
            QTest::mouseMove(canvas->viewport(), cellPoint(2));
            QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, {}, cellPoint(2));
        } else if (edit == "Calculate Bounds")
            editor->findChild<QToolButton *>("calcBoundsButton")->click();
        // Read before Undo and Redo. The texts of the whole history are collected, so a stray
        // extra step shows up in the comparison with the one expected name.
        QUndoStack *history = editor->undoStack();
        for (int i = 0; i < history->count(); ++i)
            steps << history->text(i);
        const QString edited = shown();
        editor->findChild<QToolButton *>("undoButton")->click();
        // On a mismatch the rows themselves are kept instead of the word, so the failed comparison
        // below prints what the editor showed.
        shownAfterUndo = shown() == opened ? QStringLiteral("opened") : shown();
        // Taking back the one step must also bring the document back to its unmodified state.
        QVERIFY(!editor->isWindowModified());
        editor->findChild<QToolButton *>("redoButton")->click();
        shownAfterRedo = shown() == edited ? QStringLiteral("edited") : shown();
        clickOk(editor);
    } });
    // Does not return until the dialog is closed, so the script above has to exist already.
    library->editItem(item("ts_crate_big"));
    QVERIFY(run.done());
    QCOMPARE(steps, QStringList({ edit }));
    QCOMPARE(shownAfterUndo, QStringLiteral("opened"));
    QCOMPARE(shownAfterRedo, QStringLiteral("edited"));
    // Both sides are turned into strings so that a difference is printed as readable text.
    const QByteArray written = readFile(activeFile("data/props/ts_crate_big.pb.txt"));
    QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(readFile(saved)));
}

QTEST_MAIN(TestPropEditorEdits)
#include "tst_propeditoredits.moc"
