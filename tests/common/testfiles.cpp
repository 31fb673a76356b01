/*
 * Implements the file, archive and message helpers that the tests build their fixtures with.
 * Reading and writing go through whole byte arrays, and the message helpers return bytes or
 * messages that a caller can pass on to writeFile or writeArchive. writeFile reports a failure to
 * the running test itself, while copyTree and writeArchive only return false, so their callers
 * must look at the result.
 */
#include "testfiles.h"

#include "ruravor.pb.h"
#include "zip/zip.h"

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The order matters: the folder must exist before the file opens, and a short write counts as
    // a failure too.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())
        || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes) != bytes.size()) {
        // qFail records the failure but does not leave the function, so false is returned as well.
        QTest::qFail(qPrintable(QStringLiteral("could not write ") + path), __FILE__, __LINE__);
        return false;
    }
    return true;
}

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The part after from is kept with its leading slash: from "/a" and to "/b", "/a/x/y.txt"
        // becomes "/b/x/y.txt". So from must not end in a slash unless to does.
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy does not overwrite, so a file already at the target ends the copy with
        // false.
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void verifyNoWidgetsLinked(const QString &linksFile, const QStringList &among)
{
    // A missing file fails here, because readFile would turn it into an empty list of links.
    QVERIFY2(QFileInfo::exists(linksFile), qPrintable(linksFile));
    const QStringList links =
        QString::fromUtf8(readFile(linksFile)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &expected : among)
        QVERIFY2(
            links.contains(expected),
            qPrintable(expected + QStringLiteral(" not among ") + links.join(QLatin1Char(' '))));
    for (const QString &link : links)
        QVERIFY2(!link.contains(QLatin1String("Widgets")), qPrintable(link));
}

QStringList fileTree(const QString &root, QDir::Filters filters)
{
    QStringList found;
    QDirIterator it(root, filters | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext())
        found << base.relativeFilePath(it.next());
    // QDirIterator promises no order, so sorting makes two trees comparable.
    found.sort();
    return found;
}

void useTemporaryHome(const QString &home)
{
    // Programs started later inherit these variables, while the test mode set below holds for this
    // process only.
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    QStandardPaths::setTestModeEnabled(true);
}

QByteArray textOf(const google::protobuf::Message &message)
{
    std::string text;
    google::protobuf::TextFormat::PrintToString(message, &text);
    return QByteArray::fromStdString(text);
}

QByteArray binaryOf(const google::protobuf::Message &message)
{
    // The partial form skips the check for required fields, so an incomplete message can be
    // written too.
    return QByteArray::fromStdString(message.SerializePartialAsString());
}

bool writeArchive(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    QDir().mkpath(QFileInfo(path).path());
    Zip zip;
    if (zip.createArchive(path) != Zip::Ok)
        return false;
    for (const auto &entry : entries) {
        // For a name ending in a slash the entry's bytes are ignored.
        const Zip::ErrorCode code = entry.first.endsWith(QLatin1Char('/'))
            ? zip.addEmptyDirectory(entry.first)
            : zip.addData(entry.first, entry.second);
        if (code != Zip::Ok)
            return false;
    }
    return zip.closeArchive() == Zip::Ok;
}

ruravor::TsVariant sceneVariable(const std::string &name, int value)
{
    ruravor::TsVariant variable;
    variable.mutable_variableref_value()->set_name(name);
    variable.mutable_variableref_value()->set_scope(ruravor::TsVariableScope_Scene);
    variable.set_int_value(value);
    return variable;
}

ruravor::ProjectDef packProject(const QString &id, const QString &name,
                                const QStringList &dependencies, bool readOnly, bool hasStory)
{
    ruravor::ProjectDef def;
    def.set_project_id(id.toStdString());
    def.set_project_name(name.toStdString());
    def.set_project_version("1.0");
    // The flags are set only when true, so a plain pack leaves both fields unset.
    if (readOnly)
        def.set_read_only(true);
    if (hasStory)
        def.set_has_story(true);
    for (const QString &dependency : dependencies) {
        ruravor::PackageRef *ref = def.add_content_pack_dependencies();
        ref->set_package_id(dependency.toStdString());
        ref->set_package_version("1.0");
    }
    return def;
}
