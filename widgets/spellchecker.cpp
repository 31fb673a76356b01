#include "spellchecker.h"

#include <hunspell/hunspell.hxx>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>

namespace {

const QString DefaultEncoding = QStringLiteral("ISO8859-1");

QStringConverter::Encoding encodingFor(const QString &name)
{
    // Qt knows Latin-1 by other spellings than hunspell's.
    QString key = name.toUpper();
    key.remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    if (key == QLatin1String("ISO88591") || key == QLatin1String("LATIN1"))
        return QStringConverter::Latin1;
    if (const auto encoding = QStringConverter::encodingForName(name.toLatin1().constData()))
        return *encoding;
    // Latin-1 maps every byte to one character and back, so words still reach hunspell as the
    // dictionary's own bytes.
    qWarning() << "Spelling dictionary encoding" << name << "is not supported; using"
               << DefaultEncoding;
    return QStringConverter::Latin1;
}

} // namespace

SpellChecker::SpellChecker(const QString &dictionaryBase, const QString &userDictionary)
    : m_userDictionary(userDictionary)
{
    const QString dictionaryPath = dictionaryBase + QLatin1String(".dic");
    const QString affixPath = dictionaryBase + QLatin1String(".aff");
    m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(affixPath).constData(),
                                            QFile::encodeName(dictionaryPath).constData());
    readEncoding(affixPath);
    m_encoding = encodingFor(m_encodingName);

    if (m_userDictionary.isEmpty()) {
        qDebug() << "User dictionary not set.";
        return;
    }
    readUserDictionary();
}

SpellChecker::~SpellChecker() = default;

SpellChecker *SpellChecker::openDictionary(const QString &applicationFolder,
                                           const QStringList &dataFolders,
                                           const QString &userDataFolder)
{
    const QString language = QStringLiteral("en_US");
    // Wherever the dictionary lies, the words the user adds are the user's: they go to the
    // user's data folder, never beside the program nor into the working folder.
    const QString userDictionary = userDataFolder.isEmpty()
        ? QString()
        : QDir(userDataFolder).filePath(QStringLiteral("userdict.txt"));
    if (!applicationFolder.isEmpty()) {
        for (const char *folder : { "/SpellChecker/dictionary", "/dictionary" }) {
            const QString path = applicationFolder + QLatin1String(folder);
            if (QFileInfo(path).isDir())
                return new SpellChecker(path + QLatin1Char('/') + language, userDictionary);
        }
    }
    // The system's dictionaries: the first folder that holds both files.
    for (const QString &folder : dataFolders) {
        const QString base = folder + QLatin1String("/hunspell/") + language;
        if (!folder.isEmpty() && QFileInfo(base + QLatin1String(".aff")).isFile()
            && QFileInfo(base + QLatin1String(".dic")).isFile())
            return new SpellChecker(base, userDictionary);
    }
    qWarning().noquote() << "Cannot find spelling dictionary:" << language;
    return nullptr;
}

void SpellChecker::readEncoding(const QString &affixPath)
{
    m_encodingName = DefaultEncoding;
    QFile affix(affixPath);
    if (!affix.open(QIODevice::ReadOnly))
        return;
    static const QRegularExpression setLine(QStringLiteral("^\\s*SET\\s+([A-Z0-9\\-]+)\\s*"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The whole file: comments and empty lines may come before SET. The line is plain ASCII,
    // whatever the file's encoding.
    bool first = true;
    while (!affix.atEnd()) {
        QByteArray line = affix.readLine();
        if (first && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        first = false;
        const QRegularExpressionMatch match = setLine.match(QString::fromLatin1(line));
        if (match.hasMatch()) {
            m_encodingName = match.captured(1);
            qDebug().noquote() << "Encoding set to" << m_encodingName;
            break;
        }
    }
}

void SpellChecker::readUserDictionary()
{
    QFile file(m_userDictionary);
    // None yet is normal: the first added word makes it.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "User dictionary in" << m_userDictionary << "could not be opened";
        return;
    }
    // Every non-empty line is a word, also after an empty one.
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        if (!line.isEmpty())
            addWord(line);
    }
}

std::string SpellChecker::encode(const QString &word) const
{
    QStringEncoder encoder(m_encoding);
    const QByteArray bytes = encoder.encode(word);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QString SpellChecker::decode(const std::string &word) const
{
    QStringDecoder decoder(m_encoding);
    return decoder.decode(QByteArrayView(word.data(), qsizetype(word.size())));
}

bool SpellChecker::spell(const QString &word) const
{
    return m_hunspell->spell(encode(word));
}

QStringList SpellChecker::suggest(const QString &word) const
{
    QStringList result;
    for (const std::string &suggestion : m_hunspell->suggest(encode(word)))
        result << decode(suggestion);
    return result;
}

void SpellChecker::addWord(const QString &word)
{
    m_hunspell->add(encode(word));
}

void SpellChecker::addToUserWordlist(const QString &word)
{
    addWord(word);
    if (m_userDictionary.isEmpty()) {
        qDebug() << "User dictionary not set.";
        return;
    }
    QFile file(m_userDictionary);
    bool written = file.open(QIODevice::ReadWrite | QIODevice::Append);
    if (written) {
        // A last line without its line break would otherwise swallow the new word.
        QByteArray text = word.toUtf8() + '\n';
        char last = '\n';
        if (file.size() > 0 && file.seek(file.size() - 1) && file.getChar(&last) && last != '\n')
            text.prepend('\n');
        written = file.write(text) == text.size() && file.flush();
        file.close();
    }
    if (!written) {
        qWarning() << "User dictionary in" << m_userDictionary
                   << "could not be opened for appending a new word";
    }
}
