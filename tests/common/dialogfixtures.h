#pragma once

#include "testfiles.h"

#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace google::protobuf {
class Message;
}

namespace ruravor {
class ProjectDef;
class StoryDef;
} // namespace ruravor

class QTableWidget;
class QTableWidgetItem;
class QWidget;

// Content packs, settings and modal-dialog answers for the content-pack dialog tests.

struct PackSpec
{
    QString id;
    QString name;
    QString synopsis;
    QStringList dependencies; // ids; each reference gets the name "<id> pack", version "2"
    bool hasStory = false;
};

// A folder pack in text form: its project file, and a story file (id "story") when hasStory.
void writePack(const QString &folder, const PackSpec &spec);
// The parsed text project file or story of a pack folder; a failed parse fails the test.
ruravor::ProjectDef readProject(const QString &packFolder);
ruravor::StoryDef readStory(const QString &path);
QStringList dependencyIds(const ruravor::ProjectDef &project);

// The editor's settings file naming the folders searched for packs and, optionally, the pack
// to open at start-up.
void writeEditorSettings(const QStringList &directories, const QString &activePack = QString());

// Runs handler on the active modal widget as soon as there is one (checked every few ms);
// a handler that returns false is asked again about whatever is modal then.
void onNextModal(std::function<bool(QWidget *)> handler);
// Closes the next message box with the given button text (e.g. "&Yes"), recording its text.
void answerMessageBox(const QString &buttonText, QString *seenText = nullptr);

// Clicks the check box of a table item as a user would.
void clickCheckBox(QTableWidget *table, QTableWidgetItem *item);
