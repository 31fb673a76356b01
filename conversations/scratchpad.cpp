/*
 * Shows the settings of a scene's test run and writes each change straight into statics, so they
 * are kept however the dialog is closed. The constructor fills the widgets from those statics and
 * connects the slots last, by object name. The go button only ends the dialog with result 1, which
 * sets it apart from a cancelled one.
 */
#include "scratchpad.h"

#include "ruravor.pb.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>

Scratchpad::Scratchpad(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Scratchpad"));
    setWindowTitle(tr("Scene Scratchpad"));
    resize(400, 333);
    if (!activeScratchpad)
        activeScratchpad = new ruravor::ScratchpadDef;

    auto *layout = new QGridLayout(this);
    auto *goButton = new QToolButton(this);
    goButton->setObjectName(QStringLiteral("goButton"));
    goButton->setIcon(QIcon(QStringLiteral(":/images/resources/iconGo.png")));
    goButton->setAutoRaise(true);
    goButton->setToolTip(tr("Test this scene using these variable settings."));
    goButton->setShortcut(QKeySequence(Qt::Key_Return));
    layout->addWidget(goButton, 0, 6);

    m_validationCheckBox = new QCheckBox(tr("Validate Content Packs Before Building"), this);
    m_validationCheckBox->setObjectName(QStringLiteral("validationCheckBox"));
    m_validationCheckBox->setChecked(validationEnabled);
    layout->addWidget(m_validationCheckBox, 1, 0, 1, 4);

    auto *nuyenLabel = new QLabel(tr("Nuyen"), this);
    nuyenLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(nuyenLabel, 3, 0, 1, 3);
    m_nuyenBox = new QSpinBox(this);
    m_nuyenBox->setObjectName(QStringLiteral("nuyenBox"));
    m_nuyenBox->setRange(0, 999999999);
    m_nuyenBox->setPrefix(QStringLiteral("\u00a5"));
    m_nuyenBox->setValue(currentNuyen);
    layout->addWidget(m_nuyenBox, 3, 3, 1, 4);
    layout->setRowStretch(2, 1);

    // A slot is matched by its name, on_nuyenBox_valueChanged to the object nuyenBox, so the
    // object names must be set by now. Connecting after setValue and setChecked keeps the slots
    // from running while the widgets are filled, so the amount is passed on by hand below.
    QMetaObject::connectSlotsByName(this);
    // The game needs a value for every run, so the scratchpad always carries one.
    activeScratchpad->set_nuyen(currentNuyen);
}

Scratchpad::~Scratchpad() = default;

void Scratchpad::on_goButton_clicked()
{
    done(1);
}

void Scratchpad::on_nuyenBox_valueChanged(int newValue)
{
    currentNuyen = newValue;
    activeScratchpad->set_nuyen(newValue);
}

void Scratchpad::on_validationCheckBox_toggled(bool checked)
{
    validationEnabled = checked;
}
