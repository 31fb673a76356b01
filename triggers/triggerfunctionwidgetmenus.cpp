// The trigger function widget's menus: the function choices and the argument choices,
// and applying what is chosen.

#include "imagedropdowndialog.h"
#include "projectfilenames.h"
#include "propinstance.h"
#include "regiondata.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "stringconversion.h"
#include "stringinputdialog.h"
#include "triggerfunctionwidget.h"
#include "triggerfunctionwidgetparts.h"
#include "triggerlistitemwidget.h"
#include "triggermodel.h"
#include "triggersources.h"
#include "valueinputdialog.h"
#include "variablewidgetaction.h"

#include <algorithm>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSpinBox>
#include <QStandardItem>

using namespace TriggerFunctionParts;

namespace {

// Where the choice of an argument's menu entry goes, as every such entry carries it.
struct EntryChoice
{
    // Its meaning depends on functionParamIdx: a position in functionList when that is negative,
    // otherwise a position among the candidates that candidateAt finds under paramListIdx.
    int selectionIdx = 0;
    // Negative for entries that offer whole functions; displayPopupMenu puts such entries straight
    // into the menu, without a group.
    int paramListIdx = 0;
    // Negative means the choice replaces the function itself; zero or more names the parameter of
    // the current function that receives the chosen value.
    int functionParamIdx = 0;
    QString entered; // the value the entry shows, for a prompt to start from
};

// The properties are copied out by value, so the result outlives the action, which matters to
// callers that open a dialog before they use it. A property that was not set reads as 0 or an
// empty string, not as an error.
std::optional<EntryChoice> choiceOf(const QObject *action)
{
    // sender() is null when a slot is called directly instead of through a signal, and callers
    // then do nothing.
    if (!action)
        return std::nullopt;
    return EntryChoice { action->property("selectionIdx").toInt(),
                         action->property("paramListIdx").toInt(),
                         action->property("functionParamIdx").toInt(),
                         action->property("enteredValue").toString() };
}

} // namespace

// ---- Function choice menu ----

void TriggerFunctionWidget::buildFunctionChoices()
{
    // The scene's events join the function list with the layout; their entries come later.
    if (category == 0 && sceneDocument) {
        const ruravor::TsFunction *eventGetter =
            sceneDocument->editorLibraries()->libraryFunctions().value(
                QStringLiteral("Get Map Item (Event)"), nullptr);
        // Without the getter in the library, or with a getter that has no parameter to hold the
        // event name, no events are offered.
        if (eventGetter && eventGetter->params_size() > 0) {
            for (const QString &event : sceneDocument->names().events()) {
                // Each event gets its own copy of the getter, with the event's name as the value
                // of parameter 0. The library's function is shared and must stay unchanged.
                auto *copy = new ruravor::TsFunction(*eventGetter);
                copy->mutable_params(0)->mutable_defaultvalue()->set_string_value(
                    ToStdString(event));
                functionList.append(copy);
                eventFunctions.append(copy);
                // The index is that of the copy just appended: with 40 library functions in the
                // list, the first event is stored as 40, the next as 41. makeFunctionEntries
                // relies on the events forming the tail of functionList, so nothing may be
                // inserted before them afterwards.
                offeredEvents.append({ int(functionList.size()) - 1, event });
            }
        }
    }
    // Creating the actions is put off until this widget's menu is first asked for;
    // makeFunctionEntries checks and clears this flag.
    pendingFunctionEntries = true;
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The unique connection keeps one request from opening the menu twice if this method runs
    // again.
    connect(this, &QWidget::customContextMenuRequested, this,
            &TriggerFunctionWidget::displayRootPopupMenu, Qt::UniqueConnection);
}

