#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QItemSelection;
class QStandardItem;
class QStandardItemModel;

namespace Ui {
class ProjectPropertiesDialog;
}

namespace ruravor {
class ProjectDef;
class StoryDef;
class TsParam;
} // namespace ruravor

// Edits a content pack's description (its project file) and its story: the settings, the
// story variables and the preview image. Both messages are edited in place; the flags say
// which of them needs saving.
class ProjectPropertiesDialog : public QDialog
{
    Q_OBJECT

public:
    // Loads the pack's project and story, runs the dialog and saves what was changed.
    // Returns the dialog's result, 0 when nothing was shown.
    static int editContentPackProperties(const QString &packId);

    ProjectPropertiesDialog(ruravor::ProjectDef *project, ruravor::StoryDef *story,
                            QWidget *parent);
    ~ProjectPropertiesDialog() override;

    void populateFields();
    void setPreviewImage(const QString &path);
    // Copies the chosen preview into the pack; false (after telling the user) when it failed.
    bool savePreviewImage();
    void applyVariablesToStory();
    void addVariableRow(const ruravor::TsParam &param);
    void populateStartScenes();

    bool projectChanged = false;
    bool storyChanged = false;
    ruravor::ProjectDef *project;
    // (old name, new name) per rename in the variables table, in edit order; each pair
    // starts from the name the previous one gave.
    QList<QStringList> variableRenames;

protected slots:
    void done(int result) override;

private slots:
    void on_projectBox0Name_textChanged(const QString &text);
    void on_projectBox1Author_textChanged(const QString &text);
    void on_projectBox2Version_textChanged(const QString &text);
    void on_projectBox3Synopsis_textChanged(const QString &text);
    void on_storyTypeCheckBox_stateChanged(int state);
    void on_imageSelectBtn_clicked();
    void on_imageClearBtn_clicked();

    void on_addVariableBtn_clicked();
    void on_removeVariableBtn_clicked();
    void variableDataChanged(QStandardItem *item);
    void slot_VariableSelectionChanged(const QItemSelection &selected,
                                       const QItemSelection &deselected);

    void updateImportCharacterCheckbox();
    void updateFallbackCharacterCheckbox();
    void updateDefaultEquipmentCheckbox();
    void on_descriptionBox_textChanged();
    void on_startSceneComboBox_currentIndexChanged(int index);
    void on_fallbackCharBtn_clicked();
    void on_fallbackCharacterCheckBox_toggled(bool checked);
    void on_chargenCheckBox_toggled(bool checked);
    void on_importCharCheckBox_toggled(bool checked);
    void on_allowImportEquipCheckBox_toggled(bool checked);
    void on_defaultEquipmentCheckBox_toggled(bool checked);
    void on_defaultEquipmentBtn_clicked();
    void on_karmaSpinBox_valueChanged(int value);
    void on_resaleSpinBox_valueChanged(int value);
    void on_ap3SpinBox_valueChanged(int value);
    void on_ap4SpinBox_valueChanged(int value);
    void on_ap3CheckBox_toggled(bool checked);
    void on_ap4CheckBox_toggled(bool checked);
    void updateAllowDeadRunnersCheckBox();
    void on_allowDeadRunnersCheckBox_toggled(bool checked);
    void updateShowConvoActorCheckBoxCheckBox();
    void on_showConvoActorCheckBox_toggled(bool checked);
    void updateIsStoryPersistentCheckBox();
    void on_isStoryPersistentCheckBox_toggled(bool checked);
    void updateUseCrewVariantCheckbox();
    void on_crewButton_clicked();
    void on_crewCheckBox_toggled(bool checked);
    void on_crewAdvancementLineEdit_textChanged(const QString &text);
    void on_crewAdvancementSpinBox_valueChanged(int value);

private:
    void buildVariablesTable();
    // Runs a picker over the content files; the chosen base name, or a null text.
    QString pickContentFile(const QString &caption, const QString &filter,
                            const QString &typeSuffix, const QString &current);

    Ui::ProjectPropertiesDialog *ui;
    ruravor::StoryDef *story;
    QStandardItemModel *variablesModel = nullptr;
    int selectedVariableRow = -1;
    QString previewSource;
    QString existingPreviewPath;
    // Set while the dialog writes into the variables model itself.
    bool updatingVariables = false;
};
