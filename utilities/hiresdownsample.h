#pragma once

#include <QString>

// How long one run of the external resize command may take before it is killed.
constexpr int kResizeCommandTimeoutMs = 120 * 1000;

// Turns a 4x source image into "<base>@2x.png" (half size) and "<base>.png" (quarter size) in
// the output folder (the working folder when empty), where base is the source's file name up
// to its first "." (lower-cased on request). Scales with Qt when resizeCommand is empty;
// otherwise runs the command once per image. The command line is split into program and
// arguments once, and "%{INFILE}", "%{OUTFILE}" and "%{SCALE}" ("25%" or "50%") are replaced
// inside the arguments, so a file name is always exactly one argument; no shell is involved.
// A command must end normally with exit code 0 within timeoutMs; one that does not is ended
// with every process it started. Refuses to write into the source image's own folder. True
// only when both images were written; every image is written through a temporary file.
bool DownsampleHiResImage(const QString &sourcePath, const QString &outputFolder, bool lowerCase,
                          const QString &resizeCommand, int timeoutMs = kResizeCommandTimeoutMs);