void TriggerFunctionWidget::makeFunctionEntries()
{
    if (!pendingFunctionEntries)
        return;
    // Cleared at once, so later openings of the menu reuse the actions already added to this
    // widget.
    pendingFunctionEntries = false;
    QMap<QString, QAction *> byText;
    // The reference points into the map, and a text seen for the first time yields a null slot,
    // which delete ignores. As events are entered after library functions, an event whose name
    // equals a function's text takes that function's place.
    const auto enter = [&byText](QAction *action) {
        QAction *&slot = byText[action->text()];
        delete slot; // a later entry of the same text is the one offered
        slot = action;
    };
    const QString functionsGroup = QStringLiteral("Functions");
    // The first event's index equals the number of library functions before it. If it is 40, the
    // loop below covers 0 to 39 and the events get their entries from the second loop, with their
    // own names as text.
    const int libraryCount =
        offeredEvents.isEmpty() ? int(functionList.size()) : offeredEvents.first().first;
    for (int i = 0; i < libraryCount; ++i) {
        const ruravor::TsFunction *fn = functionList.at(i);
        if (!fn)
            continue;
        auto *action = new QAction(FromStdString(fn->name()), this);
        // The negative parameter indexes make applySelection treat the choice as a new function,
        // with i as its place in functionList.
        setChoiceProperties(action, i, -1, -1, functionsGroup, QString());
        action->setToolTip(FromStdString(fn->tooltiptext()));
        enter(action);
    }
    for (const QPair<int, QString> &event : std::as_const(offeredEvents)) {
        auto *action = new QAction(event.second, this);
        setChoiceProperties(action, event.first, -1, -1, functionsGroup, QString());
        action->setToolTip(QStringLiteral("User-specified Event: ") + event.second);
        enter(action);
    }
    // Connecting waits until here because entries replaced in the map have been deleted by now.
    // QMap iterates in key order, so the actions are added sorted by their text.
    for (QAction *action : std::as_const(byText)) {
        addAction(action);
        connect(action, &QAction::triggered, this, &TriggerFunctionWidget::parseArgumentValue);
    }
}

