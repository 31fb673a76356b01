#pragma once

#include <QtGlobal>

class QFileDevice;

// Writes all the bytes to a file opened unbuffered, as save files must be: a buffered save
// file that meets a full disk can commit a cut-off file, its flush failing unnoticed. On
// failure LastSaveError says why.
bool WriteAllBytes(QFileDevice *file, const char *data, qint64 size);
