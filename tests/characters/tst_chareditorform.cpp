/*
 * Tests two dialogs built from forms: the character editor, set up with Ui_CharEditor on a plain
 * or recording QDialog, and the small ControlsDialog. The helpers at the top turn short
 * descriptions of widgets into Qt Test data rows, and hold two lists of names for the keyboard
 * focus order. Each test method builds its own dialog, so no widget state passes from one test or
 * data row to the next. Names tie everything together: the data rows find widgets by object name,
 * the focus lists are matched against object names, and RecordingDialog's slots are connected
 * through the names they contain. A renamed widget therefore has to be renamed in the tables, in
 * the focus lists and in slot names such as on_buttonBox_accepted.
 */
#include "controlsdialog.h"
#include "ui_chareditor.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// A dialog with the frame's slots, recording in which order the form's wiring reaches them.
class RecordingDialog : public QDialog
{
    Q_OBJECT

public:
    // Shared log that the overrides and the slots append to. frameWiring compares it whole, so an
    // additional, missing or reordered call fails the test.
    QStringList calls;
    Ui_CharEditor ui;

    // Logs before calling the base class, because QDialog::accept() emits finished() before it
    // returns. With the two lines swapped, a click on Save would log "finished 1" ahead of
    // "accept".
    void accept() override
    {
        calls << QStringLiteral("accept");
        QDialog::accept();
    }
    // Reached in two ways: through the button box's Cancel, and directly from QDialog's handling
    // of the Escape key. As in accept(), the log entry has to come before the base call, which
    // emits finished().
    void reject() override
    {
        calls << QStringLiteral("reject");
        QDialog::reject();
    }

private slots:
    // These slots are never connected by hand. The connect-by-name step in setupUi() reads
    // on_<object name>_<signal> and links a slot to the object with that name, so both the name
    // and the Q_OBJECT macro are needed for the calls to arrive.
    void on_buttonBox_accepted() { calls << QStringLiteral("accepted"); }
    void on_buttonBox_rejected() { calls << QStringLiteral("rejected"); }
    void on_saveAsTemplateButton_clicked() { calls << QStringLiteral("template"); }
    // Listens to the dialog's own finished() signal. That works because setupUi() gives the
    // unnamed dialog the object name CharEditor, and connecting by name covers the dialog itself
    // as well as its children.
    void on_CharEditor_finished(int result) { calls << QStringLiteral("finished %1").arg(result); }
};

// One widget as the form leaves it.
struct Expected
{
    // The first three fields are filled by position in the helpers' brace initialisers, so name,
    // className and text have to stay first and in this order.
    QString name;
    QString className;
    QString text; // a label's or button's text, a line edit's placeholder
    QString toolTip;
    // The defaults 0 and 99 are also QSpinBox's own default range, so a row needs to set them only
    // where the form departs from it.
    int minimum = 0; // spin boxes only
    int maximum = 99;
    // Compared for buttons of any kind, while autoRaise is compared for tool buttons only. On
    // other classes widgets() ignores both values.
    bool hasIcon = false;
    bool autoRaise = false;
    QString styleSheet;
};

// The values are streamed in the same order as the addColumn() calls in widgets_data(). Qt Test
// matches them by position and checks their types, so a new field needs a column, a value here and
// a QFETCH in widgets(). The widget name doubles as the row's tag, which makes a failure report
// name the widget.
void addRow(const Expected &row)
{
    QTest::newRow(qPrintable(row.name))
        << row.name << row.className << row.text << row.toolTip << row.minimum << row.maximum
        << row.hasIcon << row.autoRaise << row.styleSheet;
}

Expected label(const QString &name, const QString &text, const QString &styleSheet = QString())
{
    Expected row { name, QStringLiteral("QLabel"), text };
    row.styleSheet = styleSheet;
    return row;
}

// Leaves the text empty, so a tool button that carries a caption fails in widgets() unless the
// caller sets row.text afterwards, as addStatisticRow does with revertText.
Expected iconButton(const QString &name, const QString &toolTip = QString())
{
    Expected row { name, QStringLiteral("QToolButton") };
    row.toolTip = toolTip;
    row.hasIcon = true;
    row.autoRaise = true;
    return row;
}

// For classes without special needs. The text means a caption or a placeholder depending on the
// class; for a combo box, a tree or a list it is not compared at all.
Expected widget(const QString &name, const char *className, const QString &text = QString())
{
    return Expected { name, QString::fromLatin1(className), text };
}

// The four widgets of one statistic row.
void addStatisticRow(const QString &stem, const QString &text, int maximum = 99,
                     bool revertToolTip = true, const QString &styleSheet = QString(),
                     const QString &revertText = QString())
{
    // The four object names come from the stem: "body" gives bodyLabel, bodySpinBox, bodyMod and
    // bodyRevert. A row whose widgets don't follow this pattern can't be added here.
    addRow(label(stem + "Label", text, styleSheet));
    Expected spin = widget(stem + "SpinBox", "QSpinBox");
    spin.maximum = maximum;
    addRow(spin);
    addRow(label(stem + "Mod", QStringLiteral("(+0)")));
    // The tool tip is a switch because some skill rows have a revert button without one. widgets()
    // compares the empty string too, so a tool tip appearing on such a button fails the test.
    Expected revert = iconButton(stem + "Revert", revertToolTip ? QStringLiteral("Revert") : "");
    revert.text = revertText;
    addRow(revert);
}

