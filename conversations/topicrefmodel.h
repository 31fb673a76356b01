#pragma once

#include <string>

#include <QAbstractItemModel>
#include <QList>

namespace ruravor {
class ConversationNode;
class ConversationTopicRef;
class Topic;
} // namespace ruravor

// The subject topic references of one conversation node as a table: "ID", "Name",
// "Image Index" and "Show In Convo", the last two editable. Names and image choices come
// from the topic list.
class TopicRefModel : public QAbstractItemModel
{
public:
    explicit TopicRefModel(QObject *parent = nullptr);
    ~TopicRefModel() override;

    // Shows the node's references (null: none) and resets the model.
    void setNode(ruravor::ConversationNode *node);
    // After the node's references were changed from outside.
    void refresh();
    // Forgets the node without a reset.
    void clearNode();
    ruravor::ConversationTopicRef *itemFromIndex(const QModelIndex &index) const;
    // The first topic of the list with that id, or null.
    const ruravor::Topic *findTopic(const std::string &id) const;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The topics references are looked up in; not owned.
    QList<ruravor::Topic *> topics;

private:
    ruravor::ConversationNode *node = nullptr;
};
