#pragma once

#include "saveplan.h"

#include <QString>

class Document;
class DocumentFileWriter;

namespace google::protobuf {
class Descriptor;
class Message;
} // namespace google::protobuf

// The target and conflict rule of the character files (an instance, a character or equipment
// sheet): the file the document names, which its editor chose, replacing what else builds to
// the same output or owns its identifier. A file saved back where it was read is not asked
// about itself; one never saved yet is (the name was chosen anew). Saved back, or as a copy of
// another pack's file, it overrides the other packs' files by design: only the conflicts of the
// pack written into are asked about. typeSuffix names the kind's files (".ch_sht").
void PlanCharacterFileSave(SavePlan *plan, const Document &document,
                           const google::protobuf::Descriptor *type, const char *typeSuffix,
                           const QString &what, const QString &replaceTitle);
// The same for a sheet, saved under a name typed anew.
void PlanSheetSave(SavePlan *plan, const Document &sheet, const char *typeSuffix);
// Writes content in the form the file's ending names, whichever pack it came from.
void WriteInFormOfFile(DocumentFileWriter &writer, const QString &path,
                       const google::protobuf::Message &content);