void TriggerFunctionWidget::displayRootPopupMenu(QPoint pos)
{
    if (destroying)
        return;
    // The slot serves whichever widget sent the request: its actions fill the menu and its
    // coordinates place it. A direct call has no sender and is rejected below.
    auto *source = qobject_cast<QWidget *>(sender());
    if (!source) {
        qDebug() << "ERROR! TriggerFunctionWidget::displayRootPopupMenu caller is null!" << pos;
        return;
    }
    // The postponed entries belong to this widget; another source brings its own actions.
    if (source == this)
        makeFunctionEntries();
    QPointer<QMenu> menu = new QMenu;
    menu->addAction(cutAction);
    menu->addAction(copyAction);
    menu->addAction(pasteAction);
    menu->addSeparator();
    const QList<QAction *> entries = source->actions();
    QMap<QString, QMenu *> sections;
    int sectionCount = 0;
    for (QAction *action : entries) {
        // The index is checked because the function's group is read through it below. One bad
        // entry abandons the whole menu, not just that entry.
        const int index = action->property("selectionIdx").toInt();
        if (index < 0 || index >= functionList.size() || !functionList.at(index)) {
            qDebug() << "ERROR: functionListIdx out of range!" << index;
            delete menu.data();
            return;
        }
        // The second dash-separated part of the group names the section: "Action-Units-Move" goes
        // under "Units", while "Action" has no second part and goes under "System". Empty parts
        // are kept, so positions do not shift.
        const QStringList parts = FromStdString(functionList.at(index)->group())
                                      .split(QLatin1Char('-'), Qt::KeepEmptyParts);
        const QString title = parts.size() > 1 ? parts.at(1) : QStringLiteral("System");
        QMenu *&section = sections[title];
        if (!section) {
            section = menu->addMenu(title);
            section->setToolTip(tr("Actions that operate on the %1 elements.").arg(title));
            connect(section, &QMenu::hovered, this, &TriggerFunctionWidget::on_hovered);
            ++sectionCount;
        }
        section->addAction(action);
    }
    // A single section would only add a needless level, so the menu is rebuilt flat. Clearing also
    // takes out the edit actions, hence their second addition; the entries survive because they
    // belong to their widget, not to the menu.
    if (sectionCount <= 1) {
        menu->clear();
        menu->addAction(cutAction);
        menu->addAction(copyAction);
        menu->addAction(pasteAction);
        menu->addSeparator();
        menu->addActions(entries);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Set before exec, which runs its own event loop, so the model already has the flag while the
    // menu is open.
    if (rowWidget && rowWidget->model)
        rowWidget->model->commitPending = true;
    menu->setFocusPolicy(Qt::StrongFocus);
    menu->setFocus(Qt::OtherFocusReason);
    // A choice stores the call and closes this editor: nothing of it is read after exec.
    menu->exec(source->mapToGlobal(pos));
    // The QPointer is a local and becomes null if closing has already deleted the menu, so the
    // menu is not deleted twice, and no member of this editor is touched.
    delete menu.data();
}

// QMenu does not show its actions' tooltips by default, so the hovered action's text is copied to
// the menu that sent the signal.
void TriggerFunctionWidget::on_hovered(QAction *action)
{
    if (auto *menu = qobject_cast<QWidget *>(sender()))
        menu->setToolTip(action->toolTip());
}

// ---- Argument menu ----

void TriggerFunctionWidget::displayPopupMenu(QPoint pos)
{
    if (destroying)
        return;
    auto *source = qobject_cast<QWidget *>(sender());
    if (!source)
        return;
    // Must come before source->actions() is read below, since it prepares the entries for this
    // argument.
    makeArgumentEntries(source);
    // exec and the slots run from it may delete this editor. The pointer then becomes null and has
    // to be tested before any member is read.
    QPointer<TriggerFunctionWidget> self(this);
    QPointer<QMenu> menu = new QMenu;
    menu->addAction(cutAction);
    menu->addAction(copyAction);
    menu->addAction(pasteAction);
    menu->addSeparator();
    // Sub-menus by their whole path, so equal titles in different branches stay apart.
    QMap<QStringList, QMenu *> subMenus;
    // Returns the menu for a path, creating it under parent on first use. The paths {"A", "X"} and
    // {"B", "X"} give two menus, both titled "X".
    const auto subMenu = [&](QMenu *parent, const QStringList &path, const QString &title) {
        QMenu *&found = subMenus[path];
        if (!found) {
            found = parent->addMenu(title);
            connect(found, &QMenu::hovered, this, &TriggerFunctionWidget::on_hovered);
        }
        return found;
    };
    const QList<QAction *> entries = source->actions();
    for (QAction *action : entries) {
        const QString group = action->property("actionGroup").toString();
        const QString subFolder = action->property("subFolder").toString();
        const int selectionIdx = action->property("selectionIdx").toInt();
        const int paramListIdx = action->property("paramListIdx").toInt();
        if (paramListIdx < 0) {
            menu->addAction(action);
            continue;
        }
        // Manual entries stay at the top level, outside the groups. Text and image entries become
        // prompts to click, while number entries may carry a spin box inside the menu.
        if (group == QLatin1String("Manual Value")) {
            menu->addAction(action);
            const QString type = action->property("variableType").toString();
            if (type == QLatin1String("string")) {
                action->setText(tr("Click to Enter Text"));
            } else if (type == QLatin1String("ImageFileName")) {
                action->setText(tr("Click to Select Image"));
            } else if (auto *entry = qobject_cast<VariableWidgetAction *>(action)) {
                // The number shown is stored under the entry's indexes before the menu opens, so
                // the stored value agrees with the spin box even if the user never changes it.
                if (entry->spinBox)
                    setManualIntValue(entry->spinBox->value(), paramListIdx, selectionIdx);
                else if (entry->doubleSpinBox)
                    setManualFloatValue(entry->doubleSpinBox->value(), paramListIdx, selectionIdx);
                // Set again at every opening, because each opening creates a new menu.
                entry->ownerMenu = menu.data();
            }
            continue;
        }
        QStringList path { group };
        QMenu *current = subMenu(menu, path, group);
        if (!subFolder.isEmpty()) {
            // Dashes separate the levels and a tilde stands for a dash inside a title:
            // "Units-Hero~Class" becomes "Units" and below it "Hero-Class". The tilde must be
            // replaced after the split, or that title would be cut in two.
            for (QString part : subFolder.split(QLatin1Char('-'), Qt::KeepEmptyParts)) {
                part.replace(QLatin1Char('~'), QLatin1Char('-'));
                path.append(part);
                current = subMenu(current, path, part);
            }
        }
        current->addAction(action);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (rowWidget && rowWidget->model)
        rowWidget->model->commitPending = true;
    menu->setFocusPolicy(Qt::StrongFocus);
    menu->setFocus(Qt::OtherFocusReason);
    // The slot of a triggered action runs before exec returns, so a choice has already been
    // applied here. The returned pointer is only compared with null, as the action may be gone
    // with the editor.
    QAction *chosen = menu->exec(source->mapToGlobal(pos));
    delete menu.data();
    // A choice may have closed this editor already.
    if (!self || destroying)
        return;
    // Null means the menu was dismissed. After a choice, ending the edit is left to the slot that
    // handled it.
    if (!chosen && rowWidget)
        rowWidget->editingShouldFinish();
}

// ---- Applying a choice ----

void TriggerFunctionWidget::parseArgumentValue()
{
    // Entries that need no further input come straight here; the sign of functionParamIdx decides
    // whether a function or an argument is replaced.
    if (const std::optional<EntryChoice> choice = choiceOf(sender()))
        applySelection(choice->selectionIdx, choice->paramListIdx, choice->functionParamIdx);
}

void TriggerFunctionWidget::displayClickToEditString()
{
    const std::optional<EntryChoice> choice = choiceOf(sender());
    if (!choice)
        return;
    // These names refer to a local copy, so they remain usable after the dialog even if the action
    // has been deleted.
    const auto [selectionIdx, paramListIdx, functionParamIdx, entered] = *choice;
    // The prompt names what is asked: the function's parameter.
    const QString functionName = function ? FromStdString(function->name()) : QString();
    // A negative or too large index leaves the name empty, and the prompt falls back to the
    // general wording. With function "Set Name" and parameter "Text" it reads "Set Name: enter the
    // Text".
    const QString paramName =
        function && functionParamIdx >= 0 && functionParamIdx < function->params_size()
        ? FromStdString(function->params(functionParamIdx).name())
        : QString();
    const QString prompt = functionName.isEmpty() || paramName.isEmpty()
        ? tr("Enter the text:")
        : tr("%1: enter the %2").arg(functionName, paramName);
    QPointer<TriggerFunctionWidget> self(this);
    const QMap<int, QString> answer = StringInputDialog::getString(false, false, prompt, entered,
                                                                   QString(), QString(), QString());
    if (!self || destroying)
        return;
    // Key 1 is present when the prompt was accepted, which tells a cancelled prompt from an
    // accepted empty text.
    if (!answer.contains(1)) {
        // Cancelled, the edit ends as a menu closed without a choice ends it.
        if (rowWidget)
            rowWidget->editingShouldFinish();
        return;
    }
    // Any text is a value, an empty one too.
    setManualStringValue(answer.value(1), paramListIdx, selectionIdx);
    // Comes after the text is stored, because applySelection copies the value held by the
    // candidate with these indexes.
    applySelection(selectionIdx, paramListIdx, functionParamIdx);
}

void TriggerFunctionWidget::displayEnterValue()
{
    const QObject *action = sender();
    const std::optional<EntryChoice> choice = choiceOf(action);
    if (!choice)
        return;
    const auto [selectionIdx, paramListIdx, functionParamIdx, shown] = *choice;
    const ruravor::TsParam *candidate = candidateAt(paramListIdx, selectionIdx);
    if (!candidate)
        return;
    // Copied rather than referenced, so the dialog's starting value does not depend on the
    // candidate staying alive.
    const ruravor::TsVariant current = candidate->defaultvalue();
    // Read before the dialog opens, since the action may not exist afterwards. Types other than
    // "int" are asked for as a float.
    const bool isInt = action->property("variableType").toString() == QLatin1String("int");
    QPointer<TriggerFunctionWidget> self(this);
    int intValue = 0;
    float floatValue = 0;
    const bool entered = isInt ? ValueInputDialog::getInt(current.int_value(), &intValue)
                               : ValueInputDialog::getFloat(current.float_value(), &floatValue);
    if (!self || destroying)
        return;
    // Cancelled, the edit ends as a menu closed without a choice ends it.
    if (!entered) {
        if (rowWidget)
            rowWidget->editingShouldFinish();
        return;
    }
    if (isInt)
        setManualIntValue(intValue, paramListIdx, selectionIdx);
    else
        setManualFloatValue(double(floatValue), paramListIdx, selectionIdx);
    // As with text, the number has to be stored in the candidate first; this call then copies it
    // into the parameter.
    applySelection(selectionIdx, paramListIdx, functionParamIdx);
}

void TriggerFunctionWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !destroying) {
        const QPoint pos = event->position().toPoint();
        // The part of this sentence under the pointer; a nested sentence passes on a press
        // that is not on one of its own arguments, and lands here as a press on itself.
        QWidget *part = childAt(pos);
        // childAt gives the deepest widget, perhaps a label inside an argument. Climbing stops at
        // the direct child of this sentence, or at null if the press hit no child, so that it can
        // be looked up in subWidgets.
        while (part && part->parentWidget() != this)
            part = part->parentWidget();
        // Arguments with choices are the parts with menus of their own.
        if (part && subWidgets.contains(part)
            && part->contextMenuPolicy() == Qt::CustomContextMenu) {
            event->accept();
            // The choice may close this editor: nothing of it is read afterwards.
            emit part->customContextMenuRequested(part->mapFrom(this, pos));
            return;
        }
        // The call itself: its function menu on release, a drag of its row once it moves.
        if (parentParamIdx < 0 && rowWidget && contextMenuPolicy() == Qt::CustomContextMenu) {
            event->accept();
            // Only the outermost sentence gets this far. The position is kept so that moving and
            // releasing can tell a click from a drag.
            pressedAt = pos;
            return;
        }
    }
    // The base class ignores the press, so Qt passes it on to the parent widget; that is how a
    // nested sentence hands it to the sentence holding it.
    QWidget::mousePressEvent(event);
}

