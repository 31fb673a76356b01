// Opening the scene properties on a pack of 5,000 character instances and filling the roster
// override table and the roster view, against a bare loop over the same messages and cells.
#include "benchsupport.h"
#include "charactersheetlookup.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "mainwindow.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenepropertydialog.h"
#include "scenesettings.h"
#include "standardfolders.h"
#include "stringconversion.h"

#include <cstdio>
#include <limits>
#include <memory>

#include <QApplication>
#include <QHash>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableWidgetItem>
#include <QTemporaryDir>

namespace {

// Writes a content pack into a temporary folder, opens it in a real MainWindow and times the
// dialog's roster work against a loop that copies the messages, resolves names and builds the
// cells directly. writePack has to finish before the window opens the pack, and setUpScene has to
// store the overrides before the first dialog reads the scene. The two timed lambdas take turns,
// and the ratio of their fastest times decides the exit code once the runs are done.
constexpr int Characters = 5000;
constexpr int Sheets = 50;
constexpr int Overrides = 300;
// Goes into the project file and again into hireFromContentPacks, and the two have to agree for
// the scene to refer to this pack.
const QString PackId = QStringLiteral("hirebench");

bool writePack(const QString &root)
{
    ruravor::ProjectDef project;
    project.set_project_id(PackId.toStdString());
    project.set_project_name("Hire Bench");
    project.set_project_version("1.0.0");
    bool ok = writeText(root + "/project.cpack.txt", project);
    for (int s = 0; s < Sheets; ++s) {
        ruravor::Character sheet;
        sheet.set_unique_id(QStringLiteral("sheet_%1").arg(s).toStdString());
        sheet.set_char_name(QStringLiteral("Sheet Name %1").arg(s).toStdString());
        // Once a write has failed, ok stays false and the && skips the later message files, so a
        // single failure is enough to make main give up.
        ok =
            ok && writeText(root + QStringLiteral("/data/chars/sheet_%1.ch_sht.txt").arg(s), sheet);
    }
    for (int c = 0; c < Characters; ++c) {
        ruravor::CharacterInstance character;
        character.set_id(QStringLiteral("runner-%1").arg(c).toStdString());
        // Half hireable; a quarter named only by one of the sheets.
        character.set_hiring_type(c % 2 == 0 ? ruravor::HiringType_Hireable
                                             : ruravor::HiringType_None);
        // Costs run from 50 to 1049: character 30 gets 50 + 1110 % 1000 = 160.
        character.set_hiring_cost_override(50 + (c * 37) % 1000);
        // These numbers are odd, so the characters without a name of their own all lie in the half
        // that is not hireable. Their c % 50 is odd too, so 25 of the 50 sheets are used, by 50
        // characters each: 1, 101 and 201 share sheet_1.
        if (c % 4 == 1)
            character.set_character_sheet_id(
                QStringLiteral("sheet_%1").arg(c % Sheets).toStdString());
        else
            character.set_char_name(QStringLiteral("Runner %1").arg(c).toStdString());
        // The file name is padded and the id inside is not: character 7 has the id runner-7 in
        // runner_0007.ch_inst.txt. The roster overrides use the padded form.
        ok = ok
            && writeText(root
                             + QStringLiteral("/data/chars/runner_%1.ch_inst.txt")
                                   .arg(c, 4, 10, QLatin1Char('0')),
                         character);
    }
    // QFile creates the file but not its folder, so the root has to exist by now.
    QFile costs(root + "/hiring.txt");
    ok = ok && costs.open(QIODevice::WriteOnly);
    for (int level = 1; level <= 20; ++level)
        costs.write(QByteArray::number(level) + ' ' + QByteArray::number(50 * level) + '\n');
    return ok;
}

void setUpScene(SceneDocument *scene)
{
    // This is a copy. The scene sees none of the changes until setSettings() at the end.
    SceneSettings settings = scene->sceneModel()->settings();
    settings.hireFromContentPacks = { PackId };
    settings.hiringMinimumKarma = 3;
    settings.hiringMaximumKarma = 15;
    // Starts from an empty roster, which drops overrides already held and gives the -> in the loop
    // something to reach.
    settings.rosterOverrides = ruravor::CharacterRoster();
    for (int o = 0; o < Overrides; ++o) {
        ruravor::CharacterRosterEntry *entry = settings.rosterOverrides->add_roster_entries();
        // The multiples of 13 end at 299 * 13 = 3887, below 5000, so no reference repeats. Entry 1
        // names runner_0013.
        entry->set_reference_id(QStringLiteral("runner_%1")
                                    .arg(o * 13 % Characters, 4, 10, QLatin1Char('0'))
                                    .toStdString());
        entry->set_hiring_cost(-1);
        entry->mutable_hiring_conditions()->add_ops()->set_functionname("Has Money");
    }
    scene->sceneModel()->setSettings(settings);
}

// The item has no owner until appendRow() passes it to the model, which then deletes it.
QStandardItem *cell(const QString &text)
{
    return new QStandardItem(text);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useBenchHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);

