#pragma once

#include "documentcontroller.h"

#include <QPointer>
#include <QWidget>

class Document;
class QLabel;
class QPushButton;

// A strip at the top of a document's view that tells of a change on disk without stopping the
// user: "The file was changed on disk." with Reload and Keep Mine while the document holds
// changes of its own; that it was read again, or deleted, otherwise. Hidden until then.
class DocumentChangeBar : public QWidget
{
    Q_OBJECT

public:
    DocumentChangeBar(Document *document, QWidget *parent = nullptr);

    // A bar above the view's content: the first row of the view's layout.
    static DocumentChangeBar *addTo(QWidget *view, Document *document);

    QString text() const;
    // For a view of several documents, one bar each: the text starts with the document's name.
    void setNamesDocument(bool names) { m_namesDocument = names; }
    // Tells of a change; a bar made after the controller told it (a view of several documents
    // makes the bar of one when it first has something to tell) is given it so.
    void showChange(DocumentController::DiskChange change);

private:
    QPointer<Document> m_document;
    QLabel *m_text = nullptr;
    QPushButton *m_reload = nullptr;
    QPushButton *m_keep = nullptr;
    QPushButton *m_close = nullptr;
    bool m_namesDocument = false;
};
