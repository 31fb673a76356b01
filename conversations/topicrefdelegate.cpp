/*
 * Edits two columns of the topic reference table in combo boxes and leaves the others to
 * QItemDelegate. createEditor fills the box, setEditorData selects the stored value with the box's
 * signals blocked, and a user's pick runs commitAndCloseEditor. The commitData signal sent there
 * makes the view call setModelData, which writes the choice through topicModel.
 */
#include "topicrefdelegate.h"

#include "ruravor.pb.h"
#include "topicrefmodel.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {

// These repeat the positions of the Column enum in topicrefmodel.cpp (2 and 3); a column inserted
// there must be counted here too.
const int ImageIndexColumn = 2;
const int ShowColumn = 3;

} // namespace

TopicRefDelegate::TopicRefDelegate(TopicRefModel *model, QObject *parent)
    : QItemDelegate(parent)
    , topicModel(model)
{
}

TopicRefDelegate::~TopicRefDelegate() = default;

void TopicRefDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    QItemDelegate::paint(painter, option, index);
}

QWidget *TopicRefDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    if (index.column() != ImageIndexColumn && index.column() != ShowColumn)
        return QItemDelegate::createEditor(parent, option, index);
    auto *box = new QComboBox(parent);
    if (index.column() == ImageIndexColumn) {
        // Entries are added in image order, so an entry's position is the image index itself:
        // three images give "0", "1" and "2". An index without a reference, or a reference to an
        // unknown topic, leaves the box empty.
        const ruravor::ConversationTopicRef *ref =
            topicModel ? topicModel->itemFromIndex(index) : nullptr;
        const ruravor::Topic *topic = ref ? topicModel->findTopic(ref->topicidref().id()) : nullptr;
        for (int image = 0; topic && image < topic->images_size(); ++image)
            box->addItem(QString::number(image));
    } else {
        box->addItem(QStringLiteral("False"));
        box->addItem(QStringLiteral("True"));
    }
    // Connected only after filling: the first item added to an empty box moves its current index
    // from -1 to 0, which would commit a choice nobody made.
    connect(box, &QComboBox::currentIndexChanged, this, &TopicRefDelegate::commitAndCloseEditor);
    return box;
}

void TopicRefDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = qobject_cast<QComboBox *>(editor);
    if (!box || (index.column() != ImageIndexColumn && index.column() != ShowColumn)) {
        QItemDelegate::setEditorData(editor, index);
        return;
    }
    // Showing the stored value is no choice of the user's: it commits nothing.
    const QSignalBlocker blocker(box);
    const QVariant value = index.data(Qt::DisplayRole);
    if (index.column() == ImageIndexColumn)
        box->setCurrentIndex(value.toInt());
    else
        box->setCurrentIndex(value.toString() == QLatin1String("True") ? 1 : 0);
}

void TopicRefDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    auto *box = qobject_cast<QComboBox *>(editor);
    if (!box || (index.column() != ImageIndexColumn && index.column() != ShowColumn)) {
        QItemDelegate::setModelData(editor, model, index);
        return;
    }
    if (!topicModel)
        return;
    // An image list without entries offers nothing to choose: the stored index stays.
    if (box->currentIndex() < 0)
        return;
    if (index.column() == ImageIndexColumn)
        topicModel->setData(index, box->currentIndex(), Qt::EditRole);
    else
        topicModel->setData(index, box->currentIndex() == 1, Qt::EditRole);
}

void TopicRefDelegate::commitAndCloseEditor()
{
    auto *editor = qobject_cast<QWidget *>(sender());
    if (!editor)
        return;
    // The commit must come before the close, since the view reads the value out of the editor that
    // closeEditor lets it dispose of.
    emit commitData(editor);
    emit closeEditor(editor);
}
