// The browsing docks' re-filter while the user types, against a bare sort-filter proxy on the
// same content-pack model that does the same work: it drops the rows of other types first, then
// looks for each typed word in the dock's searched columns and stops at the first word missing.
// Target: at most 1.3 for both docks.
#include "assetlibraryview.h"
#include "benchsupport.h"
#include "contentitemfilterproxymodel.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "mainwindow.h"
#include "ruravor.pb.h"
#include "standardfolders.h"
#include "storydataview.h"

#include <cstdio>
#include <functional>
#include <google/protobuf/text_format.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeView>

namespace {

// Split over five kinds, this makes 6000 files of each.
const int ItemCount = 30000;
// Ten characters, so one typing run filters ten times. The sixth prefix only adds the space and
// asks for the same single word again.
const QString Typed = QStringLiteral("guard door");

bool writeMessage(const QString &path, const google::protobuf::Message &message)
{
    // The result isn't checked here: a folder that could not be made shows up as a failed open
    // below.
    QDir().mkpath(QFileInfo(path).path());
    std::string text;
    google::protobuf::TextFormat::PrintToString(message, &text);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.data(), qint64(text.size())) >= 0;
}

// Props, character instances, conversations, scenes and quest items in equal shares; a few
// of each hold "guard" and "door" in their names.
bool writePack(const QString &root)
{
    ruravor::ProjectDef project;
    project.set_project_id("benchbrowse");
    project.set_project_name("Bench Browse");
    project.set_project_version("1.0");
    if (!writeMessage(root + "/project.cpack.txt", project))
        return false;
    const char *words[] = { "guard", "door", "crate", "lamp", "barrel", "tower", "street" };
    for (int i = 0; i < ItemCount; ++i) {
        // Three words picked at different paces, then the index, which keeps each name unique. For
        // i = 7 the picks are 0, 1 and 0, giving guard_door_guard7. Seven words against five kinds
        // share no factor, so every kind gets every word.
        const QString name =
            QStringLiteral("%1_%2_%3%4")
                .arg(QLatin1String(words[i % 7]), QLatin1String(words[(i / 7) % 7]))
                .arg(QLatin1String(words[(i / 49) % 7]))
                .arg(i);
        bool written = true;
        switch (i % 5) {
        case 0: {
            ruravor::PropDef prop;
            prop.set_ui_name(name.toStdString());
            // The tag runs through the first three words independently of the name, so a word may
            // be in the tag alone: item 60 is barrel_door_door60 with the tag guard.
            prop.add_ui_tag(words[i % 3]);
            written = writeMessage(root + "/data/props/" + name + ".pb.txt", prop);
            break;
        }
        case 1:
            // An empty message prints as an empty file, so here the name exists only in the path.
            written = writeMessage(root + "/data/chars/" + name + ".ch_inst.txt",
                                   ruravor::CharacterInstance());
            break;
        case 2: {
            ruravor::Conversation conversation;
            conversation.mutable_idref()->set_id(QString::number(i).toStdString());
            written = writeMessage(root + "/data/convos/" + name + ".convo.txt", conversation);
            break;
        }
        case 3:
            written = writeMessage(root + "/data/scenes/" + name + ".qvt.txt", ruravor::SceneDef());
            break;
        default: {
            ruravor::ItemDef item;
            item.set_id(name.toStdString());
            item.set_type(ruravor::ItemType_QuestItem);
            written = writeMessage(root + "/data/items/" + name + ".item.txt", item);
            break;
        }
        }
        if (!written)
            return false;
    }
    return true;
}

// The time of typing the text key by key, each prefix of it handed to apply.
qint64 timeTyping(const std::function<void(const QString &)> &apply)
{
    // Starts each run from the unfiltered state, before the clock runs, so that every run does the
    // same work.
    apply(QString());
    QElapsedTimer clock;
    clock.start();
    for (int length = 1; length <= Typed.size(); ++length)
        apply(Typed.left(length));
    // Read before the text is cleared again, which keeps the cost of bringing all the rows back
    // out of the figure.
    const qint64 elapsed = clock.nsecsElapsed();
    apply(QString());
    return elapsed;
}

// The least a word filter over the model can do: the type of the row, then each word in the
// searched columns, with the standard sorting.
class BareWordsProxy : public QSortFilterProxyModel
{
public:
    BareWordsProxy(ContentPack *model, const QSet<const google::protobuf::Descriptor *> &types,
                   int firstColumn)
        : m_model(model)
        , m_types(types)
        , m_firstColumn(firstColumn)
    {
        setSourceModel(model);
    }

