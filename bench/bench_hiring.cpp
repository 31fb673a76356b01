// Over a pack of 5,000 character instances: opening the hiring template dialog, and opening the
// roster override table from an open scene properties dialog (which fills its rows), against a
// bare combo box given the same names and a bare table view given the same cells, made from the
// same character copies.
#include "benchsupport.h"
#include "chartemplatesave.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "mainwindow.h"
#include "rosteroverridetable.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenepropertydialog.h"
#include "scenesettings.h"
#include "standardfolders.h"

#include <cstdio>
#include <limits>

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

namespace {

constexpr int Characters = 5000;
const QString PackId = QStringLiteral("hiringbench");

bool writePack(const QString &root)
{
    ruravor::ProjectDef project;
    project.set_project_id(PackId.toStdString());
    project.set_project_name("Hiring Bench");
    project.set_project_version("1.0.0");
    bool ok = writeText(root + "/project.cpack.txt", project);
    for (int c = 0; c < Characters; ++c) {
        ruravor::CharacterInstance character;
        character.set_id(QStringLiteral("merc_%1").arg(c, 4, 10, QLatin1Char('0')).toStdString());
        character.set_char_name(QStringLiteral("Merc %1").arg(c).toStdString());
        character.set_hiring_type(c % 2 ? ruravor::HiringType_Hireable : ruravor::HiringType_None);
        ok = ok
            && writeText(root
                             + QStringLiteral("/data/chars/merc_%1.ch_inst.txt")
                                   .arg(c, 4, 10, QLatin1Char('0')),
                         character);
    }
    QFile costs(root + "/hiring.txt");
    ok = ok && costs.open(QIODevice::WriteOnly);
    for (int level = 1; level <= 30; ++level)
        costs.write(QByteArray::number(level) + ' ' + QByteArray::number(100 * level) + '\n');
    return ok;
}

// A cell the user can neither edit nor select.
QStandardItem *fixedCell(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setFlags(item->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsSelectable));
    return item;
}

