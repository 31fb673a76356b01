#pragma once

#include <QItemDelegate>

class TopicRefModel;

// Edits a topic reference's image index (a choice among the topic's images) and its flag
// ("False" or "True") in combo boxes that commit as soon as a choice is made.
class TopicRefDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    TopicRefDelegate(TopicRefModel *model, QObject *parent = nullptr);
    ~TopicRefDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

public slots:
    void commitAndCloseEditor();

private:
    TopicRefModel *topicModel;
};