// The expected focus chain as object names, built once on the first call and then returned by
// reference. Its 139 entries are 22 leading names, 40 statistic stems with a spin box and a revert
// button each (80), and 37 closing names. focusOrder() slices the list by position, so inserting a
// name means adjusting the counts 19 and 115 there as well.
const QStringList &tabOrder()
{
    static const QStringList order = [] {
        QStringList names { "scrollArea",
                            "randomRevert",
                            "randomizerComboBox",
                            "prefabRevert",
                            "characterPrefabButton",
                            "portraitRevert",
                            "PortraitView",
                            "PortraitLineEdit",
                            "PortraitSelectionBtn",
                            "PortraitClearButton",
                            "PortraitCodeLineEdit",
                            "PortraitCodeRandomButton",
                            "characterNameLineEdit",
                            "characterNameRevert",
                            "characterDescriptionTextEdit",
                            "characterDescriptionRevert",
                            "spawnTypeComboBox",
                            "spawnTypeRevert",
                            "tabWidget",
                            "charSheetComboBox",
                            "charSheetRevert",
                            "charSheetSave" };
        // The order of the stems matters as much as their presence: focus goes from a row's spin
        // box to its revert button and then on to the next stem. Here hp comes before ap, although
        // widgets_data() adds its row after the others.
        for (const char *stem : { "body",
                                  "quickness",
                                  "strength",
                                  "charisma",
                                  "intelligence",
                                  "willpower",
                                  "essence",
                                  "magic",
                                  "hp",
                                  "ap",
                                  "armor",
                                  "force",
                                  "maxMove",
                                  "etiquetteCorporate",
                                  "etiquetteSecurity",
                                  "etiquetteGang",
                                  "etiquetteSocialite",
                                  "etiquetteDuskwirelner",
                                  "etiquetteStreet",
                                  "etiquetteAcademic",
                                  "rangedCombat",
                                  "pistol",
                                  "rifle",
                                  "shotgun",
                                  "smg",
                                  "closeCombat",
                                  "edged",
                                  "unarmed",
                                  "throwingWeapons",
                                  "spellcasting",
                                  "chiCasting",
                                  "decking",
                                  "espControl",
                                  "conjuring",
                                  "spiritSummoning",
                                  "spiritControl",
                                  "droneControl",
                                  "droneCombat",
                                  "biotech",
                                  "dodge" })
            names << QString(stem) + "SpinBox" << QString(stem) + "Revert";
        names << "equipSheetComboBox"
              << "equipSheetAdd"
              << "equipSheetRemove"
              << "equipSheetTree"
              << "cyberwareBodyComboBox"
              << "cyberwareEyesComboBox"
              << "cyberwareJackComboBox"
              << "cyberwareArmLeftComboBox"
              << "cyberwareArmRightComboBox"
              << "cyberwareLegLeftComboBox"
              << "cyberwareLegRightComboBox"
              << "equipAdd"
              << "equipRemove"
              << "equipSheetSave"
              << "equipList"
              << "moraleSpinBox"
              << "moraleRevert"
              << "tetherSpinBox"
              << "tetherRevert"
              << "awarenessSpinBox"
              << "awarenessRevert"
              << "perceptionComboBox"
              << "perceptionRevert"
              << "fearlessCheckBox"
              << "strictCheckBox"
              << "archetypeComboBox"
              << "archetypeRevert"
              << "attitudeComboBox"
              << "attitudeRevert"
              << "attackStyleComboBox"
              << "attackStyleRevert"
              << "saveAsTemplateButton"
              << "buttonBox"
              << "propertyFilter"
              << "propertyAdd"
              << "propertyBrowser"
              << "propertyRemove";
        return names;
    }();
    return order;
}

// The focusable widgets outside the explicit chain, in the order the form creates them.
QStringList unchainedWidgets()
{
    QStringList names;
    for (const char *stem : { "visionPeripheral", "visionCone", "visionAngle" })
        names << QString(stem) + "SpinBox" << QString(stem) + "Revert";
    for (const char *stem :
         { "Normal", "Magic",  "Insecticide", "Fire",   "Poison", "ActionPoints", "MoveRange",
           "Bleed",  "Disarm", "Shock",       "Mental", "Heal",   "Repair",       "Stun",
           "Drain",  "Crit",   "Buff",        "Debuff", "Death",  "PermaDeath" })
        names << QString("vulnerability%1ComboBox").arg(stem)
              << QString("vulnerability%1Revert").arg(stem);
    names << "noPickupCheckbox"
          << "combatShoveCheckbox"
          << "revivableOverrideCheckbox"
          << "revivableValueCheckbox"
          << "turnPrioritySpinbox";
    return names;
}

} // namespace

