// Every command of the window that writes a pack's file, met as a user meets it with no outside
// change, another program's change, another program's delete, and a folder that cannot be
// written: the box shown (its default answer taken), the bytes left on disk (another program's
// kept unless the user said otherwise), and the history and modified mark of the file's document.
#include "appfixtures.h"
#include "assetlibraryview.h"
#include "browserhooks.h"
#include "contentbrowserview.h"
#include "contentpack.h"
#include "contentpackdialoghooks.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "conversationeditor.h"
#include "dialogfixtures.h"
#include "dialogscript.h"
#include "document.h"
#include "documentcontroller.h"
#include "documentregistry.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "objectid.h"
#include "packdocuments.h"
#include "packwrites.h"
#include "propeditor.h"
#include "protobufdirdialog.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>
#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>
#include <QtTest>

namespace {

// What a write left on disk: the edit ("ours"), another program's bytes untouched ("theirs"),
// the file as it was before ("before"), or another program's change with the edit on top
// ("both").
const QString Ours = QStringLiteral("ours");
const QString Theirs = QStringLiteral("theirs");
const QString Before = QStringLiteral("before");
const QString Both = QStringLiteral("both");
const QString Gone = QStringLiteral("gone");

ruravor::PropDef crate(const char *name)
{
    ruravor::PropDef definition;
    definition.set_ui_name(name);
    for (const char *texture : { "a.png", "b.png" })
        definition.add_views()->mutable_texture()->set_filename(texture);
    return definition;
}

const QString Changed = QStringLiteral(
    "File Changed on Disk | %1 was changed by another program.\nSave over it anyway?");
const QString FailedTitle = QStringLiteral("Duskwirel Editor Error | ");

} // namespace

class TestWritePaths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void packFileWrites_data();
    void packFileWrites();
    void renameUndoWrites_data();
    void renameUndoWrites();

private:
    // Deletes the definition "crate" in its editor, calls outside, and undoes the delete;
    // the Undo's boxes go to the watcher it makes.
    void deleteThenUndo(MainWindow &window, const QString &map,
                        std::unique_ptr<ModalWatcher> &watcher,
                        const std::function<void()> &outside);
    QByteArray m_mapBefore;
    // Opens the Raw Data Editor on the items, sets the rifle's maxAmmo to 12, calls outside
    // and saves.
    void editRifle(MainWindow &window, const std::function<void()> &outside);
    QTemporaryDir m_home;
    std::unique_ptr<PackWrites> m_packs;
};

void TestWritePaths::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

void TestWritePaths::init()
{
    m_packs = std::make_unique<PackWrites>();
    QFile::remove(PackWrites::archive());
}

void TestWritePaths::cleanup()
{
    ContentPackDialogHooks::reset();
    BrowserHooks::reset();
    DocumentRegistry::instance()->fileSteps()->clear();
    ClearContentPackRegistry(ContentPackRegistry());
    m_packs.reset();
    QFile::remove(PackWrites::archive());
}

