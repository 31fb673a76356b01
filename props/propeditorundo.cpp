// The prop editor's history, the document's: its Undo and Redo actions, edits of this view as
// steps, and showing the document again after a step was undone or done again.

#include "editorwindowtitle.h"
#include "propeditor.h"
#include "propertybrowser/qtproperty.h"
#include "propertybrowser/qttreepropertybrowser.h"
#include "propertybrowser/qtvarianteditorfactory.h"
#include "propertybrowser/qtvariantpropertymanager.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "ui_propeditor.h"
#include "undoactions.h"

#include <utility>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>

PropEditor::EditScope::EditScope(PropEditor *editor, const QString &text, const QString &field)
    : m_depth(editor->m_editDepth)
{
    if (!editor->m_opening)
        m_edit.emplace(editor->m_document, text, field);
}

PropEditor::EditScope::~EditScope() = default;

void PropEditor::createUndoActions()
{
    QUndoStack *history = m_document->undoStack();
    const UndoActions actions = MakeUndoActions(this, history, [this, history](bool back) {
        // A row being typed into commits first, as its own step.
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
    m_undoAction = actions.undo;
    m_redoAction = actions.redo;
    // Undo and Redo beside the bounds button in the tool row.
    AddUndoButtons(ui->horizontalLayout_6, ui->calcBoundsButton, actions);
}

void PropEditor::notePaintedFlags()
{
    // The stroke painted the grid in place; ending it makes the step.
    const EditScope step(this, tr("Paint Flags"));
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
    // Filling the sheets marks fields present: that is no edit.
    m_document->settle();
    ui->propLabel->setText(FromStdString(propDef->ui_name()));
    on_filterProperty_textChanged(ui->filterProperty->text());
    on_propertyBrowser_currentItemChanged(ui->propertyBrowser->currentItem());
    if (titleTracker)
        titleTracker->refresh();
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
