/*
 * Ties a widget to the document it shows: it marks the widget, can add a change bar and a window
 * title that follows the document's signals, and sends closing through DocumentController. A
 * DocumentView is a child of its widget and lives as long, and of() finds it again from the
 * widgets inside. Apart from that, DocumentViewKind objects collect registration functions as they
 * are constructed, and registerAll() runs them later.
 */
#include "documentview.h"

#include "document.h"
#include "documentchangebar.h"
#include "documentcontroller.h"
#include "documentsave.h"
#include "editorwindowtitle.h"
#include "windowhelpers.h"

#include <vector>

#include <QVariant>
#include <QWidget>

namespace {

const char *const kDocumentView = "documentView";

// Made before main, as the kinds' static objects are: on first use.
std::vector<std::function<void(DocumentViewHost *)>> &kindRegistrations()
{
    static std::vector<std::function<void(DocumentViewHost *)>> registrations;
    return registrations;
}

} // namespace

DocumentView::DocumentView(QWidget *view, Document *document, Options options)
    : QObject(view)
    , m_view(view)
    , m_document(document)
    , m_options(std::move(options))
{
    view->setProperty(kDocumentView, QVariant::fromValue<QObject *>(this));
    // The property is already set, so of() finds a view without a document too; it gets no bar and
    // no title, and close() answers Unmodified.
    if (!document)
        return;
    SetViewDocument(view, document);
    if (m_options.changeBar)
        m_bar = DocumentChangeBar::addTo(m_options.barHost ? m_options.barHost : view, document);
    if (!m_options.editor.isEmpty()) {
        m_title = new EditorWindowTitle(
            view, m_options.editor,
            [this] {
                if (!m_document)
                    return QString();
                return m_options.name ? m_options.name() : m_document->displayName();
            },
            [this] {
                // The view's own test comes before any look at m_document. It decides only the
                // title's mark: close() asks the document itself.
                if (m_options.modified)
                    return m_options.modified();
                return m_document && m_document->isModified();
            });
        // Its functions are this object's: it goes with it.
        m_title->setParent(this);
        // A step, an undo, a save or a reload changes the mark without a key in the view.
        connect(document, &Document::changed, this, &DocumentView::refreshTitle);
        connect(document, &Document::saved, this, &DocumentView::refreshTitle);
        connect(document, &Document::modifiedChanged, this, &DocumentView::refreshTitle);
        connect(document, &Document::fileNameChanged, this, &DocumentView::refreshTitle);
        // What the document holds as the view opens (a recovered one is modified) shows with it.
        m_title->refresh();
    }
}

// Goes with its view, whose properties go with it.
DocumentView::~DocumentView() = default;

DocumentView *DocumentView::of(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        const QVariant held = at->property(kDocumentView);
        if (held.isValid())
            return qobject_cast<DocumentView *>(held.value<QObject *>());
        if (at->isWindow())
            break;
    }
    return nullptr;
}

Document *DocumentView::document() const
{
    return m_document;
}

DocumentView::Closing DocumentView::close()
{
    if (!m_document || !m_document->isModified())
        return Closing::Unmodified;
    // Tells the two ways of closing apart. The controller returns true both after a save and after
    // a discard, but only a save that worked sets this; a failed one makes the controller return
    // false, hence Kept.
    bool saved = false;
    // The callback works on these copies and reads no member of this object while the question is
    // open.
    Document *document = m_document;
    const std::function<bool()> save = m_options.save;
    QWidget *parent = m_view;
    if (!DocumentController::instance()->close(document, parent, [&] {
            return saved = save ? save() : DocumentController::instance()->save(document, parent);
        }))
        return Closing::Kept;
    return saved ? Closing::Saved : Closing::Discarded;
}

void DocumentView::closeBeforeWindow(QWidget *window, const std::function<bool()> &ask)
{
    CloseBeforeWindow(m_view, window, ask);
}

void DocumentView::refreshTitle()
{
    // There is no title when the options name no editor.
    if (m_title)
        m_title->refresh();
}

DocumentViewHost::~DocumentViewHost() = default;

DocumentViewKind::DocumentViewKind(void (*registration)())
{
    // The function is only stored here and runs in registerAll(), with or without a host.
    kindRegistrations().push_back([registration](DocumentViewHost *) { registration(); });
}

DocumentViewKind::DocumentViewKind(void (*registration)(DocumentViewHost &host))
{
    kindRegistrations().push_back([registration](DocumentViewHost *host) {
        // Needs a host: registerAll() with null passes over this kind, while those of the other
        // constructor still run.
        if (host)
            registration(*host);
    });
}

void DocumentViewKind::registerAll(DocumentViewHost *host)
{
    // Runs in the order the kinds were constructed, which the language does not fix between source
    // files, so no registration may count on another. The list is not emptied: a second call runs
    // them all again.
    for (const std::function<void(DocumentViewHost *)> &registration : kindRegistrations())
        registration(host);
}