void TestWritePaths::packFileWrites_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("how");
    // Each box shown, "title | text" ("%1" the file), in the order they came; a failed save's
    // box names the file and the system's reason below its text.
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("disk");
    QTest::addColumn<bool>("modified");

    const QString projectFailed =
        FailedTitle + QStringLiteral("The Content Pack's project file could not be saved.");
    const QString storyFailed = FailedTitle + QStringLiteral("The story file could not be saved.");
    const QString published = QStringLiteral("Content Pack Publish Complete | ");
    const QString extracted = QStringLiteral("Content Pack Localization | The localization "
                                             "template was written to ");
    struct Path
    {
        const char *which;
        QString failed;
        QString done; // the box a finished command shows
        bool asksOverChange; // the edit was made on what the dialog read before the change
    };
    const QList<Path> paths {
        { "properties", projectFailed, QString(), true },
        { "dependencies", projectFailed, QString(), false },
        { "story variable", storyFailed, QString(), true },
        { "publish", projectFailed, published, false },
        // The template is made anew from the pack each time: another program's copy is
        // replaced, as the file is the command's own output.
        // Each row of the table is the document of its file.
        { "raw data editor save", FailedTitle + QStringLiteral("The row of \""), QString(), true },
        // The run meshes each definition as its file holds it now.
        { "image meshes",
          FailedTitle
              + QStringLiteral(
                  "Generate Image Meshes: the meshes of 1 prop(s) could not be saved."),
          QString(), false },
        { "localisation template",
          FailedTitle + QStringLiteral("The localization template could not be saved."), extracted,
          false },
    };
    for (const Path &path : paths) {
        const QStringList done = path.done.isEmpty() ? QStringList() : QStringList { path.done };
        const bool merged = QByteArray(path.which) == "dependencies"
            || QByteArray(path.which) == "publish" || QByteArray(path.which) == "image meshes";
        QTest::addRow("%s, no outside change", path.which)
            << path.which << "unchanged" << done << Ours << false;
        if (path.asksOverChange)
            QTest::addRow("%s, changed by another program", path.which)
                << path.which << "changed" << QStringList { Changed } << Theirs << true;
        else
            QTest::addRow("%s, changed by another program", path.which)
                << path.which << "changed" << done << (merged ? Both : Ours) << false;
        // A definition deleted elsewhere is not made again from the library's copy.
        if (QByteArray(path.which) == "image meshes")
            QTest::addRow("%s, deleted by another program", path.which)
                << path.which << "deleted" << QStringList { path.failed } << Gone << false;
        else
            QTest::addRow("%s, deleted by another program", path.which)
                << path.which << "deleted" << done << Ours << false;
        // A file with no document leaves nothing unwritten behind.
        const bool ofADocument = !path.done.startsWith(QLatin1String("Content Pack Localization"))
            && QByteArray(path.which) != "image meshes";
        QTest::addRow("%s, read-only folder", path.which)
            << path.which << "read-only" << QStringList { path.failed } << Before << ofADocument;
    }
    // A prop definition deleted, which took its placed props out of a closed map; the map is
    // then met in each way, and the delete undone. Putting the map back over another
    // program's change or delete is asked, Cancel (the default) keeping theirs.
    const char *deleted = "prop definition delete undone";
    QTest::addRow("%s, no outside change", deleted)
        << deleted << "unchanged" << QStringList() << Before << false;
    QTest::addRow("%s, changed by another program", deleted)
        << deleted << "changed" << QStringList { Changed } << Theirs << false;
    QTest::addRow("%s, deleted by another program", deleted)
        << deleted << "deleted"
        << QStringList { QStringLiteral("File Changed on Disk | %1 was renamed or deleted.\nSave "
                                        "over it anyway?") }
        << Gone << false;
    QTest::addRow("%s, read-only folder", deleted)
        << deleted << "read-only"
        << QStringList { FailedTitle + QStringLiteral("The files could not be put back.") } << Ours
        << false;
}

void TestWritePaths::editRifle(MainWindow &window, const std::function<void()> &outside)
{
    window.findChild<QAction *>(QStringLiteral("actionRaw_Data_Editor"))->trigger();
    auto *dialog = window.findChild<ProtobufDirDialog *>();
    QVERIFY(dialog);
    auto *types = dialog->findChild<QComboBox *>(QStringLiteral("comboBox"));
    // A closed combo box picks the item whose text starts with the typed letter.
    types->view()->keyboardSearch(QString());
    QTest::keyClick(types, 'I');
    QAbstractItemModel *rows =
        dialog->findChild<QTableView *>(QStringLiteral("tableView"))->model();
    int maxAmmo = -1;
    for (int column = 0; column < rows->columnCount(); ++column) {
        if (rows->headerData(column, Qt::Horizontal).toString() == QLatin1String("maxAmmo"))
            maxAmmo = column;
    }
    QCOMPARE(rows->rowCount(), 1);
    QVERIFY(maxAmmo >= 0);
    QVERIFY(rows->setData(rows->index(0, maxAmmo), 12));
    outside();
    QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("saveButton")),
                      Qt::LeftButton);
}

