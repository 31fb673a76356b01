/*
 * Lists the topics of the pack's model by title and keeps the chosen one. A topic's position in
 * the combo box is also its position in topics, which is how the slot finds it.
 */
#include "addtopicrefdialog.h"

#include "contentpack.h"
#include "contentpackitem.h"
#include "packcontext.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "ui_addtopicrefdialog.h"

AddTopicRefDialog::AddTopicRefDialog(PackContext *pack, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AddTopicRefDialog)
{
    ui->setupUi(this);
    ContentPack *model = pack ? pack->getContentPack() : nullptr;
    if (!model)
        return;
    for (ContentPackItem *item : model->getItems(ruravor::Topic::descriptor())) {
        // A topic whose file did not load has nothing to offer.
        if (!item->ensureLoaded())
            continue;
        auto *topic = static_cast<ruravor::Topic *>(item->message);
        // Must come before addItem: the first entry added to an empty combo box becomes current,
        // and the slot then looks up topics at index 0.
        topics.append(topic);
        ui->comboBox->addItem(FromStdString(topic->title()));
    }
}

AddTopicRefDialog::~AddTopicRefDialog()
{
    delete ui;
}

void AddTopicRefDialog::on_comboBox_currentIndexChanged(int index)
{
    if (index >= 0 && index < topics.size())
        selected = topics.at(index);
}
