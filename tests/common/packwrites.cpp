/*
 * Builds three content packs in a temporary folder and drives the main window through commands
 * that write to one of them. The constructor lays the packs out and points the editor settings at
 * their folder; the folder goes when the object does, so it has to outlive the window's work on
 * it. In run, the caller's outside function comes just before the write is confirmed, which lets a
 * test change the same files behind the window's back; theirProject and theirStory give contents
 * for that.
 */
#include "packwrites.h"

#include "contentpack.h"
#include "dialogfixtures.h"
#include "mainwindow.h"
#include "objectid.h"
#include "ruravor.pb.h"
#include "standardfolders.h"
#include "testfiles.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

namespace {

template<typename T> T *child(QWidget *parent, const char *name)
{
    // The name is logged before null is returned, so that the output tells which widget was
    // missing.
    T *widget = parent->findChild<T *>(QLatin1String(name));
    if (!widget)
        qWarning() << "no widget" << name;
    return widget;
}

void clickOk(QWidget *dialog)
{
    QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
}

} // namespace

PackWrites::PackWrites()
    : m_work(std::make_unique<QTemporaryDir>())
{
    writePack(path("packs/Core"), { BaseContentPackId, "Core", "The base pack", {}, false });
    writeFile(path("packs/Core/userDefault.png"), "png");
    writePack(path("packs/Alpha"), { AlphaId, "Alpha", "First optional", { BaseContentPackId } });
    writePack(forest(), { ForestId, "Forest", "A forest walk", { BaseContentPackId }, true });
    // Read back and rewritten rather than built anew, so that what the file already holds is kept;
    // the story below is treated the same way.
    ruravor::ProjectDef project = readProject(forest());
    project.set_preview_image("preview");
    writeFile(projectFile(), textOf(project));
    writeFile(forest() + "/preview.png", "png");
    ruravor::StoryDef story = readStory(storyFile());
    ruravor::TsParam *speed = story.add_variables();
    speed->set_name("speed");
    speed->set_typename_("int");
    speed->mutable_defaultvalue()->set_int_value(1);
    writeFile(storyFile(), textOf(story));
    writeEditorSettings({ path("packs") });
}

PackWrites::~PackWrites() = default;

QString PackWrites::archive()
{
    return UserDataContentPackPath() + QStringLiteral("/%1-Forest.zip").arg(ForestId);
}

QByteArray PackWrites::theirProject() const
{
    // Made from the file as it is at the time of the call and only returned: the caller does the
    // writing.
    ruravor::ProjectDef changed = readProject(forest());
    changed.set_author_name("Someone Else");
    return textOf(changed);
}

QByteArray PackWrites::theirStory() const
{
    ruravor::StoryDef changed = readStory(storyFile());
    changed.set_description("their story");
    return textOf(changed);
}

void PackWrites::run(MainWindow &window, const QString &which, const std::function<void()> &outside)
{
    if (which == QLatin1String("publish")) {
        outside();
        window.findChild<QAction *>(QStringLiteral("actionPublish_Locally"))->trigger();
        return;
    }
    if (which == QLatin1String("dependencies")) {
        // The handler captures the locals by reference, so it has to run before trigger() returns.
        onNextModal([&](QWidget *modal) {
            if (modal->objectName() != QLatin1String("StoryDependenciesDialog"))
                return false;
            auto *table = child<QTableWidget>(modal, "storyDependenciesTable");
            const QList<QTableWidgetItem *> alpha =
                table->findItems(QStringLiteral("Alpha"), Qt::MatchExactly);
            if (!alpha.isEmpty())
                clickCheckBox(table, alpha.first());
            // Lets events queued by the tick be handled before outside touches the files.
            QCoreApplication::processEvents();
            outside();
            clickOk(modal);
            return true;
        });
        window.findChild<QAction *>(QStringLiteral("actionEdit_Project_Dependencies"))->trigger();
        return;
    }
    onNextModal([&](QWidget *modal) {
        if (modal->objectName() != QLatin1String("ProjectPropertiesDialog"))
            return false;
        // Any value other than "properties" that gets this far takes the variable branch.
        if (which == QLatin1String("properties")) {
            auto *version = child<QLineEdit>(modal, "projectBox2Version");
            // Selected first, so that the typed keys replace the old version.
            version->selectAll();
            QTest::keyClicks(version, QStringLiteral("1.1"));
        } else {
            // The variable renamed in its row, as the table's editor commits it.
            auto *table = child<QTableView>(modal, "variablesTable");
            table->model()->setData(table->model()->index(0, 0), QStringLiteral("pace"));
        }
        outside();
        clickOk(modal);
        return true;
    });
    window.findChild<QAction *>(QStringLiteral("actionEdit_Project_Properties"))->trigger();
}
