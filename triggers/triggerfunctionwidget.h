#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPair>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class SceneDocument;
class TriggerListItemWidget;

namespace ruravor {
class Conversation;
class ItemDef;
class TsFunction;
class TsParam;
class TsVariant;
} // namespace ruravor

// The font of a row's sentence labels and the sizes its texts take, each text measured once.
class SentenceMetrics
{
public:
    // font: the labels' font as the row's style sheet gives it.
    explicit SentenceMetrics(const QFont &font);

    // One measure per font, or per style sheet (the font a plain-text label takes under it),
    // shared by whoever holds it: the tree's painted rows and the row editors measure each
    // text once between them.
    static std::shared_ptr<SentenceMetrics> forFont(const QFont &font);
    static std::shared_ptr<SentenceMetrics> forStyleSheet(const QString &styleSheet);

    const QFont &font(bool underline) const { return underline ? underlined : plain; }
    // The size of a plain-text label showing text; atLeastAdvance: the label is kept at least
    // as wide as the text's advance, as the sentence's word labels are.
    QSize labelSize(const QString &text, bool atLeastAdvance);
    int advance(const QString &text);

private:
    struct Measured
    {
        QSize bounds;
        int advance = 0;
    };
    const Measured &measure(const QString &text);

    QFont plain;
    QFont underlined;
    QFontMetrics metrics;
    QHash<QString, Measured> measured;
};

// One label of a sentence that is painted rather than shown by widgets.
struct SentenceLabel
{
    QString text;
    // Where the label widget would be, in the root sentence.
    QRect rect;
    // What of it shows: its own rectangle within those of the sentences around it.
    QRect clip;
    bool underline = false;
};

struct PaintedSentence
{
    QSize size;
    QList<SentenceLabel> labels;
};

// One script call shown as a sentence: the words of its function's grammar text as labels, its
// arguments as clickable places showing their values, nested calls as sentences of their own.
// As the live editor of a row it offers the function choice menu and the argument menus, and
// writes every choice back into the row's call.
class TriggerFunctionWidget : public QWidget
{
    Q_OBJECT

public:
    // scene: the scene whose library and names the sentence shows and offers. Not owned.
    explicit TriggerFunctionWidget(SceneDocument *scene, QWidget *parent = nullptr);
    ~TriggerFunctionWidget() override;

    // Argument category by type name or getter-function name; built on the first call.
    static QMap<QString, int> typeCategories();
    // Section titles of the argument menus; filled by the first typeCategories call.
    static QStringList sectionTitles;
    // What users take for a name the table lacks.
    static constexpr int NoCategory = 37;

    // Lookup tables of the loaded packs, shared by every widget and refreshed by the
    // constructor when the packs have changed since they were built.
    static QMap<QString, const ruravor::Conversation *> conversationsByName;
    static QMultiMap<QString, ruravor::ItemDef *> itemsByCategory;
    static QStringList itemCategories;
    static std::set<QString> sceneNames;
    // Folder -> its alphabetical buckets ("A|F", "Z", ...).
    static QMap<QString, QStringList> alphabetSplits;

    // Binds the widget to a call and lays its sentence out. A null function binds a copy of
    // the first entry of functionList.
    void setTriggerFunction(TriggerFunctionWidget *parentFunctionWidget,
                            TriggerListItemWidget *rowWidget,
                            const QList<ruravor::TsFunction *> &functionList,
                            ruravor::TsFunction *parentFunction, ruravor::TsFunction *function,
                            int category, int parentParamIdx, bool interactive);
    void formatFunctionWidget();
    void clearFunctionWidget();
    // The text naming what a value-getter call refers to, or why it finds nothing.
    QString formatValueGetter(const ruravor::TsFunction *getter) const;
    static QString valueGetterText(const SceneDocument *scene, const ruravor::TsFunction *getter);
    // The sentence of a call as a widget that is only painted lays it out, without making the
    // widgets: the same labels at the same places and the same size. Like that layout, it
    // leaves unset arguments unset and writes nested calls back as bound.
    static PaintedSentence paintedSentence(SceneDocument *scene, ruravor::TsFunction *function,
                                           SentenceMetrics &metrics);
    QWidget *createArgumentWidget(ruravor::TsParam *param, int functionParamIdx, int paramListIdx,
                                  bool keepChoices);
    void addCategoryCandidates(const ruravor::TsParam *param, int category,
                               QList<ruravor::TsParam *> &candidates, QList<int> &sections);
    static ruravor::TsParam *createCallCandidate(const QString &name, const QString &subFolder,
                                                 const QString &typeName,
                                                 const QString &functionName, const QString &a);
    static ruravor::TsParam *createCallCandidate(const QString &name, const QString &subFolder,
                                                 const QString &typeName,
                                                 const QString &functionName, const QString &a,
                                                 int b);
    static ruravor::TsParam *createCallCandidate(const QString &name, const QString &subFolder,
                                                 const QString &typeName,
                                                 const QString &functionName, const QString &a,
                                                 const QString &b);
    // Writes a choice into the call and hands the row's whole call to the row.
    void applySelection(int selectionIdx, int paramListIdx, int functionParamIdx);
    void setManualIntValue(int value, int paramListIdx, int selectionIdx);
    void setManualFloatValue(double value, int paramListIdx, int selectionIdx);
    void setManualStringValue(const QString &value, int paramListIdx, int selectionIdx);

