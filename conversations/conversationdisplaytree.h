#pragma once

#include "conversationtreestate.h"

#include <QTreeView>

class ConversationModel;

// The tree view of the conversation editor. It keeps every row's expanded state in its item,
// carries the view's state across a reload, and reorders a node's links when one link is
// dragged onto a sibling. It accepts only drags that started in itself.
class ConversationDisplayTree : public QTreeView
{
    Q_OBJECT

public:
    explicit ConversationDisplayTree(QWidget *parent = nullptr);
    ~ConversationDisplayTree() override;

    // Expands or collapses the row and everything below it as the items' flags say.
    void applyExpandedFlags(const QModelIndex &index);
    void applyExpandedFlags() { applyExpandedFlags(rootIndex()); }
    ConversationTreeState saveViewState() const;
    void restoreViewState(const ConversationTreeState &state);
    // Starts a move drag for a link row; nothing for other rows.
    void startLinkDrag(const QModelIndex &index);

    // Whether dropping the source row on the target row moves a link: a link dropped on
    // another link of the same node.
    static bool dropMovesLink(const QModelIndex &source, const QModelIndex &target);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void onItemExpanded(const QModelIndex &index);
    void onItemCollapsed(const QModelIndex &index);

private:
    ConversationModel *conversationModel() const;
};
