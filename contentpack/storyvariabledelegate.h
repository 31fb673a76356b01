#pragma once

#include <QStyledItemDelegate>

// Cells of the story-variables table. A float value gets a line edit that shows it in full
// and takes only numbers; other values use the standard editors.
class StoryVariableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The shortest text that reads back as the same float.
    static QString floatText(float value);

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
};