    static void computeAlphabetSplit(const QString &folder, const QStringList &names);
    static QString alphabetSubFolder(const std::string &path);
    static QString alphabetBucket(const QString &folder, const QString &letter);
    // Whether the shown call names a function the trigger library lacks.
    bool showsUnknownFunction() const { return unknownFunction; }

    TriggerListItemWidget *rowWidget = nullptr;
    SceneDocument *sceneDocument = nullptr;
    bool destroying = false;
    ruravor::TsFunction *function = nullptr;
    ruravor::TsFunction *parentFunction = nullptr;
    TriggerFunctionWidget *parentFunctionWidget = nullptr;
    int parentParamIdx = -1;
    QAction *cutAction = nullptr;
    QAction *copyAction = nullptr;
    QAction *pasteAction = nullptr;
    int category = 0;
    QList<ruravor::TsFunction *> functionList;
    QList<QList<ruravor::TsParam *>> paramLists;
    QList<QWidget *> subWidgets;
    QList<ruravor::TsFunction *> eventFunctions;
    bool interactive = false;

public slots:
    void parseArgumentValue();
    void displayClickToEditString();
    void displayClickToEditImage();
    // The value of an int or float argument typed into a box of its own.
    void displayEnterValue();
    void displayPopupMenu(QPoint pos);
    void displayRootPopupMenu(QPoint pos);
    void on_hovered(QAction *action);
    void cutTriggerFunction();
    void copyTriggerFunction();
    void pasteTriggerFunction();

protected:
    // A left click on an argument opens its choice menu, as a right click does. A left click
    // elsewhere on a row's call opens the function menu; pressed and moved, it drags the row.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private slots:
    void on_manualInt_valueChanged(int newValue);
    void on_manualFloat_valueChanged(double newValue);

private:
    // What an argument's menu entries are made from: its kept candidate list and the value its
    // manual entry starts with. The entries are made when the menu is first asked for.
    struct ArgumentMenu
    {
        int listIndex = -1;
        int category = NoCategory;
        int paramListIdx = 0;
        int functionParamIdx = 0;
        QList<int> sections;
        int currentInt = 0;
        float currentFloat = 0;
        QString currentString;
        // The argument as it was shown, when its candidates are still to be made.
        std::shared_ptr<const ruravor::TsParam> deferredParam;
    };

    // The candidates an interactive argument offers, with their sections; sets the values the
    // manual entries start with.
    void collectCandidates(const ruravor::TsParam &param, int argumentCategory,
                           QList<ruravor::TsParam *> &candidates, QList<int> &sections,
                           ArgumentMenu &menu);

    void buildFunctionChoices();
    // The function choices and the argument entries, made on the first right-click of the
    // widget or argument that shows them; a large library makes opening a row slow otherwise.
    void makeFunctionEntries();
    void makeArgumentEntries(QWidget *argument);
    void layOutUnknownFunction();
    // After a model call that changed the row's trigger: recount, mark modified, refresh.
    void reportTriggerEdit();
    // The candidate at the indexes, or null (with a debug line) when they fall outside.
    ruravor::TsParam *candidateAt(int paramListIdx, int selectionIdx) const;
    // A plain-text label of the sentence, sized as the painted sentence sizes it; atLeastAdvance:
    // kept at least as wide as the text's advance, as word labels are.
    QWidget *makeLabel(const QString &text, bool underline, bool atLeastAdvance = true);
    // The sizes of the labels' texts: the row's, or those of the font label takes here.
    SentenceMetrics &labelMetrics(QWidget *label);
    // Whether the value is a call that leaves an argument of one of the types unset: taken as
    // a default, filling that argument would start over.
    bool needsFillOf(const ruravor::TsVariant &value, const QStringList &types) const;

    // The argument widgets whose entries are still to be made.
    QHash<QWidget *, ArgumentMenu> pendingArgumentMenus;
    // The scene events offered among the function choices: their texts and their indexes in
    // functionList. The function entries are still to be made while pendingFunctionEntries.
    QList<QPair<int, QString>> offeredEvents;
    bool pendingFunctionEntries = false;
    // A nested widget's function, made for it; a root never owns its row's.
    std::unique_ptr<ruravor::TsFunction> ownedFunction;
    bool unknownFunction = false;
    // Where a left press on the call (not on an argument) went down, until it is a click or
    // a drag.
    std::optional<QPoint> pressedAt;
    // The types whose defaults the calls around this one are being filled with: a default
    // never nests a function that needs one of them, so filling ends.
    QStringList fillingTypes;
    // The measure of a sentence outside a row, once its labels' font is known.
    std::shared_ptr<SentenceMetrics> ownMetrics;
};