// The character editor's form as uic builds it on a plain dialog: widgets, texts, geometry,
// focus order and the frame's wiring; and the small controls dialog.
class TestCharEditorForm : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test. A slot with the suffix _data runs before its
    // namesake and supplies the rows, and the namesake is then called once for each of them.
    void widgets_data();
    void widgets();
    void headingsAndRevertButtons();
    void fixedPieces();
    void pagesAndTitles();
    void focusOrder();
    void frameWiring_data();
    void frameWiring();
    void controlsDialog_data();
    void controlsDialog();
};

// Builds the table for widgets() page by page. The order of the rows has no influence on the
// result, since each one is looked up by name in a fresh dialog. In the vulnerability loop the
// label text is derived from the stem by putting a space between a lower-case and an upper-case
// letter, so "ActionPoints" is expected to read "Action Points" while "Normal" stays as it is.
void TestCharEditorForm::widgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("hasIcon");
    QTest::addColumn<bool>("autoRaise");
    QTest::addColumn<QString>("styleSheet");

    // Statistics page: sheet row, karma header, attributes, etiquette, skills.
    addRow(label("charSheetLabel", "Character Sheet"));
    addRow(widget("charSheetComboBox", "QComboBox"));
    addRow(iconButton("charSheetRevert", "Revert"));
    addRow(iconButton("charSheetSave", "Save As Character Sheet"));
    addRow(label("charSheetModified", "(modified)"));
    addRow(label("label_6", "Karma Level"));
    addRow(label("karmaLevelLabel", "0"));
    addRow(label("label_2", "Attributes"));
    addRow(label("label", "\nEtiquette"));
    addRow(label("label_3", "Skills and Specializations"));
    // Pairs of stem and label text for the rows that keep the default maximum of 99. The hp row
    // stands apart below because its maximum is 999.
    const QList<QPair<QString, QString>> attributes {
        { "body", "Body" },
        { "quickness", "Quickness" },
        { "strength", "Strength" },
        { "charisma", "Charisma" },
        { "intelligence", "Intelligence" },
        { "willpower", "Willpower" },
        { "essence", "Essence" },
        { "magic", "Magic" },
        { "ap", "AP" },
        { "armor", "Armor" },
        { "force", "Force" },
        { "maxMove", "Move Speed" },
    };
    for (const auto &[stem, text] : attributes)
        addStatisticRow(stem, text);
    addStatisticRow("hp", "HP", 999);
    addStatisticRow("visionPeripheral", "Vision Peripheral", 40);
    addStatisticRow("visionCone", "Vision Cone", 40);
    addStatisticRow("visionAngle", "Vision Angle", 999);
    for (const char *name :
         { "Corporate", "Security", "Gang", "Socialite", "Duskwirelner", "Street" })
        addStatisticRow(QString("etiquette") + name, name);
    // The one statistic row whose revert button has a caption, "...". The button's style is icon
    // only, so the caption doesn't show beside the icon, but text() still returns it and the
    // comparison has to expect it.
    addStatisticRow("etiquetteAcademic", "Academic", 99, true, QString(), "...");
    const QString orange = "QLabel { background: rgb(255, 230, 191) }";
    const QString yellow = "QLabel { background: rgb(255, 255, 191) }";
    const QString green = "QLabel { background: rgb(191, 255, 191) }";
    const QString violet = "QLabel { background: rgb(234, 191, 255) }";
    const QString blue = "QLabel { background: rgb(177, 229, 255) }";
    // Leading blanks belong to the form's label texts and are compared exactly. Their number
    // differs between rows: "Pistol" has six, "Melee Weapons" five. Trimming or aligning them here
    // breaks the test.
    addStatisticRow("rangedCombat", "Ranged Combat", 99, true, orange);
    addStatisticRow("pistol", "      Pistol", 99, true, orange);
    addStatisticRow("rifle", "      Rifle", 99, true, orange);
    addStatisticRow("shotgun", "      Shotgun", 99, true, orange);
    addStatisticRow("smg", "      SMG", 99, true, orange);
    addStatisticRow("closeCombat", "Close Combat", 99, true, yellow);
    addStatisticRow("edged", "     Melee Weapons", 99, true, yellow);
    addStatisticRow("unarmed", "      Unarmed", 99, true, yellow);
    addStatisticRow("throwingWeapons", "Throwing Weapons", 99, true, green);
    addStatisticRow("spellcasting", "Spellcasting", 99, true, violet);
    addStatisticRow("chiCasting", "Chi Casting", 99, true, violet);
    // The argument false stands for a revert button without a tool tip. The four such rows,
    // decking, espControl, conjuring and biotech, are part of the difference between the two
    // counts in headingsAndRevertButtons().
    addStatisticRow("decking", "Decking", 99, false, blue);
    addStatisticRow("espControl", "      ESP Control", 99, false, blue);
    addStatisticRow("conjuring", "Conjuring", 99, false);
    addStatisticRow("spiritSummoning", "Summoning");
    addStatisticRow("spiritControl", "     Spirit Control");
    addStatisticRow("droneControl", "Drone Control");
    addStatisticRow("droneCombat", "     Drone Combat");
    addStatisticRow("biotech", "BioTech", 99, false);
    addStatisticRow("dodge", "Dodge");

    // Equipment page.
    addRow(label("equipSheetLabel", "Equipment Sheet"));
    addRow(widget("equipSheetComboBox", "QComboBox"));
    addRow(iconButton("equipSheetAdd", "Add Equipment Sheet"));
    addRow(iconButton("equipSheetRemove"));
    addRow(widget("equipSheetTree", "QTreeWidget"));
    addRow(label("equipLabel", "Equipment"));
    // A tool button with a caption but no icon, so it uses widget() and expects neither an icon
    // nor auto-raise. Qt shows the text of such a button even in the icon-only style that
    // widgets() requires.
    addRow(widget("equipAdd", "QToolButton", "Add Equipment"));
    addRow(iconButton("equipRemove"));
    addRow(iconButton("equipSheetSave", "Save As Equipment Sheet"));
    addRow(widget("equipList", "QListWidget"));
    addRow(widget("propertyFilter", "QLineEdit", "Filter..."));
    addRow(iconButton("propertyAdd", "Add Property"));
    addRow(iconButton("propertyRemove", "Remove Property"));
    addRow(widget("propertyBrowser", "QtTreePropertyBrowser"));
    addRow(label("cyberwareLabel", "Cyberware"));
    // The stem and the visible text can differ: the combo box cyberwareJackComboBox has a label
    // reading "Head".
    const QList<QPair<QString, QString>> cyberware {
        { "Body", "Body" },       { "Eyes", "Eyes" },       { "Jack", "Head" },
        { "ArmLeft", "L. Arm" },  { "ArmRight", "R. Arm" }, { "LegLeft", "L. Leg" },
        { "LegRight", "R. Leg" },
    };
    for (const auto &[stem, text] : cyberware) {
        addRow(label("cyberware" + stem + "Label", text));
        addRow(widget("cyberware" + stem + "ComboBox", "QComboBox"));
    }
    addRow(label("cyberwareEssenceLabel", "Essence After:"));
    addRow(label("cyberwareEssenceAfterLabel", "0"));

    // AI page.
    addRow(label("label_4", "Attributes"));
    addStatisticRow("morale", "Morale");
    addStatisticRow("tether", "Protect range");
    addStatisticRow("awareness", "Awareness");
    addRow(label("perceptionLabel", "Perception"));
    addRow(widget("perceptionComboBox", "QComboBox"));
    addRow(iconButton("perceptionRevert", "Revert"));
    addRow(label("fearlessLabel", "Fearless"));
    addRow(widget("fearlessCheckBox", "QCheckBox"));
    addRow(label("strictLabel", "Strict"));
    addRow(widget("strictCheckBox", "QCheckBox"));
    addRow(label("label_5", "Behavior"));
    for (const char *stem : { "archetype", "attitude", "attackStyle" }) {
        addRow(widget(QString(stem) + "ComboBox", "QComboBox"));
        addRow(iconButton(QString(stem) + "Revert", "Revert"));
    }
    addRow(label("archetypeLabel", "Archetype"));
    addRow(label("attitudeLabel", "Attitude"));
    addRow(label("attackStyleLabel", "Attack Style"));

    // Vulnerabilities page.
    for (const char *stem : { "Normal", "Magic", "Insecticide", "Fire", "Poison", "ActionPoints",
                              "MoveRange", "Bleed", "Disarm", "Shock", "Mental", "Heal", "Repair",
                              "Stun", "Drain", "Crit", "Buff", "Debuff", "Death" }) {
        // Written as words, as "Perma Death" is.
        addRow(label(QString("vulnerability%1Label").arg(stem),
                     QString(stem).replace(QRegularExpression("(?<=[a-z])(?=[A-Z])"), " ")));
        addRow(widget(QString("vulnerability%1ComboBox").arg(stem), "QComboBox"));
        addRow(iconButton(QString("vulnerability%1Revert").arg(stem), "Revert"));
    }
    addRow(label("vulnerabilityPermaDeathLabel", "Perma Death"));

    // Identity column.
    addRow(label("label_9", "Appearance"));
    addRow(label("label_15", "Randomized from:"));
    addRow(iconButton("randomRevert"));
    addRow(widget("randomizerComboBox", "QComboBox"));
    addRow(label("label_13", "Model"));
    addRow(label("prefabModified", "(modified)"));
    addRow(iconButton("prefabRevert"));
    addRow(widget("characterPrefabButton", "QToolButton", "Select Character Model"));
    addRow(label("portraitLabel", "Portrait"));
    addRow(label("portraitModified", "(modified)"));
    addRow(iconButton("portraitRevert"));
    addRow(widget("PortraitView", "QGraphicsView"));
    addRow(widget("PortraitLineEdit", "QLineEdit", "Select a portrait image..."));
    addRow(iconButton("PortraitSelectionBtn"));
    addRow(iconButton("PortraitClearButton"));
    addRow(widget("PortraitCodeLineEdit", "QLineEdit", "Input portrait code"));
    addRow(widget("PortraitCodeRandomButton", "QPushButton", "Randomize"));
    addRow(label("characterNameLabel", "Character Name:"));
    addRow(iconButton("characterNameRevert"));
    addRow(widget("characterNameLineEdit", "QLineEdit"));
    addRow(label("characterDescriptionLabel", "Character Description:"));
    addRow(iconButton("characterDescriptionRevert"));
    addRow(widget("characterDescriptionTextEdit", "LongTextField"));
    addRow(label("noPickUpLabel", "Disable Pickups:"));
    addRow(widget("noPickupCheckbox", "QCheckBox"));
    addRow(label("combatShoveLabel", "Combat Shove:"));
    addRow(widget("combatShoveCheckbox", "QCheckBox"));
    addRow(label("revivableOverrideLabel", "Revivable Override:"));
    addRow(widget("revivableOverrideCheckbox", "QCheckBox"));
    addRow(label("revivableValueLabel", "Revivable:"));
    addRow(widget("revivableValueCheckbox", "QCheckBox"));
    addRow(label("turnPriorityLabel", "Turn Priority:"));
    // The only spin box here with a negative minimum. It still starts at 0, since widgets()
    // expects the larger of the minimum and 0: qMax(-100, 0) is 0.
    Expected priority = widget("turnPrioritySpinbox", "QSpinBox");
    priority.minimum = -100;
    priority.maximum = 100;
    addRow(priority);
    addRow(label("spawnTypeLabel", "Spawn Type:"));
    addRow(widget("spawnTypeComboBox", "QComboBox"));
    addRow(iconButton("spawnTypeRevert"));

    // Bottom bar.
    addRow(widget("saveAsTemplateButton", "QPushButton", "Save as Template"));
    addRow(widget("buttonBox", "QDialogButtonBox"));
}

