#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

// The editor of one script call. For now only its argument-category table.
class TriggerFunctionWidget : public QWidget
{
public:
    // Argument category by type name or getter-function name; built on the first call.
    static QMap<QString, int> typeCategories();
    // Section titles of the argument menus; filled by the first typeCategories call.
    static QStringList sectionTitles;
    // What users take for a name the table lacks.
    static constexpr int NoCategory = 37;
};
