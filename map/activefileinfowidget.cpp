/*
 * Keeps the strip's labels in step with the names and packs it is given and resizes the strip
 * after each text change. The scene and map setters also test the given pack against the active
 * one, and set the lock flag and its lock label from the same result, so the two agree.
 */
#include "activefileinfowidget.h"

#include "ui_activefileinfowidget.h"

ActiveFileInfoWidget::ActiveFileInfoWidget(QWidget *parent, const QString &activePackId)
    : QWidget(parent, Qt::WindowFlags())
    , m_activePackId(activePackId)
    , ui(new Ui::ActiveFileInfoWidget)
{
    ui->setupUi(this);
    // The lock labels start hidden to match the flags, which are false until setScene or setMap
    // runs.
    ui->SceneLockLbl->hide();
    ui->MapLockLbl->hide();
    const QString white = QStringLiteral("QLabel { color : white; }");
    for (QLabel *label : { ui->MapNameTxt, ui->SceneNameTxt, ui->ProjectNameLbl, ui->ProjectNameTxt,
                           ui->ModifiedTxt })
        label->setStyleSheet(white);
}

ActiveFileInfoWidget::~ActiveFileInfoWidget()
{
    delete ui;
}

void ActiveFileInfoWidget::setProjectName(QString name)
{
    // The stored name is the placeholder too, so an empty name shows as the translated text in
    // square brackets.
    m_projectName = name.isEmpty() ? tr("NO CONTENT PACK") : name;
    ui->ProjectNameTxt->setText(QStringLiteral("[%1]").arg(m_projectName));
    adjustSize();
}

void ActiveFileInfoWidget::setScene(QString name, QString packId)
{
    m_sceneName = name;
    m_scenePackId = packId;
    ui->SceneNameTxt->setText(name);
    m_sceneLocked = isOtherPack(packId);
    ui->SceneLockLbl->setVisible(m_sceneLocked);
    adjustSize();
}

void ActiveFileInfoWidget::setMap(QString name, QString packId)
{
    m_mapName = name;
    m_mapPackId = packId;
    ui->MapNameTxt->setText(QStringLiteral("(%1)").arg(name));
    m_mapLocked = isOtherPack(packId);
    ui->MapLockLbl->setVisible(m_mapLocked);
    adjustSize();
}

// An empty pack id never locks. With "a" active, "b" gives true, while "a" and "" give false.
bool ActiveFileInfoWidget::isOtherPack(const QString &packId) const
{
    // Data of another pack is only ever saved as a copy into the active one.
    return !packId.isEmpty() && packId != m_activePackId;
}

void ActiveFileInfoWidget::setModified(bool modified)
{
    ui->ModifiedTxt->setText(modified ? tr("*MODIFIED") : QString());
    adjustSize();
}
