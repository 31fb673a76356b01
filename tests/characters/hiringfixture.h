#pragma once

#include "charfixtures.h"

#include <memory>

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class MainWindow;
class QComboBox;
class QWidget;
class SceneDataTrigger;

namespace ruravor {
class StoryDef;
}

// Three packs written by the crews and hiring tests, below one folder:
// - "crews-main" (text, the active pack, with a story): character instances "hero" (karma 25,
//   override equal to the table cost) and "other", an instance file that does not parse
//   ("broken"), the character sheet "runner_sheet" in text and binary form, character variants
//   "decker" and "samurai" of crew A and "medic" of crew B, and the cost table "hiring" (levels
//   1, 25 and 30; a malformed line; level 25 given twice, 2600 winning);
// - "crews-bin" (binary) with the instance "bin_merc";
// - "crews-ro" (read-only text) with the instance "ro_merc".
namespace HiringFixture {

inline const QString ActiveId = QStringLiteral("crews-main");
inline const QString BinaryId = QStringLiteral("crews-bin");
inline const QString ReadOnlyId = QStringLiteral("crews-ro");

// A story with crews "A" (one prerequisite call) and "B" (none, one node "LV1").
ruravor::StoryDef story();
// Writes the packs below folder (the story given); the active pack's root.
QString writePacks(const QString &folder, const ruravor::StoryDef &story);
// Opens a window on the pack at root, its folder's packs found through the settings.
std::unique_ptr<MainWindow> openWindow(const QString &root, bool archive = false);

// Chooses the entry of that text, as a pick from the list would.
void choose(QComboBox *box, const QString &text);

// Presses OK on a dialog and answers the message boxes that come up, in order, with the
// buttons given; the titles of the boxes that came.
QStringList pressOk(QWidget *dialog, const QList<QMessageBox::StandardButton> &answers = {});
// As above, with the steps that answer each box.
QStringList pressOkAnswering(QWidget *dialog, const QList<ModalSteps::Step> &steps);

// The trigger editor's first category: adds a call of its default function as the category's
// add button does.
void addCondition(SceneDataTrigger *editor);

} // namespace HiringFixture
