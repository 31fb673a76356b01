// The prop editor's history, the document's: its Undo and Redo actions, edits of this view as
// steps, and showing the document again after a step was undone or done again.

#include "documentview.h"
#include "propeditor.h"
#include "propmapview.h"
#include "qtproperty.h"
#include "qttreepropertybrowser.h"
#include "qtvarianteditorfactory.h"
#include "qtvariantpropertymanager.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "ui_propeditor.h"
#include "undoactions.h"

#include <utility>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QScopeGuard>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>

void PropEditor::edit(const QString &text, const std::function<void()> &change,
                      const QString &field)
{
    // The change is on show already: the document's change signal rebuilds nothing.
    ++m_editDepth;
    const auto done = qScopeGuard([this] { --m_editDepth; });
    if (m_opening)
        change();
    else
        m_document->edit(text, field, change);
}

void PropEditor::createUndoActions()
{
    QUndoStack *history = m_document->undoStack();
    // The history's own actions: enabled, and named for the step, as the history is.
    m_undoAction = history->createUndoAction(this, tr("Undo"));
    m_redoAction = history->createRedoAction(this, tr("Redo"));
    for (QAction *action : { m_undoAction, m_redoAction }) {
        const bool back = action == m_undoAction;
        action->setObjectName(back ? QStringLiteral("undoAction") : QStringLiteral("redoAction"));
        action->setIcon(QIcon(back ? QStringLiteral(":/images/resources/iconUndo.png")
                                   : QStringLiteral(":/images/resources/iconRedo.png")));
        action->setShortcuts(
            back ? QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::Key_Z) }
                 : QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                         QKeySequence(Qt::CTRL | Qt::Key_Y) });
        // Only while the focus is in the editor: the window behind keeps its own keys.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A row being typed into commits first, as its own step; then the history moves.
        disconnect(action, &QAction::triggered, history,
                   back ? &QUndoStack::undo : &QUndoStack::redo);
        connect(action, &QAction::triggered, this, [this, history, back] {
            QWidget *focus = QApplication::focusWidget();
            for (QWidget *up = focus; up && up != this; up = up->parentWidget()) {
                if (auto *sheet = qobject_cast<QtTreePropertyBrowser *>(up)) {
                    if (focus != sheet->treeWidget())
                        sheet->treeWidget()->setFocus(Qt::OtherFocusReason);
                    break;
                }
            }
            if (back)
                history->undo();
            else
                history->redo();
        });
        addAction(action);
    }
    // Undo and Redo beside the bounds button in the tool row.
    AddUndoButtons(ui->horizontalLayout_6, ui->calcBoundsButton, { m_undoAction, m_redoAction });
}

void PropEditor::paintFlag(PropMapView *view, int cell, int value)
{
    edit(
        tr("Paint Flags"), [view, cell, value] { view->setFlagAt(cell, value); },
        QStringLiteral("flags/%1").arg(m_flagStroke));
}

void PropEditor::notePaintedFlags()
{
    ++m_flagStroke;
}

void PropEditor::showDocument()
{
    m_restoring = true;
    // A row editor open in a sheet goes with the sheet: what it holds is not written.
    for (QWidget *up = QApplication::focusWidget(); up; up = up->parentWidget())
        if (up == this) {
            setFocus(Qt::OtherFocusReason);
            break;
        }
    // The canvases let go of the old definition's grids before anything else runs.
    refreshViews();
    rebuildSheets();
    m_restoring = false;
    ui->propLabel->setText(FromStdString(propDef->ui_name()));
    on_filterProperty_textChanged(ui->filterProperty->text());
    on_propertyBrowser_currentItemChanged(ui->propertyBrowser->currentItem());
    if (m_view)
        m_view->refreshTitle();
}

void PropEditor::rebuildSheets()
{
    // Every row is bound into the definition that was just replaced: the sheets are made anew.
    const auto release = [](QtTreePropertyBrowser *browser, QtVariantPropertyManager *&manager,
                            QtVariantEditorFactory *&factory) {
        browser->clear();
        if (manager) {
            browser->unsetFactoryForManager(manager);
            delete std::exchange(manager, nullptr);
        }
        delete std::exchange(factory, nullptr);
    };
    QMap<int, QString> viewTitles;
    for (auto it = viewPanels.begin(); it != viewPanels.end(); ++it) {
        const QList<QtProperty *> groups = it->propertyBrowser->properties();
        viewTitles.insert(it.key(), groups.isEmpty() ? QString() : groups.first()->propertyName());
        release(it->propertyBrowser, it->variantManager, it->variantFactory);
    }
    release(ui->propertyBrowser, variantManager, variantFactory);
    propertyHandlers.clear();
    propertyFields.clear();
    customPropertyMessages.clear();
    customIntSetters.clear();
    customFloatSetters.clear();
    m_customRowEntries.clear();
    propertyViewPanels.clear();
    setupPropDefProperties();
    for (auto it = viewPanels.begin(); it != viewPanels.end(); ++it)
        setupViewProperties(it.value(), viewTitles.value(it.key()));
}
