#pragma once

#include <QDialog>
#include <QList>

class PackContext;

namespace ruravor {
class Topic;
}

namespace Ui {
class AddTopicRefDialog;
}

// "Add Topic Reference": picks one topic of the loaded content packs (pack's model; none without
// one) for a conversation node to refer to.
class AddTopicRefDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AddTopicRefDialog(PackContext *pack, QWidget *parent = nullptr);
    ~AddTopicRefDialog() override;

    // The chosen topic, owned by its content-pack item; null while there is none.
    ruravor::Topic *selectedTopic() const { return selected; }

private slots:
    void on_comboBox_currentIndexChanged(int index);

private:
    Ui::AddTopicRefDialog *ui = nullptr;
    ruravor::Topic *selected = nullptr;
    QList<ruravor::Topic *> topics;
};
