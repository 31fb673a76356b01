#pragma once

#include <QDialog>

class QCheckBox;
class QSpinBox;

namespace ruravor {
class ScratchpadDef;
}

// The settings of a test run of the open scene. They live in statics, so every opening finds
// those of the one before.
class Scratchpad : public QDialog
{
    Q_OBJECT

public:
    explicit Scratchpad(QWidget *parent = nullptr);
    ~Scratchpad() override;

    // Created by the first dialog and kept until the process ends.
    static inline ruravor::ScratchpadDef *activeScratchpad = nullptr;
    static inline bool validationEnabled = false;

private slots:
    void on_goButton_clicked();
    void on_nuyenBox_valueChanged(int newValue);
    void on_validationCheckBox_toggled(bool checked);

private:
    static inline int currentNuyen = 0;
    QSpinBox *m_nuyenBox = nullptr;
    QCheckBox *m_validationCheckBox = nullptr;
};
