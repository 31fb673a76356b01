#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace google::protobuf {
class FatalException;
}

// The main window, which dialogs and boxes opened from the docks and editors belong to; the
// window registers itself and unregisters as it goes. Null without one (command line, tests).
void SetDialogParent(QWidget *window);
QWidget *DialogParent();

// Window geometry of a top-level editor window in the platform's native settings store
// (not the editor's settings file), one group per window.
void SaveWindowGeometry(const QString &group, QWidget *window);
// Puts the window back where the group says, kept inside the screen's available area.
// False, and the window untouched, when the group holds no geometry.
bool RestoreWindowGeometry(const QString &group, QWidget *window);

// From now on every window that is about to show larger than its screen's available area is
// made to fit it, so that no editor opens with its buttons beyond the screen's edge. Windows
// that fit are left as they are. Call once, after the application object exists.
void FitWindowsToScreen();

// For a modeless editor whose Save puts its edits into what window asks about as it closes (the
// open scene): the window's close closes the editor first, so that the editor's question and
// Save come before the window's question, and a Cancel in the editor keeps both open. ask, for
// an editor whose own close keeps its document, is that question at the window's close.
void CloseBeforeWindow(QWidget *editor, QWidget *window, const std::function<bool()> &ask = {});

// "Are you sure you want to discard changes?", asked before an editor's edits are thrown away;
// Cancel is the default, so that Return keeps them. True for Yes.
bool ConfirmDiscard(QWidget *parent);

// A modal box for a fatal protocol-buffer error raised while fileName was read.
void ShowProtobufError(const google::protobuf::FatalException &exception, const QString &fileName);
