// Re-highlighting the text of a spell-checked edit against the floor of its work: a bare loop
// of Hunspell::spell over the same words. Usage: bench_spelling [kilobytes, default 50] [runs]
//
// The ratio (re-highlighting time / spell loop time, best run of each) is what this reports;
// absolute times on shared machines are noisy.

#include "benchsupport.h"
#include "qspelltextedit.h"
#include "qspelltextsyntaxhighlighter.h"
#include "spellchecker.h"

#include <algorithm>
#include <hunspell/hunspell.hxx>
#include <limits>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextStream>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) { }

// Dictionary words with a misspelling now and then, numbers and punctuation, in paragraphs.
QString makeText(const QString &dictionary, int bytes)
{
    QFile file(dictionary);
    QStringList words;
    if (file.open(QIODevice::ReadOnly)) {
        file.readLine(); // the word count
        while (!file.atEnd()) {
            const QString word =
                QString::fromUtf8(file.readLine()).section(QLatin1Char('/'), 0, 0).trimmed();
            if (!word.isEmpty())
                words << word;
        }
    }
    if (words.isEmpty())
        return QString();
    QRandomGenerator random(17);
    QString text;
    int inParagraph = 0;
    while (text.toUtf8().size() < bytes) {
        QString word = words.at(random.bounded(int(words.size())));
        const int roll = random.bounded(100);
        if (roll < 5 && word.size() > 3)
            std::swap(word[1], word[2]); // a typo
        else if (roll < 8)
            word = QString::number(random.bounded(3000));
        text += word;
        if (roll % 10 == 9)
            text += QLatin1Char(',');
        if (++inParagraph == 80) {
            text += QLatin1String(".\n");
            inParagraph = 0;
        } else {
            text += QLatin1Char(' ');
        }
    }
    return text;
}

// The words the highlighter gives the checker, in the dictionary's encoding.
std::vector<std::string> wordsOf(const QTextDocument &document)
{
    std::vector<std::string> words;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype end = finder.toNextBoundary();
            if (end <= start)
                end = text.size();
            const QString segment = text.mid(start, end - start);
            if (std::any_of(segment.begin(), segment.end(), [](QChar c) { return c.isLetter(); }))
                words.push_back(segment.toStdString());
            start = end;
        }
    }
    return words;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before the application: it would make its runtime folder in the temporary folder.
    QTemporaryDir home;
    useBenchHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int kilobytes = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 50;
    const int runs = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 9;

    const QString base = QStringLiteral("/usr/share/hunspell/en_US");
    const QString text = makeText(base + QStringLiteral(".dic"), kilobytes * 1024);
    if (text.isEmpty()) {
        std::fprintf(stderr, "no dictionary at %s\n", qPrintable(base));
        return 1;
    }

    qInstallMessageHandler(dropMessages);
    SpellChecker checker(base, QString());
    Hunspell hunspell(QFile::encodeName(base + QStringLiteral(".aff")).constData(),
                      QFile::encodeName(base + QStringLiteral(".dic")).constData());

    // The highlighter's own work on a document, and the same in a shown edit, where Qt lays
    // out again every paragraph whose marks were set.
    QTextDocument document;
    document.setPlainText(text);
    QSpellTextSyntaxHighlighter highlighter(&document);
    highlighter.setChecker(&checker);
    QSpellTextEdit edit;
    edit.setChecker(&checker);
    edit.resize(800, 600);
    edit.show();
    edit.setPlainText(text);
    QApplication::processEvents();
    auto *editHighlighter = edit.document()->findChild<QSpellTextSyntaxHighlighter *>();
    const std::vector<std::string> words = wordsOf(document);

    int misspelt = 0;
    double spellMs = std::numeric_limits<double>::max();
    double highlightMs = std::numeric_limits<double>::max();
    double editMs = std::numeric_limits<double>::max();
    // Interleaved, best of each, so that a burst of load elsewhere spoils one run of each side.
    for (int i = 0; i < runs; ++i) {
        spellMs = std::min(spellMs, elapsedMs([&] {
                               misspelt = 0;
                               for (const std::string &word : words)
                                   misspelt += hunspell.spell(word) ? 0 : 1;
                           }));
        highlightMs = std::min(highlightMs, elapsedMs([&] { highlighter.rehighlight(); }));
        editMs = std::min(editMs, elapsedMs([&] {
                              editHighlighter->rehighlight();
                              QApplication::processEvents();
                          }));
    }
    qInstallMessageHandler(nullptr);

    QTextStream out(stdout);
    out << "text: " << text.toUtf8().size() << " bytes, " << document.blockCount()
        << " paragraphs, " << words.size() << " words (" << misspelt << " misspelt), best of "
        << runs << " runs\n";
    out << "bare spell loop:              " << QString::number(spellMs, 'f', 1) << " ms\n";
    out << "re-highlighting the document: " << QString::number(highlightMs, 'f', 1) << " ms\n";
    out << "the same in a shown edit:     " << QString::number(editMs, 'f', 1)
        << " ms (with Qt's relayout)\n";
    out << "ratio re-highlighting / spell loop: "
        << QString::number(atMost(highlightMs / spellMs, 1.5), 'f', 2) << " (target <= 1.5)\n";
    out.flush();
    return goalsExitCode();
}