void TestWritePaths::deleteThenUndo(MainWindow &window, const QString &map,
                                    std::unique_ptr<ModalWatcher> &watcher,
                                    const std::function<void()> &outside)
{
    ContentPack *pack = window.getContentPack();
    ContentPackItem *item =
        pack->itemFromIndex(pack->getItem(QStringLiteral("crate"), ruravor::PropDef::descriptor()));
    QVERIFY(item);
    {
        // The editor's Delete, then its question answered Yes.
        SeenBox question;
        DialogScript steps(
            { [](QWidget *dialog) {
                 dialog->findChild<QToolButton *>(QStringLiteral("deletePropButton"))->click();
             },
              answerBox(&question, QStringLiteral("Yes")) });
        PropEditor::editPropDef(item);
        QVERIFY2(steps.done(), qPrintable(steps.texts().join(QLatin1Char('\n'))));
    }
    QVERIFY(readFile(map) != m_mapBefore);
    outside();
    watcher = std::make_unique<ModalWatcher>();
    QUndoStack *files = DocumentRegistry::instance()->fileSteps();
    QVERIFY(files->canUndo());
    files->undo();
}

void TestWritePaths::packFileWrites()
{
    QFETCH(QString, which);
    QFETCH(QString, how);
    QFETCH(QStringList, boxes);
    QFETCH(QString, disk);
    QFETCH(bool, modified);
    const bool story = which == QLatin1String("story variable");
    const bool localisation = which == QLatin1String("localisation template");
    const bool meshes = which == QLatin1String("image meshes");
    const bool propDelete = which.startsWith(QLatin1String("prop definition delete"));
    const bool raw = which == QLatin1String("raw data editor save");
    const QString rifle = m_packs->forest() + QStringLiteral("/data/items/rifle.item.txt");
    const auto rifleItem = [](int ammo) {
        ruravor::ItemDef item;
        item.set_id("rifle");
        item.set_maxammo(ammo);
        return item;
    };
    if (raw)
        writeFile(rifle, textOf(rifleItem(4)));
    const QString definition = m_packs->forest() + QStringLiteral("/data/props/crate.pb.txt");
    if (localisation)
        writeFile(m_packs->templateFile(), "old template\n");
    const QString map = m_packs->forest() + QStringLiteral("/data/maps/harbour.qvm.txt");
    if (propDelete) {
        // No views: the editor would ask after their missing images.
        ruravor::PropDef plain;
        plain.set_ui_name("Crate");
        writeFile(definition, textOf(plain));
        ruravor::MapDef harbour;
        harbour.set_name("Harbour");
        for (const char *name : { "crate", "barrel" }) {
            ruravor::PropInstance *placed = harbour.add_props();
            placed->set_name(name);
            placed->set_orientation(ruravor::ORIENTATION_S);
            placed->mutable_gridpoint()->set_x(2);
            placed->mutable_gridpoint()->set_z(2);
        }
        writeFile(map, textOf(harbour));
        m_mapBefore = readFile(map);
    }
    if (meshes) {
        writeFile(definition, textOf(crate("Crate")));
        BrowserHooks::instance().generateImageMesh = [](ruravor::PropView *view, int) {
            view->mutable_mesh()->set_meshfile("made");
        };
    }
    const QString file = story ? m_packs->storyFile()
        : localisation         ? m_packs->templateFile()
        : meshes               ? definition
        : propDelete           ? map
        : raw                  ? rifle
                               : m_packs->projectFile();
    const QByteArray before = readFile(file);
    QByteArray theirs = story ? m_packs->theirStory()
        : localisation        ? QByteArray("their template\n")
        : meshes              ? textOf(crate("Crate, changed elsewhere"))
        : raw                 ? textOf(rifleItem(99))
                              : m_packs->theirProject();

    MainWindow window { QString() };
    window.show();
    window.openContentPack(m_packs->forest(), false);
    PackDocuments *documents = PackDocuments::instance();
    // The template and a closed definition have no document: the project's is checked to stay
    // as it was.
    Document *document = story ? static_cast<Document *>(documents->story())
                               : static_cast<Document *>(documents->project());
    QVERIFY(document);
    const bool noDocument = localisation || meshes || propDelete;
    const int stepsBefore = document->undoStack()->count();

    std::unique_ptr<SaveFailure> failure;
    QString skip;
    // The boxes a user meets, answered with their defaults; for a delete, from its Undo on.
    std::unique_ptr<ModalWatcher> watcher;
    if (!propDelete)
        watcher = std::make_unique<ModalWatcher>();
    const auto outside = [&] {
        if (how == QLatin1String("changed")) {
            QTest::qWait(20);
            writeFile(file, theirs);
        } else if (how == QLatin1String("deleted")) {
            QFile::remove(file);
        } else if (how == QLatin1String("read-only")) {
            failure = std::make_unique<SaveFailure>(how, file);
            skip = failure->skipReason();
        }
        // As the window does when it comes to the front.
        DocumentController::instance()->checkFiles();
    };
    if (propDelete) {
        deleteThenUndo(window, map, watcher, [&] {
            // Their change is made to the map as the delete left it.
            if (how == QLatin1String("changed")) {
                ruravor::MapDef changed;
                google::protobuf::TextFormat::ParseFromString(readFile(map).toStdString(),
                                                              &changed);
                changed.set_description("Changed by another program.");
                theirs = textOf(changed);
            }
            outside();
        });
        if (QTest::currentTestFailed())
            return;
    } else if (raw) {
        editRifle(window, outside);
        if (QTest::currentTestFailed())
            return;
        document = DocumentRegistry::instance()->find(rifle);
        QVERIFY(document);
    } else if (noDocument) {
        outside();
        QAction *command = localisation
            ? window.findChild<QAction *>(QStringLiteral("actionExtract_Content_Pack_Localization"))
            : window.findChild<AssetLibraryView *>(QStringLiteral("assetLibraryView"))
                  ->findChild<QAction *>(QStringLiteral("actionGenerateImageMeshes"));
        QVERIFY(command && command->isEnabled());
        if (skip.isEmpty())
            command->trigger();
    } else {
        PackWrites::run(window, which, outside);
    }
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    QCoreApplication::processEvents();
    const ModalWatcher &seen = *watcher;
    const QString reason =
        failure ? failure->expectedReason() : QStringLiteral("renamed or deleted");
    failure.reset();

    // What the user was shown.
    const QString shown = QDir::toNativeSeparators(file);
    QVERIFY2(seen.boxes.size() == boxes.size(),
             qPrintable(seen.boxes.join(QLatin1Char('\n')) + QStringLiteral("\non disk: ")
                        + QString::fromUtf8(QFileInfo::exists(file) ? readFile(file) : "(none)")));
    for (int i = 0; i < boxes.size(); ++i) {
        // The question names the file by its path in its pack; a failed save by its whole path.
        const bool question = boxes.at(i).startsWith(QLatin1String("File Changed on Disk"));
        const QString expected =
            QString(boxes.at(i))
                .replace(QLatin1String("%1"), question ? ContentRename::shownPath(file) : shown);
        QVERIFY2(seen.boxes.at(i).startsWith(expected), qPrintable(seen.boxes.at(i)));
        if (expected.startsWith(FailedTitle))
            QVERIFY2(
                seen.informative.at(i).contains(QRegularExpression(
                    QRegularExpression::escape(shown) + QStringLiteral("\nReason: .*") + reason)),
                qPrintable(seen.informative.at(i)));
    }

    // What is on disk.
    const QByteArray now = QFileInfo::exists(file) ? readFile(file) : QByteArray();
    // The delete's Undo puts the definition back whatever became of the map; one that could
    // not be written puts back nothing.
    if (propDelete)
        QCOMPARE(QFileInfo::exists(definition), disk != Ours);
    if (disk == Gone) {
        QVERIFY(!QFileInfo::exists(file));
    } else if (disk == Theirs || disk == Before) {
        QCOMPARE(now, disk == Theirs ? theirs : propDelete ? m_mapBefore : before);
    } else {
        if (disk == Both && meshes)
            QVERIFY2(now.contains("Crate, changed elsewhere"), now.constData());
        else if (disk == Both)
            QCOMPARE(readProject(m_packs->forest()).author_name(), "Someone Else");
        if (which == QLatin1String("properties"))
            QCOMPARE(readProject(m_packs->forest()).project_version(), "1.1");
        else if (which == QLatin1String("dependencies"))
            QCOMPARE(dependencyIds(readProject(m_packs->forest())),
                     QStringList({ QString(BaseContentPackId), QString(PackWrites::AlphaId) }));
        else if (story)
            QCOMPARE(readStory(file).variables(0).name(), "pace");
        else if (localisation)
            QVERIFY2(now.startsWith("# SOME DESCRIPTIVE TITLE."), now.constData());
        else if (meshes)
            QCOMPARE(now.count("meshfile: \"made\""), 2);
        else if (raw)
            QVERIFY2(now.contains("maxAmmo: 12"), now.constData());
        else if (propDelete)
            // The map as the delete left it, the crate gone.
            QVERIFY2(!now.contains("\"crate\"") && now.contains("barrel"), now.constData());
    }
    if (which == QLatin1String("publish"))
        QCOMPARE(QFileInfo::exists(PackWrites::archive()), disk != Before);

    // The document's history: the edit is one step (a variable's rename of its uses a second),
    // the last done, unwritten only where the user was refused or said Cancel.
    QUndoStack *steps = document->undoStack();
    const int added = noDocument ? 0 : story && !modified ? 2 : 1;
    // A row's document is new with the table.
    QCOMPARE(steps->count(), (raw ? 0 : stepsBefore) + added);
    QCOMPARE(steps->index(), steps->count());
    QCOMPARE(document->isModified(), modified);
    if (propDelete) {
        QUndoStack *files = DocumentRegistry::instance()->fileSteps();
        QCOMPARE(files->count(), 1);
        // An Undo that could not put the files back leaves the history where it stood.
        QCOMPARE(files->index(), how == QLatin1String("read-only") ? 1 : 0);
    }
    if (modified)
        // The window closes without saving what the row left unwritten.
        steps->setClean();
}