    const QString root = home.path() + "/packs/HireBench";
    if (!writePack(root)) {
        std::fprintf(stderr, "could not write the pack\n");
        return 1;
    }
    {
        // The block ends the QSettings object, whose destructor writes the change out, before the
        // main window is created.
        QSettings settings(DuskwirelDocumentsPath() + "/DuskwirelEditor.ini", QSettings::IniFormat);
        settings.setValue("options/firstStartup", false);
    }
    // With parentheses in place of the braces this line would declare a function.
    MainWindow window { QString() };
    window.openContentPack(root, false);
    setUpScene(window.getActiveScene());
    const QList<ContentPackItem *> items =
        window.getContentPack()->getItems(ruravor::CharacterInstance::descriptor());
    std::printf("character instances: %d\n", int(items.size()));

    int dialogRows = 0;
    int dialogCells = 0;
    const auto runDialog = [&] {
        QElapsedTimer clock;
        clock.start();
        {
            // The dialog and the model are destroyed at the end of this block, before the clock is
            // read, so tearing them down is part of the time.
            ScenePropertyDialog properties(window.getActiveScene(), &window);
            properties.initFromScene();
            QStandardItemModel model;
            properties.fillRosterOverrideModel(&model);
            const QList<QTableWidgetItem *> cells = properties.hireableRosterRows();
            dialogRows = model.rowCount();
            dialogCells = int(cells.size());
            // The returned cells were put into no table, so they are deleted here.
            qDeleteAll(cells);
        }
        return clock.nsecsElapsed();
    };

    int bareRows = 0;
    const auto runBare = [&] {
        QElapsedTimer clock;
        clock.start();
        QHash<QString, ruravor::CharacterInstance *> copies;
        QHash<QString, QString> sheetNames;
        QStandardItemModel model;
        QList<QTableWidgetItem *> cells;
        for (ContentPackItem *item : items) {
            const auto *message = static_cast<const ruravor::CharacterInstance *>(item->message);
            auto *copy = new ruravor::CharacterInstance(*message);
            // The hash holds the only pointer to the copy until qDeleteAll(). As insert() replaces
            // the value of an equal key, the item ids have to be distinct.
            copies.insert(item->id, copy);
            QString name = FromStdString(copy->char_name());
            if (name.isEmpty() && copy->has_character_sheet_id()) {
                const QString sheet = FromStdString(copy->character_sheet_id());
                // Each sheet is loaded once per round, however many characters name it. A failed
                // load is remembered as an empty name and not tried again.
                if (!sheetNames.contains(sheet)) {
                    const std::unique_ptr<ruravor::Character> loaded(
                        loadCharacterSheetByName(sheet));
                    sheetNames.insert(sheet,
                                      loaded ? FromStdString(loaded->char_name()) : QString());
                }
                name = sheetNames.value(sheet);
            }
            model.appendRow({ cell(FromStdString(copy->id())), cell(name), cell(item->packName),
                              cell(QStringLiteral("Click to Edit")) });
            if (copy->hiring_type() == ruravor::HiringType_Hireable) {
                // Four cells for each hireable character, so 2,500 of them make 10,000 cells.
                for (const QString &text :
                     { item->id, QString::number(copy->hiring_cost_override()),
                       QStringLiteral(" Hireable"), item->packName })
                    cells.append(new QTableWidgetItem(text));
            }
        }
        bareRows = model.rowCount();
        qDeleteAll(cells);
        qDeleteAll(copies);
        return clock.nsecsElapsed();
    };

    // Taken in turns, so that both see the same load of a shared machine; the best of each.
    qint64 dialog = std::numeric_limits<qint64>::max();
    qint64 bare = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 7; ++run) {
        dialog = qMin(dialog, runDialog());
        bare = qMin(bare, runBare());
    }

    const double ratio = double(dialog) / double(bare);
    // The row and cell counts are printed for comparison by eye and do not affect the exit code.
    std::printf("override rows: %d (bare %d), roster view cells: %d\n", dialogRows, bareRows,
                dialogCells);
    std::printf("scene properties: %.1f ms, bare loop %.1f ms, ratio %.2f (at most 3)\n",
                dialog / 1e6, bare / 1e6, ratio);
    return ratio <= 3.0 ? 0 : 1;
}
