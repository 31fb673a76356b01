#include "recoverydialog.h"

#include "contentpackregistry.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString fileColumn(const RecoveryCopy &copy)
{
    const QString path = copy.originalPath();
    if (path.isEmpty())
        return RecoveryDialog::tr("(never saved)");
    // Shown below its pack when it lies in it.
    if (!copy.packPath.isEmpty()) {
        const QString relative = QDir(copy.packPath).relativeFilePath(path);
        if (!relative.startsWith(QLatin1String("..")))
            return QDir::toNativeSeparators(relative);
    }
    return QDir::toNativeSeparators(path);
}

} // namespace

RecoveryDialog::RecoveryDialog(const QList<RecoveryCopy> &copies, QWidget *parent)
    : QDialog(parent)
    , m_copies(copies)
{
    setObjectName(QStringLiteral("RecoveryDialog"));
    setWindowTitle(tr("Recover Unsaved Work"));
    auto *layout = new QVBoxLayout(this);
    // Copies kept by a Later were not left by a crash: the caption says which there are.
    const auto kept = std::count_if(copies.cbegin(), copies.cend(),
                                    [](const RecoveryCopy &copy) { return copy.keptForLater; });
    QString why;
    if (kept == 0)
        why = tr("The editor did not close cleanly last time. These documents had unsaved edits.");
    else if (kept == copies.size())
        why = tr("These documents have unsaved edits that were kept for later.");
    else
        why = tr("The editor did not close cleanly last time. These documents have unsaved "
                 "edits, some of them kept for later before.");
    auto *caption = new QLabel(why + QLatin1Char(' ')
                                   + tr("Choose for each: Recover opens it with the edits (saving "
                                        "is up to you), Discard throws the edits away, Later keeps "
                                        "them for the next start."),
                               this);
    caption->setObjectName(QStringLiteral("caption"));
    caption->setWordWrap(true);
    layout->addWidget(caption);

    m_table = new QTableWidget(int(copies.size()), 6, this);
    m_table->setObjectName(QStringLiteral("copiesTable"));
    m_table->setHorizontalHeaderLabels(
        { tr("Document"), tr("Pack"), tr("File"), tr("Last Edit"), tr("Original"), tr("Action") });
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->verticalHeader()->hide();
    const QLocale locale;
    for (int row = 0; row < copies.size(); ++row) {
        const RecoveryCopy &copy = copies.at(row);
        QString document = copy.kind.isEmpty() ? tr("Unknown document") : copy.kind;
        if (!copy.title.isEmpty())
            document += QLatin1String(": ") + copy.title;
        if (copy.damaged())
            document = tr("%1 (damaged: %2)").arg(document, copy.damage);
        auto *documentItem = new QTableWidgetItem(document);
        documentItem->setToolTip(document + QLatin1Char('\n')
                                 + tr("Copy: %1").arg(QDir::toNativeSeparators(copy.path)));
        m_table->setItem(row, 0, documentItem);
        // The pack by the name its creator gave it, where it is one of the open packs.
        const QString packName = ContentPackRegistry()->value(copy.packId).name;
        auto *packItem = new QTableWidgetItem(packName.isEmpty() ? copy.packId : packName);
        packItem->setToolTip(copy.packId);
        m_table->setItem(row, 1, packItem);
        auto *fileItem = new QTableWidgetItem(fileColumn(copy));
        fileItem->setToolTip(fileItem->text());
        m_table->setItem(row, 2, fileItem);
        m_table->setItem(row, 3,
                         new QTableWidgetItem(copy.lastEdit.isValid() ? locale.toString(
                                                  copy.lastEdit.toLocalTime(), QLocale::ShortFormat)
                                                                      : tr("unknown")));
        QString original;
        if (copy.damaged())
            original = tr("unknown");
        else if (copy.originalChanged())
            original = tr("changed on disk since");
        else
            original = tr("unchanged");
        m_table->setItem(row, 4, new QTableWidgetItem(original));

        auto *box = new QComboBox(m_table);
        box->setObjectName(QStringLiteral("choice%1").arg(row));
        // A damaged copy is never opened, and never removed unless asked.
        if (!copy.damaged())
            box->addItem(tr("Recover"), int(Recover));
        box->addItem(tr("Later"), int(Later));
        box->addItem(tr("Discard"), int(Discard));
        // An original changed since is not overwritten by a choice made in passing: the edits
        // are kept until the user has looked.
        box->setCurrentIndex(copy.originalChanged() ? box->findData(int(Later)) : 0);
        m_table->setCellWidget(row, 5, box);
    }
    // The choices are what the dialog is for: they stay in sight, and only a window too narrow
    // for the names makes them give way.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->horizontalHeader()->installEventFilter(this);
    layout->addWidget(m_table);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Continue"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Keep All for Later"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Wide enough to show every name whole, as far as the screen allows; measured in the
    // fonts the dialog will show.
    ensurePolished();
    int wanted = 2 * m_table->frameWidth() + layout->contentsMargins().left()
        + layout->contentsMargins().right();
    for (const int width : contentWidths())
        wanted += width;
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() : wanted;
    resize(std::max(820, std::min(wanted, room)), 300);
}

QList<int> RecoveryDialog::contentWidths() const
{
    QList<int> widths;
    const QHeaderView *header = m_table->horizontalHeader();
    // Public where the views are alike; the table keeps its own override protected.
    const QAbstractItemView *view = m_table;
    for (int column = 0; column < m_table->columnCount(); ++column)
        widths.append(std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column)));
    return widths;
}

bool RecoveryDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The columns share the header's width, whenever that changes: the view sets it to what
    // it shows of its rows.
    if (watched == m_table->horizontalHeader() && event->type() == QEvent::Resize)
        fitColumns();
    return QDialog::eventFilter(watched, event);
}

void RecoveryDialog::fitColumns()
{
    constexpr int Document = 0;
    constexpr int File = 2;
    QList<int> widths = contentWidths();
    int others = 0;
    for (int column = 0; column < widths.size(); ++column) {
        if (column != Document && column != File)
            others += widths.at(column);
    }
    const int names = widths.at(Document) + widths.at(File);
    const int room = std::max(0, m_table->horizontalHeader()->width() - others);
    if (room >= names) {
        // What is left over goes to the names, half each.
        widths[Document] += (room - names) / 2;
        widths[File] = room - widths.at(Document);
    } else {
        widths[Document] = names > 0 ? int(qint64(room) * widths.at(Document) / names) : 0;
        widths[File] = room - widths.at(Document);
    }
    QHeaderView *header = m_table->horizontalHeader();
    for (int column = 0; column < widths.size(); ++column)
        header->resizeSection(column, widths.at(column));
}

QComboBox *RecoveryDialog::choiceBox(int row) const
{
    return qobject_cast<QComboBox *>(m_table->cellWidget(row, 5));
}

QList<RecoveryDialog::Choice> RecoveryDialog::choices() const
{
    QList<Choice> result;
    for (int row = 0; row < m_copies.size(); ++row) {
        QComboBox *box = choiceBox(row);
        result.append(this->result() == QDialog::Accepted && box
                          ? Choice(box->currentData().toInt())
                          : Later);
    }
    return result;
}