// The allocator keeps what earlier runs freed: trimming it before each run made both sides pay
// mostly for mapping fresh pages, which hid the work being compared.
template<typename Run> qint64 nanoseconds(Run run)
{
    QElapsedTimer clock;
    clock.start();
    run();
    return clock.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useBenchHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);

    const QString root = home.path() + "/packs/HiringBench";
    if (!writePack(root)) {
        std::fprintf(stderr, "could not write the pack\n");
        return 1;
    }
    {
        QSettings settings(DuskwirelDocumentsPath() + "/DuskwirelEditor.ini", QSettings::IniFormat);
        settings.setValue("options/firstStartup", false);
    }
    MainWindow window { QString() };
    window.openContentPack(root, false);
    const QList<ContentPackItem *> items =
        window.getContentPack()->getItems(ruravor::CharacterInstance::descriptor());
    std::printf("character instances: %d\n", int(items.size()));
    ruravor::CharacterInstance edited;
    edited.set_id("merc_0001");
    edited.set_karma(25);

    int dialogNames = 0;
    const auto runDialog = [&] {
        return nanoseconds([&] {
            CharTemplateSave dialog(&edited, QStringLiteral("merc_0001"), &window);
            dialogNames = dialog.findChild<QComboBox *>("nameComboBox")->count();
        });
    };
    int bareNames = 0;
    // The names are asked of the model, as the dialog asks for them.
    const auto runBareNames = [&] {
        return nanoseconds([&] {
            QComboBox box;
            box.addItem(QStringLiteral("New"));
            const QList<ContentPackItem *> listed =
                window.getContentPack()->getItems(ruravor::CharacterInstance::descriptor());
            QStringList ids;
            for (const ContentPackItem *item : listed)
                ids.append(item->id);
            box.addItems(ids);
            bareNames = box.count();
        });
    };

    // The table opens from the scene properties of a scene that hires from the pack, with 300
    // roster overrides (checked rows with conditions).
    ruravor::CharacterRoster roster;
    QStringList overrideIds;
    for (int o = 0; o < 300; ++o) {
        const QString id = items.at(o * 13 % items.size())->id;
        ruravor::CharacterRosterEntry *entry = roster.add_roster_entries();
        entry->set_reference_id(id.toStdString());
        entry->set_hiring_cost(-1);
        entry->mutable_hiring_conditions()->add_ops()->set_functionname("Has Money");
        overrideIds.append(id);
    }
    SceneDocument *scene = window.getActiveScene();
    scene->sceneModel()->editSettings([&roster](SceneSettings &settings) {
        settings.hireFromContentPacks = { PackId };
        settings.rosterOverrides = roster;
    });
    ScenePropertyDialog properties(scene, &window);
    properties.initFromScene();
    int tableRows = 0;
    const auto runTable = [&] {
        return nanoseconds([&] {
            RosterOverrideTable table;
            table.sceneDialog = &properties;
            table.setRoster(roster);
            tableRows = table.model->rowCount();
        });
    };
    // The same cells from copies of the same messages: hireable runners first, then the others,
    // each row's check, name, pack name and prerequisites icon as the dialog shows them.
    QHash<QString, ruravor::CharacterInstance *> copies;
    QStringList hireable, others;
    for (const ContentPackItem *item : items) {
        const auto *message = static_cast<const ruravor::CharacterInstance *>(item->message);
        copies.insert(item->id, new ruravor::CharacterInstance(*message));
        (message->hiring_type() == ruravor::HiringType_None ? others : hireable).append(item->id);
    }
    const QString packName = items.isEmpty() ? QString() : items.first()->packName;
    int bareRows = 0;
    const auto runBareTable = [&] {
        return nanoseconds([&] {
            QTableView view;
            QStandardItemModel model;
            model.setHorizontalHeaderLabels(
                { QStringLiteral("ID"), QStringLiteral("Character Name"),
                  QStringLiteral("Content Pack"), QStringLiteral("Prerequisites") });
            view.setModel(&model);
            const QSet<QString> checked(overrideIds.cbegin(), overrideIds.cend());
            const QIcon script(QStringLiteral(":images/resources/script.png"));
            const QIcon scriptBlock(QStringLiteral(":images/resources/script-block.png"));
            for (const QStringList *ids : { &hireable, &others }) {
                for (const QString &id : *ids) {
                    const ruravor::CharacterInstance *character = copies.value(id);
                    auto *check = new QStandardItem(QString::fromStdString(character->id()));
                    check->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                                    | Qt::ItemIsEnabled);
                    // Every override has conditions.
                    const bool override = checked.contains(id);
                    check->setCheckState(override ? Qt::Checked : Qt::Unchecked);
                    check->setData(id, Qt::WhatsThisRole);
                    auto *prerequisites = new QStandardItem(override ? scriptBlock : script,
                                                            QStringLiteral("Click to Edit"));
                    prerequisites->setData(id, Qt::WhatsThisRole);
                    model.appendRow({ check,
                                      fixedCell(QString::fromStdString(character->char_name())),
                                      fixedCell(packName), prerequisites });
                }
            }
            view.resizeColumnsToContents();
            bareRows = model.rowCount();
        });
    };

    // Taken in turns, so that both see the same load of a shared machine; the best of each.
    // Each side goes first in half the rounds: what one side frees (blocks for the next run to
    // reuse, or to merge first) changes the speed of the run after it, so neither side always
    // follows the other.
    qint64 dialog = std::numeric_limits<qint64>::max();
    qint64 names = dialog;
    qint64 table = dialog;
    qint64 cells = dialog;
    for (int run = 0; run < 8; ++run) {
        if (run % 2 == 0) {
            dialog = qMin(dialog, runDialog());
            names = qMin(names, runBareNames());
            table = qMin(table, runTable());
            cells = qMin(cells, runBareTable());
        } else {
            names = qMin(names, runBareNames());
            dialog = qMin(dialog, runDialog());
            cells = qMin(cells, runBareTable());
            table = qMin(table, runTable());
        }
    }

    const double dialogRatio = double(dialog) / double(names);
    const double tableRatio = double(table) / double(cells);
    std::printf("template names: %d (bare %d), roster rows: %d (bare %d)\n", dialogNames, bareNames,
                tableRows, bareRows);
    std::printf("template dialog: %.1f ms, bare combo box %.1f ms, ratio %.2f (at most 1.5)\n",
                dialog / 1e6, names / 1e6, dialogRatio);
    std::printf("roster table: %.1f ms, bare table view %.1f ms, ratio %.2f (at most 1.5)\n",
                table / 1e6, cells / 1e6, tableRatio);
    qDeleteAll(copies);
    return dialogRatio <= 1.5 && tableRatio <= 1.5 && tableRows == bareRows ? 0 : 1;
}