    void setText(const QString &text)
    {
        static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
        // Blank text yields no words, and then every row of a wanted type passes.
        m_words = text.split(whiteSpace, Qt::SkipEmptyParts);
        // Rows the proxy has already mapped are tested again at once. With nothing mapped yet the
        // work waits until somebody asks for rows.
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const ContentPackItem *item = m_model->itemFromIndex(m_model->index(row, 0, parent));
        // Types are compared by descriptor address, which is far cheaper than reading text, so
        // this test goes first.
        if (!item || !m_types.contains(item->type))
            return false;
        const int columns = m_model->columnCount(parent);
        // Every word must be found, but each may be in a different column and in any order:
        // lamp_door_guard10 passes for "guard door". The search for a word ends at the first
        // column that holds it.
        for (const QString &word : m_words) {
            bool found = false;
            for (int column = m_firstColumn; column < columns && !found; ++column)
                found = m_model->index(row, column, parent)
                            .data()
                            .toString()
                            .contains(word, Qt::CaseInsensitive);
            if (!found)
                return false;
        }
        return true;
    }

private:
    ContentPack *m_model;
    QSet<const google::protobuf::Descriptor *> m_types;
    int m_firstColumn;
    QStringList m_words;
};

// The smallest of the runs, as the one least disturbed by other work on the machine. At least one
// measurement is made, even for runs below 1.
qint64 best(int runs, const std::function<qint64()> &measure)
{
    qint64 result = measure();
    for (int run = 1; run < runs; ++run)
        result = qMin(result, measure());
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useBenchHome(home.path());
    // Has to be set before QApplication is constructed, which picks its platform then. Offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    const QString root = home.path() + "/packs/Browse";
    if (!writePack(root)) {
        std::fprintf(stderr, "could not write the pack\n");
        return 1;
    }
    {
        // The inner scope matters: destroying the settings object writes the file, so the value is
        // on disk before the window is created.
        QSettings settings(DuskwirelDocumentsPath() + "/DuskwirelEditor.ini", QSettings::IniFormat);
        settings.setValue("options/firstStartup", false);
    }
    MainWindow window { QString() };
    window.openContentPack(root, false);
    ContentPack *model = window.getContentPack();
    std::printf("model rows: %d\n", model->rowCount());

    // sorted says whether the bare proxy must sort too, and firstColumn is where its word search
    // begins, so that it matches the work of each dock.
    struct Dock
    {
        const char *name;
        QWidget *view;
        bool sorted;
        int firstColumn;
    } docks[] = {
        { "asset library", window.findChild<AssetLibraryView *>(), false, 1 },
        { "story browser", window.findChild<StoryDataView *>(), true, 0 },
    };
    const double limit = 1.3;
    int failures = 0;
    for (const Dock &dock : docks) {
        auto *line = dock.view->findChild<QLineEdit *>(QStringLiteral("filterLineEdit"));
        const qint64 docked = best(3, [&] {
            return timeTyping([&](const QString &text) {
                // setText does not emit textEdited, which is kept for the user's own typing, so
                // the slot is called by name. Renaming the slot would still compile and fail only
                // at run time. On the same thread the call is direct, so its work falls inside the
                // timed span.
                line->setText(text);
                QMetaObject::invokeMethod(dock.view, "on_filterLineEdit_textEdited",
                                          Q_ARG(QString, text));
            });
        });

        const auto *filter = dock.view->findChild<ContentItemFilterProxyModel *>();
        // Takes the dock's own set of types, so both sides drop the same rows before looking at
        // any text.
        BareWordsProxy bare(model, filter->typeFilter, dock.firstColumn);
        // One call is enough: the proxy then keeps its rows in order as filtering brings them
        // back, and that cost is part of the baseline.
        if (dock.sorted)
            bare.sort(0);
        const qint64 baseline = best(3, [&] {
            return timeTyping([&](const QString &text) {
                bare.setText(text);
                bare.rowCount(); // as a view asks, so that an unsorted proxy filters too
            });
        });
        // Both show the same rows for the whole text, so both did the same work.
        line->setText(Typed);
        QMetaObject::invokeMethod(dock.view, "on_filterLineEdit_textEdited", Q_ARG(QString, Typed));
        bare.setText(Typed);
        const int dockRows = dock.view->findChild<QTreeView *>()->model()->rowCount();
        const int bareRows = bare.rowCount();
        // Leaves the dock unfiltered before the next one is measured.
        line->setText(QString());
        QMetaObject::invokeMethod(dock.view, "on_filterLineEdit_textEdited",
                                  Q_ARG(QString, QString()));
        std::printf("%s rows for \"%s\": %d (bare proxy: %d)\n", dock.name, qPrintable(Typed),
                    dockRows, bareRows);
        const double ratio = double(docked) / double(baseline);
        std::printf("%s: dock %.1f ms, bare proxy %.1f ms, ratio %.2f (at most %.1f)\n", dock.name,
                    docked / 1e6, baseline / 1e6, ratio, limit);
        // A dock at 24 ms against 20 ms has a ratio of 1.2 and passes; 28 ms gives 1.4 and fails.
        // Differing row counts fail whatever the speed, since the times would then compare
        // different work.
        if (ratio > limit || dockRows != bareRows)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
