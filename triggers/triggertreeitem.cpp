/*
 * Draws a trigger tree's call rows as plain text labels laid out from their functions, and its
 * header rows from a hidden header widget; live widgets are made only as editors. Painting and
 * sizing share a cache of layouts held by row id. An entry holds while its function, the trigger's
 * revision and the global object names revision are unchanged, and a recount of the scene's names
 * empties the cache. Finished edits and forced refreshes end in refreshTree(), which resets the
 * view and expands it again.
 */
#include "triggertreeitem.h"

#include "objectnamesrevision.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "stringconversion.h"
#include "triggerdisplaytree.h"
#include "triggerfunctionwidget.h"
#include "triggerlistheaderwidget.h"
#include "triggerlistitemwidget.h"
#include "triggermodel.h"

#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStyle>

namespace {

// The width a row editor had when it was made: the view asks for its geometry on every
// relayout and scroll, and each answer must be the same.
constexpr char EditorWidthProperty[] = "triggerEditorWidth";

// A row without this role reads as 0 and so counts as a header.
bool isCallRow(const QModelIndex &index)
{
    return index.data(TriggerModel::CallRowRole).toInt() > 0;
}

// The text flags a plain-text label draws its text with.
int labelTextFlags(const QString &text)
{
    // Left alignment is mirrored for right-to-left text: a Hebrew label is drawn against the right
    // edge of its rectangle.
    const Qt::LayoutDirection direction = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    return int(QStyle::visualAlignment(direction, Qt::AlignLeft | Qt::AlignVCenter))
        | (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
}

} // namespace

TriggerTreeItem::TriggerTreeItem(SceneDataTrigger *owner, QObject *parent)
    : QItemDelegate(parent)
    , owner(owner)
    , sceneDocument(owner->trigger() ? owner->trigger()->scene() : nullptr)
    , treeView(owner->treeView())
    , trigger(owner->trigger())
{
    // Neither painter widget has a parent, so the destructor deletes both.
    rowPainter = new TriggerListItemWidget;
    headerPainter = new TriggerListHeaderWidget(trigger);
    rowPainter->hide();
    headerPainter->hide();
    bareRowSize = rowPainter->size();
    rowHint = rowPainter->sizeHint();
    // The width a row takes with an empty sentence is the part beside the sentence; layOutRow()
    // adds it to each sentence's width.
    sentenceOffset = rowPainter->sizeForSentence(QSize(0, 0)).width();
    // Sentence labels take their font and colours from the rows' style sheet.
    rowPainter->ensurePolished();
    // Read after polishing, since style sheet colours reach the palette only then.
    rowBackground = rowPainter->palette().brush(QPalette::Active, QPalette::Window);
    // As a child of the row widget the probe inherits its style sheet. It lives on the stack and
    // leaves its parent when the constructor ends.
    QLabel probe(rowPainter);
    probe.setTextFormat(Qt::PlainText);
    probe.ensurePolished();
    // The row editors measure with the same, so an opened row measures nothing anew.
    metrics = rowPainter->sentenceMetrics;
    textColor = probe.palette().color(QPalette::Active, QPalette::WindowText);
    // Renames and removals of the scene's names (and every trigger edit) end in a recount.
    if (sceneDocument)
        connect(sceneDocument, &SceneDocument::namesCounted, this, &TriggerTreeItem::forgetLayouts);
}

TriggerTreeItem::~TriggerTreeItem()
{
    delete rowPainter;
    delete headerPainter;
}

bool TriggerTreeItem::eventFilter(QObject *, QEvent *)
{
    // Keys and focus changes never close an editor; only a change of the current row does.
    return false;
}

// Finds the call by the row's id rather than its position; null when the trigger has no function
// under that id.
ruravor::TsFunction *TriggerTreeItem::boundFunction(const QModelIndex &index) const
{
    return trigger ? trigger->functions.value(index.data(TriggerModel::RowIdRole).toInt(), nullptr)
                   : nullptr;
}

QList<ruravor::TsFunction *> TriggerTreeItem::choiceList(int category) const
{
    // Categories outside 0 to 2 take the nearest list: 3 uses list 2, and -1 uses list 0.
    const int list = qBound(0, category, 2);
    if (!sceneDocument || list >= sceneDocument->editorLibraries()->functionLists().size())
        return {};
    return sceneDocument->editorLibraries()->functionLists().at(list);
}

QStandardItem *TriggerTreeItem::itemOf(const QModelIndex &index) const
{
    return trigger && trigger->itemModel ? trigger->itemModel->itemFromIndex(index) : nullptr;
}

PaintedSentence TriggerTreeItem::layOutRow(const QModelIndex &index, QSize *size) const
{
    ruravor::TsFunction *function = boundFunction(index);
    if (!function) {
        // The row still gets a size and an empty sentence, so it is painted as a bare row.
        qDebug() << "ERROR!!! MISSING FUNCTION WHEN INITIALIZING LISTITEM!!!";
        *size = bareRowSize;
        return {};
    }
    PaintedSentence sentence =
        TriggerFunctionWidget::paintedSentence(sceneDocument, function, *metrics);
    // With an offset of 30, a sentence of 200 by 20 makes a row of 230 by 20. If the row widget's
    // hint is 250 by 24, the row is drawn at 250 by 24, as long as the maximum size allows it.
    const QSize rowSize(sentence.size.width() + sentenceOffset, sentence.size.height());
    if (QStandardItem *item = itemOf(index)) {
        // Writing to the item makes the model signal a change, which is why sizeHint() blocks the
        // model's signals around this.
        item->setData(rowSize, Qt::SizeHintRole);
        item->setData(FromStdString(function->name()), Qt::DisplayRole);
    }
    // A row widget is never smaller than its layout wants.
    *size = rowSize.expandedTo(rowHint).boundedTo(rowPainter->maximumSize());
    return sentence;
}

// Returned by value: the shared pointer keeps the sentence alive for the caller even if the cache
// is emptied meanwhile.
TriggerTreeItem::LaidOutRow TriggerTreeItem::laidOutRow(const QModelIndex &index) const
{
    const int rowId = index.data(TriggerModel::RowIdRole).toInt();
    const ruravor::TsFunction *function = boundFunction(index);
    const quint64 revision = trigger ? trigger->revision : 0;
    // A region or path renamed in place changes the sentences that name it.
    if (laidOutNames != ObjectNamesRevision) {
        // Nothing records which sentences mention which names, so all layouts go.
        laidOut.clear();
        laidOutNames = ObjectNamesRevision;
    }
    const auto found = laidOut.constFind(rowId);
    // The pointer alone is not enough, because a function can be edited in place; the revision
    // tells of that.
    if (found != laidOut.constEnd() && found->function == function && found->revision == revision)
        return *found;
    LaidOutRow row;
    row.function = function;
    row.revision = revision;
    row.sentence = std::make_shared<const PaintedSentence>(layOutRow(index, &row.size));
    laidOut.insert(rowId, row);
    return row;
}

void TriggerTreeItem::forgetLayouts()
{
    // With nothing kept there is nothing outdated to repaint. Otherwise the update below schedules
    // a paint, and visible rows are laid out again then.
    if (laidOut.isEmpty())
        return;
    laidOut.clear();
    if (treeView)
        treeView->viewport()->update();
}

// Rows of equal height share one pixmap. The reference points into the hash, so use it before the
// next call, whose insert may move the entries.
const QPixmap &TriggerTreeItem::rowStart(int height) const
{
    const auto found = rowStarts.constFind(height);
    if (found != rowStarts.constEnd())
        return *found;
    // The hidden widget takes the row's height first, so that its button and background are
    // rendered for that height.
    rowPainter->resize(rowPainter->width(), height);
    QPixmap pixmap(sentenceOffset, height);
    pixmap.fill(Qt::transparent);
    rowPainter->render(&pixmap, QPoint(), QRegion(0, 0, sentenceOffset, height),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return *rowStarts.insert(height, pixmap);
}

void TriggerTreeItem::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    // Every return below needs its own restore.
    painter->save();
    if (isCallRow(index)) {
        if (!index.parent().isValid()) {
            qDebug() << "ERROR modelindex parent row:" << index.parent().row();
            QItemDelegate::paint(painter, option, index);
            painter->restore();
            return;
        }
        const LaidOutRow row = laidOutRow(index);
        paintRow(painter, option.rect.topLeft(), row.size, *row.sentence);
        painter->restore();
        return;
    }
    // One hidden widget paints all the headers, so it must be set to this row's category each
    // time.
    headerPainter->refresh(index.data(TriggerModel::CategoryRole).toInt());
    // The painted "+" looks disabled where the tree is.
    headerPainter->setEnabled(option.state & QStyle::State_Enabled);
    // A header with no width or height would give a null pixmap, which cannot be filled or
    // rendered to; the row's own size stands in.
    QPixmap pixmap(headerPainter->size());
    if (pixmap.isNull())
        pixmap = QPixmap(option.rect.size());
    pixmap.fill(Qt::transparent);
    headerPainter->render(&pixmap, QPoint(), QRegion(QRect(QPoint(), headerPainter->size())),
                          QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter->drawPixmap(QRect(option.rect.topLeft(), headerPainter->size()), pixmap, pixmap.rect());
    painter->restore();
}

void TriggerTreeItem::paintRow(QPainter *painter, QPoint origin, const QSize &size,
                               const PaintedSentence &sentence) const
{
    const QPixmap &start = rowStart(size.height());
    painter->drawPixmap(origin, start);
    // Fills what the pixmap leaves over: for a row 250 wide at x 10 with a start of 30, that is
    // 220 from x 40.
    painter->fillRect(
        QRect(origin.x() + start.width(), origin.y(), size.width() - start.width(), size.height()),
        rowBackground);
    // Each label shows only what of it its widget would: itself, within its sentences.
    const bool clipped = painter->hasClipping();
    const QPoint at = origin + QPoint(TriggerListItemWidget::SentenceLeft, 0);
    painter->setPen(textColor);
    // Matches neither 0 nor 1, so the first label drawn sets the font.
    int font = -1;
    for (const SentenceLabel &label : sentence.labels) {
        if (label.text.isEmpty() || label.clip.isEmpty())
            continue;
        // The font is set outside the save and restore below, so it survives from label to label
        // and this check stays true to the painter.
        if (font != int(label.underline)) {
            font = int(label.underline);
            painter->setFont(metrics->font(label.underline));
        }
        // A clip already set, such as the exposed area, must be narrowed and then brought back for
        // the next label. Without one, each label's clip simply replaces the last, and the restore
        // in paint() removes the final one.
        if (clipped) {
            painter->save();
            painter->setClipRect(label.clip.translated(at), Qt::IntersectClip);
        } else {
            painter->setClipRect(label.clip.translated(at));
        }
        painter->drawText(label.rect.translated(at), labelTextFlags(label.text), label.text);
        if (clipped)
            painter->restore();
    }
}

QSize TriggerTreeItem::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A call row is as large as its sentence; lay it out once when the row has no size yet,
    // quietly, since the view is asking for it right now.
    if (isCallRow(index) && index.parent().isValid() && !index.data(Qt::SizeHintRole).isValid()
        && trigger && trigger->itemModel) {
        // A change signal here would ask the view for a new layout in the middle of the current
        // one.
        const QSignalBlocker quiet(trigger->itemModel);
        // Only a fresh layout writes the size to the row; a cached one would be returned without
        // doing so.
        laidOut.remove(index.data(TriggerModel::RowIdRole).toInt());
        laidOutRow(index);
    }
    // The base class answers with the size stored on the row, when there is one.
    QSize size = QItemDelegate::sizeHint(option, index);
    if (size.height() < 18)
        size.setHeight(18);
    return size;
}

QWidget *TriggerTreeItem::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    if (isCallRow(index)) {
        ruravor::TsFunction *function = boundFunction(index);
        if (!index.parent().isValid()) {
            qDebug() << "ERROR parentrow < 0!";
            return nullptr;
        }
        auto *editor = new TriggerListItemWidget(parent);
        const int category = index.data(TriggerModel::CategoryRole).toInt();
        editor->initListItem(trigger, choiceList(category), function, category, itemOf(index),
                             true);
        editor->setFocusPolicy(Qt::StrongFocus);
        editor->move(option.rect.topLeft());
        // Recorded once, before the view can resize the editor; updateEditorGeometry() starts from
        // this value.
        editor->setProperty(EditorWidthProperty, editor->width());
        // The slot finds the editor through sender(), so the signal must come straight from it.
        connect(editor, &TriggerListItemWidget::editingFinished, this,
                &TriggerTreeItem::commitAndCloseEditor);
        connect(editor, &TriggerListItemWidget::forceTriggerRefresh, this,
                &TriggerTreeItem::forceTriggerRefresh);
        editor->setFocus(Qt::OtherFocusReason);
        return editor;
    }
    auto *header = new TriggerListHeaderWidget(trigger, parent);
    header->refresh(index.data(TriggerModel::CategoryRole).toInt());
    header->setFocusPolicy(Qt::StrongFocus);
    header->setProperty(EditorWidthProperty, header->width());
    connect(header, &TriggerListHeaderWidget::editingFinished, this,
            &TriggerTreeItem::commitAndCloseEditor);
    header->move(option.rect.topLeft());
    header->setFocus(Qt::OtherFocusReason);
    return header;
}

