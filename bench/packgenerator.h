#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace google::protobuf {
class Descriptor;
}

// A synthetic text-form content pack for the benchmarks: content files of mixed types (props
// with meshes in sub-folders, items, abilities, modes, characters, equipment sheets, AI
// archetypes, topics, conversations, maps, scenes, stories) and a few prop and portrait images.
// Every reference between its files resolves inside the pack, so it builds and validates
// without errors.
struct PackGeneratorOptions
{
    QString packId = QStringLiteral("benchpack");
    QString packName = QStringLiteral("Bench Pack");
    QStringList dependencies; // ids of packs it depends on (listed in its project file only)
    int contentFiles = 5000; // content files besides the project file
    int images = 20; // PNG images below "art"
    // Every content file a prop, each naming an image of its own (written below "art/props"
    // besides the images above), as a pack of hand-made props is.
    bool propsWithOwnArt = false;
    unsigned seed = 1; // the same seed writes the same pack
};

struct GeneratedFile
{
    QString path; // absolute
    const google::protobuf::Descriptor *type = nullptr;
};

struct GeneratedPack
{
    QString root;
    QList<GeneratedFile> contentFiles; // the project file first
    QStringList images;
    qint64 textBytes = 0;
};

// Writes the pack below root (created when missing; existing files of the same names are
// replaced). False, with a warning, when a file cannot be written.
bool GenerateContentPack(const QString &root, const PackGeneratorOptions &options,
                         GeneratedPack *pack);