void TriggerFunctionWidget::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is the sum of both axes: with a drag distance of 10, a move of 6 across and 4
    // down starts the drag.
    if (pressedAt && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - *pressedAt).manhattanLength()
            >= QApplication::startDragDistance()) {
        // Forgotten before the drag starts, so the release does not open the menu as well, and
        // because members may be gone once the drag returns. pressedAt is set only after rowWidget
        // was found, so it is not tested again here.
        pressedAt.reset();
        event->accept();
        // The drop may close this editor and delete it before the drag returns.
        rowWidget->startRowDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TriggerFunctionWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (pressedAt && event->button() == Qt::LeftButton && !destroying) {
        // Reset before the signal is sent, since the menu it opens may end with this editor
        // deleted.
        pressedAt.reset();
        event->accept();
        // The same menu as a right click; the choice may close this editor.
        emit customContextMenuRequested(event->position().toPoint());
        return;
    }
    // Releasing another button also drops the remembered press, so a left release after it opens
    // no menu.
    pressedAt.reset();
    QWidget::mouseReleaseEvent(event);
}

void TriggerFunctionWidget::displayClickToEditImage()
{
    const std::optional<EntryChoice> choice = choiceOf(sender());
    if (!choice)
        return;
    const auto [selectionIdx, paramListIdx, functionParamIdx, entered] = *choice;
    QPointer<TriggerFunctionWidget> self(this);
    const ProjectFile file = ImageDropdownDialog::getImage(
        tr("Select Image"), QStringLiteral("/art"), QStringLiteral("*.png"), entered);
    if (!self || destroying || file.path.isEmpty())
        return;
    // The candidate holds the image as a string reference made from the chosen file, and
    // applySelection then treats it like any other string value.
    setManualStringValue(ImageReference(file), paramListIdx, selectionIdx);
    applySelection(selectionIdx, paramListIdx, functionParamIdx);
}

