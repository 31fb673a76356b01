#pragma once

#include <QWidget>

class QAction;
class TriggerModel;

namespace Ui {
class TriggerListHeaderWidget;
}

// The row of one category of a trigger tree: its caption, a button that appends a call of the
// category's default function, and a context menu that pastes the copied call.
class TriggerListHeaderWidget : public QWidget
{
    Q_OBJECT

public:
    TriggerListHeaderWidget(TriggerModel *trigger, QWidget *parent = nullptr);
    ~TriggerListHeaderWidget() override;

    // Shows the caption of a category (0 events to 3 else actions) and fits the widget to it.
    void refresh(int category);

    TriggerModel *trigger = nullptr;
    int category = -1;
    QAction *pasteAction = nullptr;

signals:
    void editingFinished();

public slots:
    void displayPopupMenu(QPoint pos);
    void pasteTriggerFunction();

protected slots:
    void on_ItemAddBtn_clicked();

private:
    Ui::TriggerListHeaderWidget *ui = nullptr;
};