void TestWritePaths::renameUndoWrites_data()
{
    QTest::addColumn<QString>("how"); // what another program does to the renamed file
    QTest::addColumn<QStringList>("boxes"); // "title | text" of each box, answered by default
    // The old file after the Undo: "before" (as it was), "theirs" (their change under the old
    // name), "gone" (neither file); "ours" (the Undo refused: the renamed file stays).
    QTest::addColumn<QString>("disk");
    QTest::addColumn<bool>("undone"); // the history took the step back
    QTest::newRow("no outside change") << "unchanged" << QStringList() << Before << true;
    QTest::newRow("changed by another program")
        << "changed" << QStringList { QStringLiteral("Files Changed Since the Rename | ") }
        << Theirs << true;
    // Their delete of the renamed file leaves nothing of theirs to keep: the old file comes
    // back as the rename found it.
    QTest::newRow("deleted by another program") << "deleted" << QStringList() << Before << true;
    QTest::newRow("read-only folder")
        << "read-only"
        << QStringList { FailedTitle + QStringLiteral("The rename could not be undone or redone.") }
        << Ours << false;
}

// A conversation open in its editor, renamed from Story Data; another program then meets the
// renamed file, and the editor's Undo takes the rename back: their change is never lost
// unasked, and an Undo that cannot move the files leaves the history where it stood.
void TestWritePaths::renameUndoWrites()
{
    QFETCH(QString, how);
    QFETCH(QStringList, boxes);
    QFETCH(QString, disk);
    QFETCH(bool, undone);
    const QString oldPath = m_packs->forest() + QStringLiteral("/data/convos/talk.convo.txt");
    const QString newPath = m_packs->forest() + QStringLiteral("/data/convos/chat.convo.txt");
    ruravor::Conversation talk;
    talk.mutable_idref()->set_id("talk");
    ruravor::ConversationNode *node = talk.add_nodes();
    node->mutable_idref()->set_id("n1");
    node->set_index(0);
    node->set_text("Hello");
    writeFile(oldPath, textOf(talk));
    const QByteArray before = readFile(oldPath);

    MainWindow window { QString() };
    window.show();
    window.openContentPack(m_packs->forest(), false);
    auto *storyDock = window.findChild<ContentBrowserView *>(QStringLiteral("storyDataView"));
    QVERIFY(storyDock);
    QTRY_VERIFY(dockRowOf(storyDock, oldPath).isValid());
    storyDock->findChild<QTreeView *>(QStringLiteral("treeView"))
        ->setCurrentIndex(dockRowOf(storyDock, oldPath));
    storyDock->findChild<QAction *>(QStringLiteral("actionEdit_Asset"))->trigger();
    ConversationEditor *editor = nullptr;
    QTRY_VERIFY((editor = window.findChild<ConversationEditor *>()) != nullptr);
    Document *document = DocumentRegistry::instance()->find(oldPath);
    QVERIFY(document);
    {
        std::unique_ptr<QMenu> menu(storyDock->createContextMenu(dockRowOf(storyDock, oldPath)));
        QAction *rename = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->objectName() == QLatin1String("actionRename"))
                rename = action;
        }
        QVERIFY(rename);
        DialogScript script({ DialogScript::typeAndAccept(QStringLiteral("chat")),
                              DialogScript::press(QStringLiteral("Yes")) });
        rename->trigger();
        QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
    }
    QVERIFY(QFileInfo::exists(newPath));
    QVERIFY(!QFileInfo::exists(oldPath));
    QUndoStack *steps = document->undoStack();
    const int index = steps->index();
    const QByteArray renamed = readFile(newPath);

    std::unique_ptr<SaveFailure> failure;
    if (how == QLatin1String("changed")) {
        ruravor::Conversation theirs;
        google::protobuf::TextFormat::ParseFromString(renamed.toStdString(), &theirs);
        theirs.mutable_nodes(0)->set_text("Their hello");
        QTest::qWait(20);
        writeFile(newPath, textOf(theirs));
    } else if (how == QLatin1String("deleted")) {
        QVERIFY(QFile::remove(newPath));
    } else if (how == QLatin1String("read-only")) {
        failure = std::make_unique<SaveFailure>(how, newPath);
        if (!failure->ready())
            QSKIP(qPrintable(failure->skipReason()));
    }
    ModalWatcher seen;
    steps->undo();
    QCoreApplication::processEvents();
    const QString reason = failure ? failure->expectedReason() : QString();
    failure.reset();

    QVERIFY2(
        seen.boxes.size() == boxes.size(),
        qPrintable(seen.boxes.join('\n') + QStringLiteral("\nold file: ")
                   + QString::fromUtf8(QFileInfo::exists(oldPath) ? readFile(oldPath) : "(none)")
                   + QStringLiteral("\nnew file: ")
                   + QString::fromUtf8(QFileInfo::exists(newPath) ? readFile(newPath) : "(none)")));
    for (int i = 0; i < boxes.size(); ++i) {
        QVERIFY2(seen.boxes.at(i).startsWith(boxes.at(i)), qPrintable(seen.boxes.at(i)));
        if (boxes.at(i).startsWith(FailedTitle))
            QVERIFY2(seen.informative.at(i).contains(QRegularExpression(
                         QRegularExpression::escape(QDir::toNativeSeparators(oldPath))
                         + QStringLiteral("\nReason: .*") + reason)),
                     qPrintable(seen.informative.at(i)));
    }
    if (disk == Ours) {
        QCOMPARE(readFile(newPath), renamed);
        QVERIFY(!QFileInfo::exists(oldPath));
    } else {
        QVERIFY(!QFileInfo::exists(newPath));
        if (disk == Gone)
            QVERIFY(!QFileInfo::exists(oldPath));
        else if (disk == Before)
            QCOMPARE(readFile(oldPath), before);
        else
            QVERIFY2(readFile(oldPath).contains("Their hello")
                         && readFile(oldPath).contains("\"talk\""),
                     readFile(oldPath).constData());
    }
    QCOMPARE(steps->index(), undone ? index - 1 : index);
    // The editor stays on the file the history stands on.
    QCOMPARE(document->filePath(), undone ? oldPath : newPath);
}

QTEST_MAIN(TestWritePaths)
#include "tst_writepaths.moc"
