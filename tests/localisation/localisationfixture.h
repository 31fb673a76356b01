#pragma once

#include <QString>

// Content written by the localisation tests.

// Writes the file, making its folders; with binary the message given in text format is stored
// in its binary form under the name with ".bytes" in place of ".txt". relative ends in ".txt".
bool writeContentFile(const QString &root, const QString &relative, const char *textFormat,
                      const char *typeName, bool binary);

// Two sibling folder packs below packsFolder: "Foo" (id "foo") with a file of every kind that
// holds texts, a trigger library, epilogue files, a character variant, a topic and an image,
// and "Foo-Core" (id "foo-core"), its dependency, whose texts must stay out of Foo's template.
void writeLocalisationPacks(const QString &packsFolder, bool binary);