// Checks one widget per data row. Name, class, tool tip and style sheet are compared for each row;
// the casts below then pick the checks that fit the class. Several casts can succeed for one
// widget: a tool button passes through both the QAbstractButton and the QToolButton block.
void TestCharEditorForm::widgets()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(bool, hasIcon);
    QFETCH(bool, autoRaise);
    QFETCH(QString, styleSheet);

    QDialog dialog;
    Ui_CharEditor ui;
    ui.setupUi(&dialog);
    // Searches the whole tree below the dialog and demands exactly one hit, so a missing widget
    // and a name used twice both fail here, before constFirst() reads the list.
    const QList<QWidget *> found = dialog.findChildren<QWidget *>(name);
    QCOMPARE(found.size(), 1);
    QWidget *w = found.constFirst();
    // Compares the exact class instead of using a cast, so a plain QTextEdit in the place of
    // LongTextField would be noticed.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    QCOMPARE(w->toolTip(), toolTip);
    QCOMPARE(w->styleSheet(), styleSheet);
    if (auto *l = qobject_cast<QLabel *>(w))
        QCOMPARE(l->text(), text);
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        QCOMPARE(button->text(), text);
        QCOMPARE(!button->icon().isNull(), hasIcon);
    }
    if (auto *button = qobject_cast<QToolButton *>(w)) {
        QCOMPARE(button->autoRaise(), autoRaise);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        QCOMPARE(edit->placeholderText(), text);
        QVERIFY(edit->text().isEmpty());
    }
    if (auto *spin = qobject_cast<QSpinBox *>(w)) {
        QCOMPARE(spin->minimum(), minimum);
        QCOMPARE(spin->maximum(), maximum);
        QCOMPARE(spin->value(), qMax(minimum, 0));
    }
    if (auto *box = qobject_cast<QComboBox *>(w))
        QCOMPARE(box->count(), 0);
    if (auto *check = qobject_cast<QCheckBox *>(w))
        QVERIFY(!check->isChecked());
}

