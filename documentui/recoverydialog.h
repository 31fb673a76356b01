#pragma once

#include "recoverystore.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QTableWidget;

// "Recover Unsaved Work": the recovery copies left by an editor that did not end cleanly, one
// row each (document, pack, file, time of the last edit, whether the original changed on
// disk since), each with its choice: Recover, Discard or Later. A damaged copy offers only
// Later and Discard. Closing the dialog any other way keeps every copy for later.
class RecoveryDialog : public QDialog
{
    Q_OBJECT

public:
    enum Choice { Recover, Discard, Later };

    explicit RecoveryDialog(const QList<RecoveryCopy> &copies, QWidget *parent = nullptr);

    // One per copy, in the order given; all Later when the dialog was not accepted.
    QList<Choice> choices() const;
    QTableWidget *table() const { return m_table; }
    // The choice box of a row.
    QComboBox *choiceBox(int row) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Each column as wide as what it shows; where the table is too narrow for that, the
    // document and file columns give way, in proportion, and elide in the middle.
    void fitColumns();
    // The width of each column's contents and title.
    QList<int> contentWidths() const;

    QList<RecoveryCopy> m_copies;
    QTableWidget *m_table = nullptr;
};
