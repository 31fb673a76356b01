#pragma once

#include <QString>

// Options of a content-pack build, also read by the unpacking.
struct ContentPackBuildOptions
{
    QString hiResDir; // folder of the 4x source art
    QString resizeCommand; // external resize command line with %{INFILE}, %{OUTFILE}, %{SCALE}
    bool validate = true; // validate every converted file before writing it
    bool showDialogs = false; // window mode: progress dialog and failure box
    bool fast = true; // leave outputs that are up to date untouched
    bool deleteStale = false; // remove outputs the build did not produce
    bool noHiRes = false; // leave "@2x.png" images out
    bool noPropArt = false; // leave all prop art out
    // 0: failure lines, 2: a line per file built, 3: also a line per file found up to date;
    // below 0: only the few fixed lines
    int verbosity = 2;
    int jobs = 0; // files done at once; 0: one per core
    // A build that wrote nothing leaves a record of what it read and said, and a build that
    // finds its record still true says it again without reading the packs (the command line).
    bool keepRecord = false;
};