// Checks properties that the data table has no columns for: fonts, the picture on the revert
// buttons, size policies and palette colours.
void TestCharEditorForm::headingsAndRevertButtons()
{
    QDialog dialog;
    Ui_CharEditor ui;
    ui.setupUi(&dialog);

    QStringList headings;
    // Collects labels that are bold or italic and insists on both, so a heading with only one of
    // the two fails with its name in the message.
    for (QLabel *l : dialog.findChildren<QLabel *>()) {
        if (l->font().bold() || l->font().italic()) {
            QVERIFY2(l->font().bold() && l->font().italic(), qPrintable(l->objectName()));
            headings << l->objectName();
        }
    }
    // findChildren() returns widgets in tree order, which changes when the form is rearranged.
    // Sorting leaves only the set of headings to compare, and the expected list has to be kept
    // sorted as well.
    headings.sort();
    QCOMPARE(headings,
             QStringList({ "cyberwareLabel", "equipLabel", "equipSheetLabel", "label", "label_2",
                           "label_3", "label_4", "label_5", "label_6", "label_9" }));

    int reverts = 0, withToolTip = 0;
    const QIcon undo(":/images/resources/iconUndo.png");
    // Icons can't be compared directly, so both are rendered at 16 by 16 and compared as images.
    const QImage undoImage = undo.pixmap(16, 16).toImage();
    for (QToolButton *button : dialog.findChildren<QToolButton *>()) {
        if (!button->objectName().endsWith("Revert"))
            continue;
        ++reverts;
        if (button->toolTip() == QLatin1String("Revert"))
            ++withToolTip;
        QVERIFY(button->autoRaise());
        QCOMPARE(button->icon().pixmap(16, 16).toImage(), undoImage);
    }
    // The 77 are 46 statistic rows, 20 vulnerabilities, 4 buttons for perception, archetype,
    // attitude and attack style, charSheetRevert, and 6 in the identity column. Those 6 and the 4
    // skill rows without a tool tip leave 77 - 10 = 67 that have one.
    QCOMPARE(reverts, 77);
    QCOMPARE(withToolTip, 67);

    // The row labels' size policies where the form sets them, and where it leaves them.
    QCOMPARE(ui.bodyLabel->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(ui.etiquetteAcademicLabel->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(ui.espControlLabel->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(ui.attackStyleLabel->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(ui.archetypeLabel->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(ui.propertyBrowser->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // The same blue that widgets_data() expects in this label's style sheet. Here it has to be in
    // the palette too, for three colour groups times three roles.
    const QColor blue(177, 229, 255);
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        for (QPalette::ColorRole role : { QPalette::Button, QPalette::Base, QPalette::Window })
            QCOMPARE(ui.espControlLabel->palette().color(group, role), blue);
}

// Covers sizes, visibility and scrolling. Much of it depends on the dialog being shown, since
// layouts are applied and isVisible() can be true only then.
void TestCharEditorForm::fixedPieces()
{
    QDialog dialog;
    Ui_CharEditor ui;
    ui.setupUi(&dialog);
    // Read before show() and the resizing below, while the dialog still has the size the form
    // gives it.
    QCOMPARE(dialog.size(), QSize(839, 699));
    QCOMPARE(dialog.objectName(), QStringLiteral("CharEditor"));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Widgets on a page that is not in front count as invisible. Bringing the equipment page
    // forward, and confirming it through equipList, makes the next check show that propBrowser
    // itself is hidden and not merely its page.
    ui.tabWidget->setCurrentWidget(ui.equipmentTab);
    QVERIFY(ui.equipList->isVisible());
    QVERIFY(!ui.propBrowser->isVisible());
    QVERIFY(!ui.propBrowser->isEnabled());
    // This is also the geometry Qt gives a newly created child widget.
    QCOMPARE(ui.propBrowser->geometry(), QRect(0, 0, 100, 30));
    for (QWidget *child : ui.propBrowser->findChildren<QWidget *>()) {
        QVERIFY(!child->isVisible());
        QVERIFY(!child->isEnabled());
    }
    QCOMPARE(ui.equipSheetTree->columnCount(), 1);
    QCOMPARE(ui.equipSheetTree->headerItem()->text(0), QStringLiteral("Equipment Sheet"));

    QVERIFY(ui.PortraitLineEdit->isReadOnly());
    QVERIFY(!ui.PortraitView->isInteractive());
    QCOMPARE(ui.PortraitView->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(ui.PortraitView->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(ui.scrollArea->widgetResizable());
    QCOMPARE(ui.scrollArea->widget(), ui.scrollAreaWidgetContents);

    // The etiquette rows stand at rows 36 to 42 of their grid, and nothing above them.
    int row, column, rowSpan, columnSpan;
    ui.gridLayout_10->getItemPosition(ui.gridLayout_10->indexOf(ui.etiquetteCorporateLabel), &row,
                                      &column, &rowSpan, &columnSpan);
    QCOMPARE(row, 36);
    ui.gridLayout_10->getItemPosition(ui.gridLayout_10->indexOf(ui.etiquetteAcademicRevert), &row,
                                      &column, &rowSpan, &columnSpan);
    QCOMPARE(row, 42);
    QCOMPARE(column, 3);
    // The empty rows 0 to 35 take up no height, so the first etiquette label sits at the very top
    // although its row number is 36.
    QCOMPARE(ui.etiquetteCorporateLabel->y(), 0);

    // Whatever the size, the fixed pieces keep theirs; the bottom bar stays below the contents.
    for (const QSize &size : { QSize(1400, 1000), QSize(500, 400) }) {
        // The small size has to come last, because the scroll bar check after the loop relies on
        // the dialog still being at it.
        dialog.resize(size);
        ui.tabWidget->setCurrentWidget(ui.vulnerabilitiesTab);
        // Lets the event loop run so that the layouts have handled the new size before any
        // geometry is read.
        QTest::qWait(20);
        // The vulnerabilities page has no layout, as pagesAndTitles() checks, so resizing that
        // page moves nothing on it.
        QCOMPARE(ui.horizontalLayoutWidget->geometry(), QRect(20, 40, 551, 451));
        QCOMPARE(ui.PortraitView->size(), QSize(106, 139));
        QCOMPARE(ui.PortraitLineEdit->width(), 151);
        QVERIFY(ui.characterDescriptionTextEdit->height() <= 80);
        QVERIFY(ui.buttonBox->isVisible());
        // QRect::bottom() is the last row inside the rectangle, top + height - 1. In a dialog 400
        // high the lowest visible row is 399, which is why the check against the height uses a
        // strict "less than".
        QVERIFY(ui.buttonBox->geometry().top() >= ui.scrollArea->geometry().bottom());
        QVERIFY(ui.buttonBox->geometry().bottom() < dialog.height());
    }
    // Too small for the contents: the contents scroll.
    QVERIFY(ui.scrollArea->verticalScrollBar()->maximum() > 0);
}

void TestCharEditorForm::pagesAndTitles()
{
    QDialog dialog;
    Ui_CharEditor ui;
    ui.setupUi(&dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Character Editor"));
    QCOMPARE(ui.tabWidget->count(), 4);
    QCOMPARE(ui.tabWidget->currentIndex(), 0);
    // The order of this list is the order of the tabs, and titles has to be kept in step with it,
    // because the loop compares both by the same index.
    const QList<QWidget *> pages { ui.statisitcsTab, ui.equipmentTab, ui.aiTab,
                                   ui.vulnerabilitiesTab };
    const QStringList titles { "Statistics", "Equipment", "AI", "Vulnerabilities" };
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(ui.tabWidget->widget(i), pages.at(i));
        QCOMPARE(ui.tabWidget->tabText(i), titles.at(i));
    }
    QVERIFY(!ui.vulnerabilitiesTab->layout());
    // The identity column stands left of the tab widget in the one row of the contents grid.
    QCOMPARE(ui.gridLayout_30->itemAtPosition(0, 0)->widget(), ui.appearanceWidget);
    QCOMPARE(ui.gridLayout_30->itemAtPosition(0, 1)->widget(), ui.tabWidget);
    QCOMPARE(ui.horizontalLayout_3->itemAt(0)->widget(), ui.saveAsTemplateButton);
    // spacerItem() returns null for anything but a spacer, so this proves that a stretch separates
    // the template button on the left from the button box on the right.
    QVERIFY(ui.horizontalLayout_3->itemAt(1)->spacerItem());
    QCOMPARE(ui.horizontalLayout_3->itemAt(2)->widget(), ui.buttonBox);
    QCOMPARE(ui.buttonBox->standardButtons(), QDialogButtonBox::Save | QDialogButtonBox::Cancel);
}

// Compares the real focus chain with the two lists. The chain also holds widgets that neither list
// names, such as the inner parts of compound widgets, so only relative order among the listed
// names is compared.
void TestCharEditorForm::focusOrder()
{
    QDialog dialog;
    Ui_CharEditor ui;
    ui.setupUi(&dialog);
    const QStringList chained = tabOrder();
    const QStringList unchained = unchainedWidgets();
    QCOMPARE(chained.size(), 139);
    QCOMPARE(unchained.size(), 51);

    // Walk the whole chain once, keeping the widgets of both lists in the order met.
    QStringList met;
    // The focus chain is a ring, so the walk can start anywhere and ends on coming back to its
    // start. Starting at scrollArea makes the positions in met line up with chained, whose first
    // entry it is.
    QWidget *w = ui.scrollArea;
    do {
        if (chained.contains(w->objectName()) || unchained.contains(w->objectName()))
            if (!met.contains(w->objectName()))
                met << w->objectName();
        w = w->nextInFocusChain();
    } while (w != ui.scrollArea);
    // 139 + 51 = 190. As met holds no name twice, this total means that every listed name was
    // reached, and the indexOf() further down can't come back empty-handed.
    QCOMPARE(met.size(), 190);
    // Reduces met to the given names but keeps the order of the walk. Comparing the result with
    // the list it was given therefore tests order alone.
    const auto only = [&met](const QStringList &names) {
        QStringList kept;
        for (const QString &name : met)
            if (names.contains(name))
                kept << name;
        return kept;
    };

    // The button box and the property sheet's frame take no focus themselves, so the toolkit
    // leaves out their links: the hidden property panel keeps its place of creation.
    QCOMPARE(ui.buttonBox->focusPolicy(), Qt::NoFocus);
    QCOMPARE(ui.propertyBrowser->focusPolicy(), Qt::NoFocus);
    const QStringList panel { "propertyFilter", "propertyAdd", "propertyRemove",
                              "propertyBrowser" };
    // The chain without the button box and the four panel widgets, 134 names. The panel is
    // compared separately because its actual order ends with propertyRemove, propertyBrowser,
    // while tabOrder() has those two the other way round.
    QStringList linked = chained;
    for (const QString &name : panel + QStringList("buttonBox"))
        linked.removeOne(name);
    QCOMPARE(only(linked), linked);
    QCOMPARE(only(panel), panel);
    QCOMPARE(only(unchained), unchained);
    // The identity column, then the tab widget; the tab widget takes the widgets of its pages
    // that are not in the chain along with it; then the pages' chain, unbroken.
    QCOMPARE(met.mid(0, 19), chained.mid(0, 19));
    // Looked up instead of fixed at 19, because unchained widgets come between the tab widget and
    // the first widget of its pages. From there 115 entries have to follow without a gap: 3 of the
    // sheet row, 80 of the statistic rows and 32 up to saveAsTemplateButton, leaving out the 5
    // names removed from linked.
    const int sheetRow = int(met.indexOf("charSheetComboBox"));
    QCOMPARE(met.mid(sheetRow, 115), chained.mid(19, 115));
}

// Lists the exact calls for each way out of the dialog. A result of -1 marks an action that is not
// meant to close it.
void TestCharEditorForm::frameWiring_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("calls");
    // "accepted" comes last because the form's own connection to accept() runs first, and accept()
    // emits finished() before the button box's signal gets to the slot connected by name.
    QTest::newRow("Save") << "save" << 1 << QStringList({ "accept", "finished 1", "accepted" });
    QTest::newRow("Cancel") << "cancel" << 0 << QStringList({ "reject", "finished 0", "rejected" });
    // Escape makes QDialog call reject() without involving the button box, so "rejected" is
    // missing here, unlike in the Cancel row.
    QTest::newRow("Escape") << "escape" << 0 << QStringList({ "reject", "finished 0" });
    QTest::newRow("Save as Template") << "template" << -1 << QStringList({ "template" });
}

void TestCharEditorForm::frameWiring()
{
    QFETCH(QString, action);
    QFETCH(int, result);
    QFETCH(QStringList, calls);

    // Has to be set before setupUi(), which is where the slots are connected by name. A slot that
    // finds no matching object or signal only causes a warning there; this turns the warning into
    // a failure.
    QTest::failOnWarning(QRegularExpression("No matching signal"));
    RecordingDialog dialog;
    dialog.ui.setupUi(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (action == "save")
        QTest::mouseClick(dialog.ui.buttonBox->button(QDialogButtonBox::Save), Qt::LeftButton);
    else if (action == "cancel")
        QTest::mouseClick(dialog.ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    else if (action == "escape")
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        QTest::mouseClick(dialog.ui.saveAsTemplateButton, Qt::LeftButton);
    QCOMPARE(dialog.calls, calls);
    // For Cancel and Escape the expected result 0 is also what a dialog reports before it is
    // closed, so the visibility check and the recorded calls are what show that it really closed.
    if (result >= 0) {
        QCOMPARE(dialog.result(), result);
        QVERIFY(!dialog.isVisible());
    }
}

// Pairs each button with the result it has to produce. The cast to int matches the column's type,
// which is also the type that QDialog::result() returns.
void TestCharEditorForm::controlsDialog_data()
{
    QTest::addColumn<QDialogButtonBox::StandardButton>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << QDialogButtonBox::Ok << int(QDialog::Accepted);
    QTest::newRow("Cancel") << QDialogButtonBox::Cancel << int(QDialog::Rejected);
}

// ControlsDialog builds its own contents, so its widgets are looked up by name instead of through
// a Ui class. The pointers are checked before use, since findChild() returns null when nothing
// matches.
void TestCharEditorForm::controlsDialog()
{
    QFETCH(QDialogButtonBox::StandardButton, button);
    QFETCH(int, result);

    ControlsDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("ControlsDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Controls"));
    QCOMPARE(dialog.size(), QSize(400, 300));
    auto *label = dialog.findChild<QLabel *>("label");
    auto *box = dialog.findChild<QDialogButtonBox *>("buttonBox");
    QVERIFY(label && box);
    QCOMPARE(label->text(), QStringLiteral("Controls"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Enlarging the dialog from 400 by 300 and finding both geometries unchanged shows that the
    // label and the button box stand at fixed positions and are not moved by a layout.
    dialog.resize(700, 500);
    QTest::qWait(20);
    QCOMPARE(label->geometry(), QRect(20, 10, 46, 13));
    QCOMPARE(box->geometry(), QRect(30, 240, 341, 32));
    QTest::mouseClick(box->button(button), Qt::LeftButton);
    QCOMPARE(dialog.result(), result);
    QVERIFY(!dialog.isVisible());
}

// Supplies main() with the application object that widgets need. The moc output is included after
// it because both Q_OBJECT classes are defined in this source file, and RecordingDialog, being in
// an unnamed namespace, can't be reached from any other one.
QTEST_MAIN(TestCharEditorForm)
#include "tst_chareditorform.moc"
