#pragma once

#include <functional>

#include <QString>

class Document;
class MessageDocument;
struct RecoveryCopy;

// How an editor of a recovery copy opens again, the same for every kind: the document comes
// back over its original file as it is now (made new at that path where the file is gone or no
// longer reads, so what the copy holds is all there is), the copy's content becomes the first
// step over it, the old copy goes (the document has written one of its own), and only then is
// the view shown, which may wait for the user in a modal dialog.
struct RecoveredEditor
{
    // Reads the original file into the document; false when it cannot.
    std::function<bool(const QString &file, QString *why)> load;
    // Makes the document new at the original's path (empty for one never saved).
    std::function<void(const QString &file)> makeNew;
    // Optional: makes the view over the document before the content comes back, for a view
    // that takes what it first shows as the document's opening state.
    std::function<void()> prepare;
    // Shows the view.
    std::function<void()> show;
};

// False with why when the copy does not fit the document; the copy is then kept and nothing
// is shown.
bool ReopenRecovered(Document &document, const RecoveryCopy &copy, const RecoveredEditor &editor,
                     QString *why);
// A document of one message: its own load, and an empty message where the file is gone.
bool ReopenRecovered(MessageDocument &document, const RecoveryCopy &copy,
                     const std::function<void()> &show, QString *why,
                     const std::function<void()> &prepare = {});
