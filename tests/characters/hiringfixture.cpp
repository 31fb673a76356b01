#include "hiringfixture.h"

#include "appfixtures.h"
#include "charfixtures.h"
#include "mainwindow.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "testfiles.h"
#include "triggerdisplaytree.h"
#include "triggerlistheaderwidget.h"
#include "triggermodel.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItem>
#include <QToolButton>
#include <QtTest>

namespace HiringFixture {

namespace {

ruravor::CharacterInstance instance(const char *id, const char *name)
{
    ruravor::CharacterInstance character;
    character.set_id(id);
    character.set_char_name(name);
    return character;
}

ruravor::CharacterVariant variant(const char *id, const char *crew)
{
    ruravor::CharacterVariant result;
    result.set_id(id);
    result.set_crew_id(crew);
    return result;
}

// A row of the trigger tree shows its widgets only while the pointer is over it.
void hoverAt(QAbstractItemView *tree, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, tree->viewport()->mapToGlobal(pos), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
}

} // namespace

ruravor::StoryDef story()
{
    ruravor::StoryDef def;
    def.set_id("crews");
    def.set_use_crew_advancement(true);
    ruravor::CrewEntry *a = def.add_crew_list();
    a->set_id("A");
    a->set_name("Alpha");
    a->set_scale_variable("ScaleA");
    a->mutable_prerequisites()->add_ops()->set_functionname("Has Money");
    ruravor::CrewEntry *b = def.add_crew_list();
    b->set_id("B");
    b->set_name("Bravo");
    b->set_scale_variable("ScaleB");
    ruravor::CrewNode *node = b->add_active_nodes();
    node->set_name("LV1");
    node->set_scale_level(0);
    node->set_associated_char_sheet("runner_sheet");
    node->add_crew_variants("medic");
    return def;
}

QString writePacks(const QString &folder, const ruravor::StoryDef &story)
{
    const QString active = folder + "/main";
    writeFolderPack(active, projectDef(ActiveId, "Main", { BinaryId, ReadOnlyId }, true));
    writeMessage(active + "/data/stories/story.story.txt", story);
    writeMessage(active + "/data/chars/hero.ch_inst.txt", [] {
        ruravor::CharacterInstance hero = instance("hero", "Hero");
        hero.set_karma(25);
        hero.set_hiring_cost_override(2600);
        return hero;
    }());
    writeMessage(active + "/data/chars/other.ch_inst.txt", instance("other", "Other"));
    writeFile(active + "/data/chars/broken.ch_inst.txt", "this is { not a character");
    ruravor::Character sheet;
    sheet.set_unique_id("runner_sheet");
    sheet.set_char_name("Runner");
    writeMessage(active + "/data/chars/runner_sheet.ch_sht.txt", sheet);
    sheet.set_unique_id("runner_sheet_bin");
    writeMessage(folder + "/outside/runner_sheet_bin.ch_sht.bytes", sheet, true);
    writeFile(folder + "/outside/notes.ch_sht.txt", "not a sheet at all {");
    writeMessage(active + "/data/chars/variants/decker.cvf.txt", variant("decker", "A"));
    writeMessage(active + "/data/chars/variants/samurai.cvf.txt", variant("samurai", "A"));
    writeMessage(active + "/data/chars/variants/medic.cvf.txt", variant("medic", "B"));
    writeFile(active + "/hiring.txt", "1 100\n25 2500\n30 3000\nnot a line\n25 2600\n");

    writeFolderPack(folder + "/bin", projectDef(BinaryId, "Binary"), true);
    writeMessage(folder + "/bin/data/chars/bin_merc.ch_inst.bytes",
                 instance("bin_merc", "Bin Merc"), true);
    ruravor::ProjectDef readOnly = projectDef(ReadOnlyId, "Read Only");
    readOnly.set_read_only(true);
    writeFolderPack(folder + "/ro", readOnly);
    writeMessage(folder + "/ro/data/chars/ro_merc.ch_inst.txt", instance("ro_merc", "Ro Merc"));
    return active;
}

std::unique_ptr<MainWindow> openWindow(const QString &root, bool archive)
{
    writeSettings({ { QStringLiteral("firstStartup"), false } },
                  { QFileInfo(root).absolutePath() });
    auto window = std::make_unique<MainWindow>(QString());
    window->openContentPack(root, archive);
    return window;
}

void choose(QComboBox *box, const QString &text)
{
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QVERIFY2(index >= 0, qPrintable("no entry " + text));
    box->setCurrentIndex(index);
}

QStringList pressOk(QWidget *dialog, const QList<QMessageBox::StandardButton> &answers)
{
    QList<ModalSteps::Step> steps;
    for (QMessageBox::StandardButton answer : answers)
        steps.append(ModalSteps::press(answer));
    return pressOkAnswering(dialog, steps);
}

QStringList pressOkAnswering(QWidget *dialog, const QList<ModalSteps::Step> &steps)
{
    ModalSteps boxes(steps);
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    click(buttons->button(QDialogButtonBox::Ok));
    return boxes.titles();
}

void addCondition(SceneDataTrigger *editor)
{
    TriggerModel *model = editor->trigger();
    TriggerDisplayTree *tree = editor->treeView();
    QStandardItem *category = model->conditionsItem;
    hoverAt(tree, tree->visualRect(category->index()).center());
    auto *header = qobject_cast<TriggerListHeaderWidget *>(tree->indexWidget(category->index()));
    QVERIFY(header);
    QTest::mouseClick(header->findChild<QToolButton *>("ItemAddBtn"), Qt::LeftButton);
}

} // namespace HiringFixture