// Applies a choice in three steps: change this sentence's function, write the change up through
// the sentences that hold it, and let the row store the outermost call. An invalid index ends the
// method before the row stores anything.
void TriggerFunctionWidget::applySelection(int selectionIdx, int paramListIdx, int functionParamIdx)
{
    if (!function) {
        qDebug() << "ERROR: no function to apply a choice to!";
        return;
    }
    const bool wasInteractive = interactive;
    // Gives a parameter without a value its default, as a fresh argument would get it.
    const auto fillDefaults = [this, wasInteractive](ruravor::TsFunction *target) {
        // The widget is made only for its effect on the parameter and deleted at once. The
        // interactive flag is raised for that call and then put back, so the editor's own mode is
        // unchanged; parameters that already have a value are skipped.
        interactive = true;
        for (int i = 0; i < target->params_size(); ++i) {
            if (!target->params(i).has_defaultvalue())
                delete createArgumentWidget(target->mutable_params(i), 0, 0, false);
        }
        interactive = wasInteractive;
    };

    if (functionParamIdx < 0) {
        if (selectionIdx < 0 || selectionIdx >= functionList.size()
            || !functionList.at(selectionIdx)) {
            qDebug() << "ERROR: functionListIdx out of range!" << selectionIdx;
            return;
        }
        // Kept until the old values have been carried over. ownedFunction may own this object, so
        // resetting it any earlier would leave the pointer dangling.
        const ruravor::TsFunction *previous = function;
        // A copy, because the entry in functionList must stay as it is for later choices.
        auto *chosen = new ruravor::TsFunction(*functionList.at(selectionIdx));
        if (sceneDocument)
            sceneDocument->scripts().unsetNestingDefaults(chosen, 0);
        if (category != 0) {
            // Each old value is handed on once, to the first new parameter of its type. Old values
            // int 3, int 5, string "a" put into parameters (int, string, int) give 3, "a", 5;
            // without the marks both ints would become 3.
            QList<bool> used(previous->params_size(), false);
            for (int i = 0; i < chosen->params_size(); ++i) {
                ruravor::TsParam *param = chosen->mutable_params(i);
                for (int j = 0; j < previous->params_size(); ++j) {
                    if (!used.at(j) && previous->params(j).typename_() == param->typename_()) {
                        *param->mutable_defaultvalue() = previous->params(j).defaultvalue();
                        used[j] = true;
                        break;
                    }
                }
            }
            // Runs after the carrying, so defaults go only to parameters that got no old value.
            fillDefaults(chosen);
        }
        // The row's previous function goes when the row binds the new one.
        if (ownedFunction)
            ownedFunction.reset(chosen);
        function = chosen;
    } else {
        ruravor::TsParam *candidate = candidateAt(paramListIdx, selectionIdx);
        if (!candidate)
            return;
        if (functionParamIdx >= function->params_size()) {
            qDebug() << "ERROR: functionParamIdx out of range!" << functionParamIdx;
            return;
        }
        // Points into the current function, so the parameter is changed in place and the function
        // object stays the same.
        ruravor::TsParam *target = function->mutable_params(functionParamIdx);
        if (candidate->defaultvalue().has_call_value() && sceneDocument) {
            std::unique_ptr<ruravor::TsFunction> completed(
                sceneDocument->scripts().makeLibraryFunction(
                    &candidate->defaultvalue().call_value()));
            // A call the library lacks is copied as it stands.
            if (completed) {
                bool carried = false;
                // A plain old value is wrapped in the new call instead of being lost: replacing 5
                // with a call taking (string, int, int) puts 5 into the second parameter, the
                // first of its type. An old value that is itself a call is not carried.
                if (!target->defaultvalue().has_call_value()) {
                    for (int i = 0; i < completed->params_size(); ++i) {
                        ruravor::TsParam *param = completed->mutable_params(i);
                        if (param->typename_() == target->typename_()) {
                            *param->mutable_defaultvalue() = target->defaultvalue();
                            carried = true;
                            break;
                        }
                    }
                }
                fillDefaults(completed.get());
                // Only a carried value rewrites the candidate's call. Otherwise the completed
                // function is dropped and the candidate goes in with the call it already had.
                if (carried) {
                    std::unique_ptr<ruravor::TsCall> call(
                        sceneDocument->scripts().copyFunctionCall(completed.get()));
                    *candidate->mutable_defaultvalue()->mutable_call_value() = *call;
                }
            }
        }
        // Must follow the carrying above, which still reads the parameter's old value. Plain
        // values and calls are both copied here.
        target->clear_defaultvalue();
        *target->mutable_defaultvalue() = candidate->defaultvalue();
    }

    // Fold every nested call back into the call that holds it, up to the row's call.
    TriggerFunctionWidget *current = this;
    // For A(B(C)) with a change in C, the first pass writes C's call into B's parameter and the
    // second writes B's into A's. The loop ends with current at A, whose function is the one the
    // row stores.
    while (current->parentFunctionWidget) {
        ruravor::TsFunction *holder = current->parentFunction;
        const int index = current->parentParamIdx;
        // A broken link stops here, before the row is reached, so a partly folded call is not
        // stored.
        if (!holder || index < 0 || index >= holder->params_size() || !sceneDocument) {
            qDebug() << "ERROR: parentParamIdx out of range!" << index;
            return;
        }
        std::unique_ptr<ruravor::TsCall> call(
            sceneDocument->scripts().copyFunctionCall(current->function));
        ruravor::TsVariant *value = holder->mutable_params(index)->mutable_defaultvalue();
        value->clear_call_value();
        *value->mutable_call_value() = *call;
        current = current->parentFunctionWidget;
    }
    if (!rowWidget)
        return;
    // Focus moves to the row first, because storing may close this editor; for the same reason
    // nothing follows the store.
    rowWidget->setFocus(Qt::OtherFocusReason);
    rowWidget->storeFunction(current->function);
}
