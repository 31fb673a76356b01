// The folders' layers as README's Layers table gives them: no folder includes a header of a
// layer above its own, directly or through the forms it uses.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

namespace {

// Bottom up; folders of one layer share a rank. The editors library is one layer, but its
// folders are ordered too: the property sheet every editor embeds at the bottom, the editors
// above it, the Scene Data dock above the scratchpad it copies values into.
const QList<QPair<QString, int>> &folderRanks()
{
    static const QList<QPair<QString, int>> ranks {
        { "schema", 0 },
        { "platform", 1 },
        { "propertybrowser", 1 },
        { "resources", 2 },
        { "utilities", 3 },
        { "documents", 4 },
        { "scenemodel", 5 },
        { "commandline", 6 },
        { "widgets", 7 },
        { "documentui", 7 },
        { "props/imagemesher", 8 },
        { "contentpack", 9 },
        { "browsers", 10 },
        { "scene", 11 },
        { "map", 12 },
        { "triggers", 12 },
        { "analysis", 12 },
        { "propertiesdock", 13 },
        { "scratchpad", 14 },
        { "questitems", 14 },
        { "conversations", 14 },
        { "characters", 14 },
        { "interactions", 14 },
        { "localisation", 14 },
        { "props", 14 },
        { "scenepanels", 15 },
        { "app", 20 },
    };
    return ranks;
}

struct Tree
{
    QDir root;
    QHash<QString, QString> folderOf; // relative path to its folder
    QMultiHash<QString, QString> headers; // a header's file name to the folders holding one
};

QString folderFor(const QString &relative)
{
    QString best;
    for (const auto &entry : folderRanks()) {
        if (relative.startsWith(entry.first + QLatin1Char('/')) && entry.first.size() > best.size())
            best = entry.first;
    }
    return best;
}

int rankOf(const QString &folder)
{
    for (const auto &entry : folderRanks()) {
        if (entry.first == folder)
            return entry.second;
    }
    return -1;
}

Tree readTree()
{
    Tree tree { QDir(QStringLiteral(DUSKWIREL_SOURCE_DIR)), {}, {} };
    for (const auto &entry : folderRanks()) {
        QDirIterator it(tree.root.filePath(entry.first), { "*.h", "*.cpp" }, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = tree.root.relativeFilePath(it.next());
            const QString folder = folderFor(relative);
            if (tree.folderOf.contains(relative) || folder.isEmpty())
                continue;
            tree.folderOf.insert(relative, folder);
            if (relative.endsWith(QLatin1String(".h")))
                tree.headers.insert(QFileInfo(relative).fileName(), folder);
        }
    }
    return tree;
}

// The folder of the header an include names: beside the file, from the source root, else by
// its file name (the file's own folder first, else the lowest that holds one).
QString includedFolder(const Tree &tree, const QString &file, const QString &name)
{
    const QString beside = QDir::cleanPath(QFileInfo(file).path() + QLatin1Char('/') + name);
    if (tree.folderOf.contains(beside))
        return tree.folderOf.value(beside);
    if (tree.folderOf.contains(QDir::cleanPath(name)))
        return tree.folderOf.value(QDir::cleanPath(name));
    const QStringList holders = tree.headers.values(QFileInfo(name).fileName());
    const QString own = tree.folderOf.value(file);
    if (holders.isEmpty() || holders.contains(own))
        return own;
    QString lowest = holders.first();
    for (const QString &holder : holders) {
        if (rankOf(holder) < rankOf(lowest))
            lowest = holder;
    }
    return lowest;
}

QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

} // namespace

class TestLayering : public QObject
{
    Q_OBJECT

private slots:
    void noArrowRunsUp();
};

void TestLayering::noArrowRunsUp()
{
    const Tree tree = readTree();
    QVERIFY2(tree.folderOf.size() > 100, qPrintable(tree.root.path()));
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""));
    static const QRegularExpression formHeader(QStringLiteral("<header>([^<]+)</header>"));
    QStringList arrows;
    for (auto it = tree.folderOf.cbegin(); it != tree.folderOf.cend(); ++it) {
        const QString &file = it.key();
        const int rank = rankOf(it.value());
        QStringList names;
        for (const QString &line : linesOf(tree.root.filePath(file))) {
            const QRegularExpressionMatch match = include.match(line);
            if (!match.hasMatch())
                continue;
            const QString name = match.captured(1);
            names.append(name);
            // A form's custom widgets are headers its user includes.
            if (name.startsWith(QLatin1String("ui_")) && name.endsWith(QLatin1String(".h"))) {
                const QString form =
                    tree.root.filePath(QStringLiteral("forms/") + name.mid(3).chopped(2) + ".ui");
                for (const QString &formLine : linesOf(form)) {
                    auto headers = formHeader.globalMatch(formLine);
                    while (headers.hasNext())
                        names.append(headers.next().captured(1));
                }
            }
        }
        for (const QString &name : std::as_const(names)) {
            const QString target = includedFolder(tree, file, name);
            if (rankOf(target) > rank)
                arrows.append(QStringLiteral("%1 includes %2 of %3")
                                  .arg(file, QFileInfo(name).fileName(), target));
        }
    }
    arrows.removeDuplicates();
    arrows.sort();
    QCOMPARE(arrows, QStringList());
}

QTEST_GUILESS_MAIN(TestLayering)
#include "tst_layering.moc"
