/*
 * Lists recovery copies in a table, one row each with a choice box, and hands back what the user
 * chose. The constructor builds every row from the copies, and choices() reads the boxes once the
 * dialog has closed. Row numbers tie the two together: row n is copy n, so the rows must not be
 * sorted or removed. The dialog itself opens, deletes and saves nothing; acting on the choices is
 * up to the caller.
 */
#include "recoverydialog.h"

#include "contentpackregistry.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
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
        // With the pack at /packs/a, the file /packs/a/maps/b.txt shows as maps/b.txt, while
        // /other/x would come out as ../../other/x and is shown by its full path instead.
        const QString relative = QDir(copy.packPath).relativeFilePath(path);
        if (!relative.startsWith(QLatin1String("..")))
            return QDir::toNativeSeparators(relative);
    }
    return QDir::toNativeSeparators(path);
}

} // namespace

// The copies are kept as a member because choices() needs their number after the table is built.
RecoveryDialog::RecoveryDialog(const QList<RecoveryCopy> &copies, QWidget *parent)
    : QDialog(parent)
    , m_copies(copies)
{
    setObjectName(QStringLiteral("RecoveryDialog"));
    setWindowTitle(tr("Recover Unsaved Work"));
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(
        tr("The editor did not close cleanly last time. These documents had unsaved edits. "
           "Choose for each: Recover opens it with the edits (saving is up to you), Discard "
           "throws the edits away, Later keeps them for the next start."),
        this);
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
        // The label grows in steps: kind "Map", title "Cave" and damage "cut short" give "Map:
        // Cave (damaged: cut short)". An empty title adds no colon.
        QString document = copy.kind.isEmpty() ? tr("Unknown document") : copy.kind;
        if (!copy.title.isEmpty())
            document += QLatin1String(": ") + copy.title;
        if (copy.damaged())
            document = tr("%1 (damaged: %2)").arg(document, copy.damage);
        auto *documentItem = new QTableWidgetItem(document);
        documentItem->setToolTip(QDir::toNativeSeparators(copy.path));
        m_table->setItem(row, 0, documentItem);
        // The pack by the name its creator gave it, where it is one of the open packs.
        const QString packName = ContentPackRegistry()->value(copy.packId).name;
        // An empty name falls back to the pack's id, so the column still tells packs apart; the
        // tool tip has the id either way.
        auto *packItem = new QTableWidgetItem(packName.isEmpty() ? copy.packId : packName);
        packItem->setToolTip(copy.packId);
        m_table->setItem(row, 1, packItem);
        m_table->setItem(row, 2, new QTableWidgetItem(fileColumn(copy)));
        m_table->setItem(row, 3,
                         new QTableWidgetItem(copy.lastEdit.isValid() ? locale.toString(
                                                  copy.lastEdit.toLocalTime(), QLocale::ShortFormat)
                                                                      : tr("unknown")));
        QString original;
        // Damage is tested first, so a damaged copy is never asked whether its original changed.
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
        // The choice travels as the item's data, so choices() depends on neither the translated
        // text nor the item's position, which differs for damaged copies.
        box->addItem(tr("Later"), int(Later));
        box->addItem(tr("Discard"), int(Discard));
        // The first item is Recover for an intact copy and Later for a damaged one, so pressing
        // Continue at once opens the intact ones and discards nothing.
        box->setCurrentIndex(0);
        m_table->setCellWidget(row, 5, box);
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Continue"));
    // Cancel is only renamed: it still rejects the dialog, and that is what makes choices() answer
    // Later for every copy, whatever the boxes say.
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Keep All for Later"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(820, 300);
}

// Null when the cell holds no choice box, as for a row outside the table; callers must check.
QComboBox *RecoveryDialog::choiceBox(int row) const
{
    return qobject_cast<QComboBox *>(m_table->cellWidget(row, 5));
}

// One choice per copy, in the order the copies were given. Only Continue makes the boxes count:
// after Cancel, Escape or closing the window, and before the dialog has finished, each copy gets
// Later, so three copies with one set to Discard still give Later three times.
QList<RecoveryDialog::Choice> RecoveryDialog::choices() const
{
    QList<Choice> result;
    for (int row = 0; row < m_copies.size(); ++row) {
        QComboBox *box = choiceBox(row);
        // The local list hides QDialog's result(), hence the explicit this.
        result.append(this->result() == QDialog::Accepted && box
                          ? Choice(box->currentData().toInt())
                          : Later);
    }
    return result;
}
