#pragma once

#include <memory>

#include <QList>
#include <QWidget>

class QStandardItem;
class SentenceMetrics;
class TriggerFunctionWidget;
class TriggerModel;

namespace ruravor {
class TsFunction;
}

namespace Ui {
class TriggerListItemWidget;
}

// One call row of a trigger tree: a remove button and the call as a sentence. As the live
// editor of a row it stores every edit in the trigger model; hidden, it paints rows.
class TriggerListItemWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TriggerListItemWidget(QWidget *parent = nullptr);
    ~TriggerListItemWidget() override;

    // Where the sentence starts in the row.
    static constexpr int SentenceLeft = 20;

    // Must come before anything else. function is the row's bound function (the model's).
    void initListItem(TriggerModel *model, const QList<ruravor::TsFunction *> &functionList,
                      ruravor::TsFunction *function, int category, QStandardItem *rowItem,
                      bool interactive);
    void buildFunctionWidget(ruravor::TsFunction *function, bool interactive);
    // Binds an edited call to the row in the model, then ends the edit.
    void storeFunction(ruravor::TsFunction *function);
    // The model's category item of category, or null.
    QStandardItem *categoryItem() const;
    // The size a row takes for a sentence of the given size: the remove button, then the
    // sentence.
    QSize sizeForSentence(const QSize &sentence) const;
    // Drags the row to another place of its category.
    void startRowDrag();

    int category = -1;
    QStandardItem *rowItem = nullptr;
    ruravor::TsFunction *function = nullptr;
    TriggerFunctionWidget *functionWidget = nullptr;
    QList<ruravor::TsFunction *> functionList;
    TriggerModel *model = nullptr;
    // The sizes of the sentence's texts in the rows' font, shared with the tree's painted rows.
    std::shared_ptr<SentenceMetrics> sentenceMetrics;

signals:
    void editingFinished();
    void forceTriggerRefresh();

public slots:
    void editingShouldFinish();

protected slots:
    void on_ItemRemoveBtn_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Ui::TriggerListItemWidget *ui = nullptr;
};
