#pragma once

#include <memory>
#include <string>

#include <QString>
#include <QStringConverter>
#include <QStringList>

class Hunspell;

// One hunspell dictionary plus the user's own word list, for the spell-checked text fields.
class SpellChecker
{
public:
    // dictionaryBase is the path of the ".aff"/".dic" pair without the suffix; an empty
    // userDictionary means words added by the user are kept for this run only.
    SpellChecker(const QString &dictionaryBase, const QString &userDictionary);
    ~SpellChecker();
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    // Looks for the en_US dictionary: "SpellChecker/dictionary" and then "dictionary" in the
    // application folder, then the first "hunspell" folder of dataFolders that holds both files.
    // Whichever is found, the user dictionary is "userdict.txt" in userDataFolder (none when
    // that is empty). Null, with a warning, when none is found. The caller owns the result.
    static SpellChecker *openDictionary(const QString &applicationFolder,
                                        const QStringList &dataFolders,
                                        const QString &userDataFolder);

    bool spell(const QString &word) const;
    QStringList suggest(const QString &word) const;
    // Accepted for this run only.
    void addWord(const QString &word);
    // Accepted from now on and appended to the user dictionary.
    void addToUserWordlist(const QString &word);

    QString encodingName() const { return m_encodingName; }
    QString userDictionary() const { return m_userDictionary; }

private:
    std::string encode(const QString &word) const;
    QString decode(const std::string &word) const;
    void readEncoding(const QString &affixPath);
    void readUserDictionary();

    std::unique_ptr<Hunspell> m_hunspell;
    QString m_userDictionary;
    QString m_encodingName;
    QStringConverter::Encoding m_encoding = QStringConverter::Latin1;
};
