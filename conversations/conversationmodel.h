#pragma once

#include "conversationdocument.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>

class ConversationItem;

// The conversation editor's tree of node and link items, shown read-only in one column: a view
// model over the document's tree. It follows the document's signals; a link dragged onto a
// sibling moves through the document as a step of its history.
class ConversationModel : public QAbstractItemModel
{
public:
    explicit ConversationModel(ConversationDocument *document, QObject *parent = nullptr);
    ~ConversationModel() override;

    ConversationDocument *document() const { return m_document; }

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The item of a valid index of this model; the invisible root (or null) for any other.
    ConversationItem *itemFromIndex(const QModelIndex &index) const;
    // The index of an item of the tree; invalid for the invisible root and items outside it.
    QModelIndex indexFromItem(const ConversationItem *item) const;

    // Puts a link at the place of a sibling link; true when it moved.
    bool moveLink(const QModelIndex &from, const QModelIndex &to);

    // The scene's actors by id and their speaker names, for the speaker part of the texts.
    void setSceneActors(const QList<QByteArray> &actorIds);
    void setSpeakerNames(const QStringList &names) { m_speakerNames = names; }
    QStringList speakerNames() const { return m_speakerNames; }

private:
    ConversationItem *rootItem() const;
    QModelIndex parentIndexOf(ConversationItem *parent) const;
    QString displayText(const ConversationItem *item) const;
    QIcon itemIcon(const ConversationItem *item) const;

    QPointer<ConversationDocument> m_document;
    QMap<QString, QImage> m_partImages;
    QStringList m_speakerNames;
    QHash<QByteArray, int> m_actorPositions; // first actor of each scene id
};
