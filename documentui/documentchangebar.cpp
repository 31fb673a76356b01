/*
 * Shows the disk changes of one document as a coloured strip, driven by DocumentController. The
 * bar starts hidden; a diskChanged signal for its document leads to showChange(), which sets the
 * text and buttons and shows it. Reload and Keep Mine only call the controller and do not hide the
 * bar themselves: it goes when the controller answers with Settled. The document is held weakly,
 * so those buttons do nothing once it is gone.
 */
#include "documentchangebar.h"

#include "document.h"

#include <algorithm>
#include <tuple>

#include <QBoxLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

DocumentChangeBar::DocumentChangeBar(Document *document, QWidget *parent)
    : QWidget(parent)
    , m_document(document)
    , m_text(new QLabel(this))
    , m_reload(new QPushButton(tr("Reload"), this))
    , m_keep(new QPushButton(tr("Keep Mine"), this))
    , m_close(new QPushButton(this))
{
    setObjectName(QStringLiteral("documentChangeBar"));
    m_reload->setObjectName(QStringLiteral("reloadButton"));
    m_keep->setObjectName(QStringLiteral("keepMineButton"));
    m_close->setObjectName(QStringLiteral("closeBarButton"));
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setFlat(true);
    m_close->setToolTip(tr("Close"));
    m_text->setWordWrap(true);
    setAutoFillBackground(true);
    QPalette tinted = palette();
    // Background and text are set together, so the text stays dark on light under a dark theme
    // too.
    tinted.setColor(QPalette::Window, QColor(0xff, 0xf1, 0xc4));
    tinted.setColor(QPalette::WindowText, Qt::black);
    setPalette(tinted);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_reload);
    layout->addWidget(m_keep);
    layout->addWidget(m_close);
    hide();

    DocumentController *controller = DocumentController::instance();
    connect(controller, &DocumentController::diskChanged, this,
            [this](Document *changed, DocumentController::DiskChange change) {
                if (changed == m_document)
                    showChange(change);
            });
    connect(m_reload, &QPushButton::clicked, this, [this] {
        if (m_document)
            DocumentController::instance()->reload(m_document, window());
    });
    connect(m_keep, &QPushButton::clicked, this, [this] {
        if (m_document)
            DocumentController::instance()->keepMine(m_document);
    });
    // Only hides the bar: the controller is not told, and the next change shows it again.
    connect(m_close, &QPushButton::clicked, this, &QWidget::hide);
}

DocumentChangeBar *DocumentChangeBar::addTo(QWidget *view, Document *document)
{
    auto *bar = new DocumentChangeBar(document, view);
    if (auto *box = qobject_cast<QBoxLayout *>(view->layout()))
        box->insertWidget(0, bar);
    else if (auto *grid = qobject_cast<QGridLayout *>(view->layout())) {
        // Every row moves down one, the bar spans the first.
        QList<std::tuple<QLayoutItem *, int, int, int, int>> items;
        // A grid cannot insert a row, so it is emptied and filled again. Each position is read
        // before takeAt(0), which moves the next item to index 0.
        while (grid->count() > 0) {
            int row, column, rows, columns;
            grid->getItemPosition(0, &row, &column, &rows, &columns);
            items.append({ grid->takeAt(0), row, column, rows, columns });
        }
        // The column count does not shrink when items are taken, so the bar spans the full old
        // width. An item from row 2 then returns at row 3.
        grid->addWidget(bar, 0, 0, 1, std::max(1, grid->columnCount()));
        for (const auto &[item, row, column, rows, columns] : items)
            grid->addItem(item, row + 1, column, rows, columns);
    }
    return bar;
}

QString DocumentChangeBar::text() const
{
    return m_text->text();
}

void DocumentChangeBar::showChange(DocumentController::DiskChange change)
{
    using Change = DocumentController::DiskChange;
    if (change == Change::Settled) {
        hide();
        return;
    }
    // Only Changed leaves the user a choice, so it alone shows Reload and Keep Mine; Reloaded and
    // Deleted get just the close button.
    const bool offer = change == Change::Changed;
    m_reload->setVisible(offer);
    m_keep->setVisible(offer);
    m_close->setVisible(!offer);
    switch (change) {
    case Change::Changed:
        m_text->setText(tr("The file was changed on disk."));
        break;
    case Change::Reloaded:
        m_text->setText(tr("The file was changed on disk and was read again; its undo history "
                           "was cleared."));
        break;
    case Change::Deleted:
        m_text->setText(tr("The file was deleted on disk. Save writes it again."));
        break;
    case Change::Settled:
        break;
    }
    // The switch has just set the text afresh, so the name is put before it once, however often
    // changes come.
    if (m_namesDocument && m_document)
        m_text->setText(tr("%1: %2").arg(m_document->displayName(), m_text->text()));
    setVisible(true);
}