// The row widgets keep their data in the trigger model themselves; the item's text is not
// theirs to take or give back (a commit would write the name the row had when it opened).
void TriggerTreeItem::setEditorData(QWidget *, const QModelIndex &) const { }

void TriggerTreeItem::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const { }

void TriggerTreeItem::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &,
                                           const QModelIndex &) const
{
    bool known = false;
    const int width = editor->property(EditorWidthProperty).toInt(&known);
    QRect geometry = editor->geometry();
    // Starting from the recorded width keeps repeated calls stable: 300 at left 20 gives 320 every
    // time. Starting from the current width would give 320, then 340, and so on.
    geometry.setWidth((known ? width : geometry.width()) + geometry.left());
    editor->setGeometry(geometry);
}

void TriggerTreeItem::commitAndCloseEditor()
{
    if (!trigger || !trigger->commitPending)
        return;
    // Cleared before the signals go out, so a second editingFinished raised by closing the editor
    // returns at once.
    trigger->commitPending = false;
    auto *editor = qobject_cast<QWidget *>(sender());
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    refreshTree();
}

void TriggerTreeItem::forceTriggerRefresh()
{
    refreshTree();
}

void TriggerTreeItem::refreshTree()
{
    if (!treeView)
        return;
    treeView->reset();
    // A reset view forgets which branches were open, so they are opened again.
    treeView->expandAll();
}
