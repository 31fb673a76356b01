/*
 * Builds the rows of a table that lets one set of checks run on many document classes without
 * knowing them. Each builder returns a DocumentKindCase: a path and fixture text, plus lambdas
 * that open, edit, show and create a document. messageCase fills a row for classes whose content()
 * returns a message, renamed adds a rename target to a finished row, and the conversation, prop
 * definition and raw data rows are filled by hand. The lambdas take a Document pointer and
 * static_cast it down, so a row's lambdas must be given only documents that the same row's open or
 * makeNew produced.
 */
#pragma once

// One row per kind of document below the window (the scene's is its own area's), for the checks
// every kind passes without a window (documentkindchecks.h) and those through the document
// controller (documentcontrollerchecks.h): a file of the kind, how it opens, one edit, and
// what its content shows.
#include "characterinstancedocument.h"
#include "charactersheetdocument.h"
#include "conversationdocument.h"
#include "conversationlinkitem.h"
#include "conversationnodeitem.h"
#include "documentkindchecks.h"
#include "equipmentsheetdocument.h"
#include "propdefdocument.h"
#include "questitemdocument.h"
#include "rawdatadocument.h"
#include "ruravor.pb.h"
#include "scratchpaddocument.h"
#include "testfiles.h"
#include "topicdocument.h"

#include <functional>
#include <google/protobuf/text_format.h>
#include <memory>
#include <type_traits>

// Parses the text as a Message and writes it back through textOf, so the fixture has textOf's
// layout, not that of the raw string. A misspelt field or an unknown enum name ends the test
// program here instead of turning up later as a puzzling load failure.
template<typename Message> inline QByteArray textFixture(const char *text)
{
    Message message;
    if (!google::protobuf::TextFormat::ParseFromString(text, &message))
        qFatal("fixture does not parse");
    return textOf(message);
}

// --- Conversation: a node's text is edited.

inline DocumentKindCase conversationCase()
{
    DocumentKindCase kind;
    kind.file = QStringLiteral("data/convos/gate.convo.txt");
    // Its steps hold the tree's items, which a reload makes anew.
    kind.historyUnderReload = false;
    // One node at index 0, which the single root entry points to; the branch's -1 matches no node
    // here. The edit below starts from the root's first link, so the roots entry has to stay.
    kind.content = textFixture<ruravor::Conversation>(R"pb(
        idRef { id: "gate" } ui_name: "Gate"
        nodes { idRef { id: "node_A" } index: 0 text: "Halt"
          branches { responseText: "Pass" nextNodeIndex: -1 } }
        roots { nextNodeIndex: 0 })pb");
    // A failed load resets the pointer, so null tells the caller that nothing was opened.
    // Otherwise the caller becomes the owner, through the base class.
    kind.open = [](const QString &path, QString *why) {
        auto document = std::make_unique<ConversationDocument>();
        if (!document->load(path, why))
            document.reset();
        return std::unique_ptr<Document>(std::move(document));
    };
    kind.edit = [](Document *document) {
        auto *conversation = static_cast<ConversationDocument *>(document);
        // first() must not be called on an empty list, so this edit needs a conversation with at
        // least one root link.
        ConversationItem *node = conversation->rootNode()->links.first()->target.get();
        conversation->editItem(node, QStringLiteral("Edit Text"),
                               [](google::protobuf::Message *message) {
                                   // The callback is handed the base Message. The cast holds
                                   // because the item passed to editItem is a node; an item of
                                   // another message type would need its own cast.
                                   static_cast<ruravor::ConversationNode *>(message)->set_text(
                                       "Halt! Who goes there?");
                               });
    };
    // The whole message is printed, so a difference in any set field shows, not just one in the
    // edited text.
    kind.shown = [](const Document *document) {
        return QString::fromStdString(
            static_cast<const ConversationDocument *>(document)->conversation().DebugString());
    };
    kind.renamedFile = QStringLiteral("data/convos/watch.convo.txt");
    // The new identifier is also the stem of the new file name: "watch" goes with watch.convo.txt.
    // Change both together.
    kind.renamedTo = QStringLiteral("watch");
    kind.changeId = [](Document *document, const QString &identifier) {
        auto *conversation = static_cast<ConversationDocument *>(document);
        // setHeader takes the name and the identifier together, so the current name is passed back
        // in to change the identifier alone.
        conversation->setHeader(conversation->name(), identifier, false);
    };
    // Starts from a message with a ui_name but no nodes or roots, where the rows made by
    // messageCase start from a default message.
    kind.makeNew = [] {
        auto document = std::make_shared<ConversationDocument>();
        ruravor::Conversation empty;
        empty.set_ui_name("New Conversation");
        document->setNew(empty);
        return std::shared_ptr<Document>(document);
    };
    return kind;
}

// --- Kinds held as one message: the message shows their state.

template<typename Kind>
inline DocumentKindCase messageCase(const char *file, const QByteArray &content,
                                    std::function<void(Kind *)> edit)
{
    // Kind needs a default constructor, load, setNew and a content() that returns a message.
    // Callers name Kind explicitly, since it cannot be deduced from a lambda passed as the
    // std::function. The rename fields, changeId and kept keep their defaults here; a row that
    // needs them sets them afterwards.
    DocumentKindCase kind;
    kind.file = QString::fromLatin1(file);
    kind.content = content;
    kind.open = [](const QString &path, QString *why) {
        auto document = std::make_unique<Kind>();
        if (!document->load(path, why))
            document.reset();
        return std::unique_ptr<Document>(std::move(document));
    };
    // Captured by value because the row outlives this call; a reference to the parameter would
    // dangle. The wrapper turns the row's Document pointer into the Kind pointer that the typed
    // edit expects.
    kind.edit = [edit](Document *document) { edit(static_cast<Kind *>(document)); };
    kind.shown = [](const Document *document) {
        return QString::fromStdString(static_cast<const Kind *>(document)->content().DebugString());
    };
    kind.makeNew = [] {
        auto document = std::make_shared<Kind>();
        // decltype of a content() that returns a const reference is itself a const reference,
        // which cannot be built empty. decay_t strips both, so const T & becomes T and T() is an
        // empty message of the kind's own type.
        document->setNew(typename std::decay_t<decltype(document->content())>());
        return std::shared_ptr<Document>(document);
    };
    return kind;
}

// The kind whose file a rename to identifier moves to file.
inline DocumentKindCase renamed(DocumentKindCase kind, const char *file, const char *identifier)
{
    // The row comes in by value, so it can wrap a builder's result directly. Only the expected
    // outcome is set; a row whose identifier is changed in its own way sets changeId itself, as
    // questItemCase does.
    kind.renamedFile = QString::fromLatin1(file);
    kind.renamedTo = QString::fromLatin1(identifier);
    return kind;
}

// The name typed in two keys: one step.
inline DocumentKindCase questItemCase()
{
    DocumentKindCase kind = messageCase<QuestItemDocument>(
        "data/items/Quest/brass_key.item.txt", textFixture<ruravor::ItemDef>(R"pb(
            id: "brass_key" type: ItemType_QuestItem credentials: 0 sorting_group: "Quest"
            uirep { name: "Brass Key" description: "Opens the pier's gate." })pb"),
        [](QuestItemDocument *item) {
            // The final name is "Iron Keys", reached by way of "Iron Key". If the two calls made
            // two steps, a single undo would stop at "Iron Key" instead of returning to "Brass
            // Key".
            item->setField(QuestItemDocument::Name, QStringLiteral("Iron Key"));
            item->setField(QuestItemDocument::Name, QStringLiteral("Iron Keys"));
        });
    // The display name and the identifier are separate fields: the edit above leaves "brass_key"
    // alone, and only changeId leads to "iron_key". The new file stays in the same Quest folder.
    kind = renamed(kind, "data/items/Quest/iron_key.item.txt", "iron_key");
    kind.changeId = [](Document *document, const QString &identifier) {
        static_cast<QuestItemDocument *>(document)->setField(QuestItemDocument::Identification,
                                                             identifier);
    };
    return kind;
}

// The edit hands over the whole keywords field as one text, not just the added word. That is why
// "docks", already in the fixture, is repeated in "docks, night".
inline DocumentKindCase topicCase()
{
    return renamed(messageCase<TopicDocument>(
                       "data/topics/pier.topic.txt", textFixture<ruravor::Topic>(R"pb(
            idRef { id: "pier" } topicType: TopicType_Place title: "The Pier"
            keywords: "docks" images: "/topics/pier.png")pb"),
                       [](TopicDocument *topic) {
                           topic->setField(TopicDocument::Keywords, QStringLiteral("docks, night"));
                       }),
                   "data/topics/harbor.topic.txt", "harbor");
}

inline DocumentKindCase scratchpadCase()
{
    DocumentKindCase kind = messageCase<ScratchpadDocument>(
        "data/scratchpad/dockside.scratch.txt", textFixture<ruravor::ScratchpadDef>(R"pb(
            working_directory: "" project_id: "" scene_name: "dockside" nuyen: 500)pb"),
        [](ScratchpadDocument *values) {
            // The money goes from 500 to 10000. The new value has to differ from the fixture's, or
            // the edit would leave nothing to see.
            values->edit(QStringLiteral("Change Money"),
                         [](ruravor::ScratchpadDef &def) { def.set_nuyen(10000); });
        });
    // A save names the pack it was saved into.
    kind.kept = [](const QString &shown) {
        // Drops the project_id line with its line break, so texts that differ only in the pack
        // compare equal. The pattern also matches an empty id. remove changes a string in place,
        // hence the copy of the const argument.
        return QString(shown).remove(
            QRegularExpression(QStringLiteral("project_id: \"[^\"]*\"\n")));
    };
    return kind;
}

// --- Prop definition: its name and a view's flip in one step; its identifier rows make its
// file name, so a new identifier is a rename.

inline DocumentKindCase propDefinitionCase()
{
    DocumentKindCase kind;
    ruravor::PropDef crate;
    crate.set_ui_name("Crate");
    // The edit below reaches for view 0, which must exist, so the fixture needs this view.
    ruravor::PropView *view = crate.add_views();
    view->set_orientation(ruravor::ORIENTATION_N);
    view->mutable_texture()->set_filename("ts/ts_crate_big_n.png");
    kind.file = QStringLiteral("data/props/ts_crate_big.pb.txt");
    kind.content = textOf(crate);
    kind.open = [](const QString &path, QString *why) {
        auto document = std::make_unique<PropDefDocument>();
        if (!document->load(path, why))
            document.reset();
        return std::unique_ptr<Document>(std::move(document));
    };
    kind.edit = [](Document *document) {
        auto *definition = static_cast<PropDefDocument *>(document);
        // Both changes are made inside one callback, which is what puts them in one step. The
        // view's texture is reached by index, so the definition being edited must have a view.
        definition->edit(QStringLiteral("Edit Name"), QString(), [definition] {
            definition->mutableDefinition()->set_ui_name("Big Crate");
            definition->mutableDefinition()
                ->mutable_views(0)
                ->mutable_texture()
                ->set_flip_horizontal(true);
        });
    };
    kind.shown = [](const Document *document) {
        const auto *definition = static_cast<const PropDefDocument *>(document);
        // The identifier is not read from the message, so its rows are appended after a bar: rows
        // a, b and c give a text ending in "|a_b_c". Without this, a change of identifier alone
        // might not show.
        return QString::fromStdString(definition->definition().DebugString()) + QLatin1Char('|')
            + definition->identifierRows().join(QLatin1Char('_'));
    };
    // Takes the part before the first bar, so "X|a_b" gives "X" and the identifier rows are left
    // out. This relies on no text in the definition containing a bar.
    kind.kept = [](const QString &shown) { return shown.section(QLatin1Char('|'), 0, 0); };
    kind.makeNew = [] {
        auto document = std::make_shared<PropDefDocument>();
        document->setNew(ruravor::PropDef());
        return std::shared_ptr<Document>(document);
    };
    kind.renamedFile = QStringLiteral("data/props/ts_crate_huge.pb.txt");
    kind.renamedTo = QStringLiteral("ts_crate_huge");
    kind.changeId = [](Document *document, const QString &identifier) {
        auto *definition = static_cast<PropDefDocument *>(document);
        const QStringList rows = PropDefDocument::rowsOf(identifier);
        // The callback captures the local rows by reference, so it may run only during this call.
        // Setting every row inside one edit keeps the new identifier together as one change;
        // ts_crate_big and ts_crate_huge differ in their last part only.
        definition->edit(QStringLiteral("Edit Identifier"), QString(), [&] {
            for (int row = 0; row < rows.size(); ++row)
                definition->setIdentifierRow(row, rows.at(row));
        });
    };
    return kind;
}

// --- Characters: a file's character, its sheet and an equipment sheet, each one edit.

inline DocumentKindCase characterCase()
{
    // The content is given as finished text and does not pass through textFixture, so a mistake in
    // it comes to light when the document is loaded.
    return renamed(messageCase<CharacterInstanceDocument>(
                       "data/chars/templates/guard.ch_inst.txt",
                       "char_name: \"Guard\" character_sheet_id: \"watch\"\n",
                       [](CharacterInstanceDocument *document) {
                           document->edit(
                               QStringLiteral("Edit"), [](ruravor::CharacterInstance &instance) {
                                   instance.set_char_name("Night Guard");
                                   // The fixture has no character_mod, so the mutable_ calls
                                   // create it and its stats on the way to body. After an undo the
                                   // printed text matches the original only if these nested
                                   // messages are gone again.
                                   instance.mutable_character_mod()->mutable_stats()->set_body(2);
                               });
                       }),
                   "data/chars/templates/sentry.ch_inst.txt", "sentry");
}

inline DocumentKindCase characterSheetCase()
{
    // Changes a number inside a nested message that the file already has: body goes from 3 to 5.
    return renamed(messageCase<CharacterSheetDocument>(
                       "data/chars/watch.ch_sht.txt", "unique_id: \"watch\" stats { body: 3 }\n",
                       [](CharacterSheetDocument *document) {
                           document->edit(QStringLiteral("Edit"), [](ruravor::Character &sheet) {
                               sheet.mutable_stats()->set_body(5);
                           });
                       }),
                   "data/chars/patrol.ch_sht.txt", "patrol");
}

inline DocumentKindCase equipmentSheetCase()
{
    return renamed(messageCase<EquipmentSheetDocument>(
                       "data/chars/kit.eq_sht.txt",
                       "unique_id: \"kit\" equipment { prefab_name: \"Pistol\" }\n",
                       [](EquipmentSheetDocument *document) {
                           document->edit(QStringLiteral("Edit"),
                                          [](ruravor::EquipmentSheet &sheet) {
                                              // Appends to a repeated field, so the list grows
                                              // from Pistol to Pistol and Knife, and an undo has
                                              // to shorten it again.
                                              sheet.add_equipment()->set_prefab_name("Knife");
                                          });
                       }),
                   "data/chars/gear.eq_sht.txt", "gear");
}

// --- A Raw Data Editor row: a file of any message type, here an item whose ammunition is set.

inline DocumentKindCase rawDataCase()
{
    // Not made by messageCase, because this document is constructed with a descriptor that tells
    // it the message type, and it is read through message() instead of content().
    DocumentKindCase kind;
    kind.file = QStringLiteral("data/items/pistol.item.txt");
    kind.content = textFixture<ruravor::ItemDef>(R"pb(id: "pistol" maxAmmo: 6)pb");
    kind.open = [](const QString &path, QString *why) {
        auto document = std::make_unique<RawDataDocument>(ruravor::ItemDef::descriptor());
        if (!document->load(path, why))
            document.reset();
        return std::unique_ptr<Document>(std::move(document));
    };
    kind.edit = [](Document *document) {
        static_cast<RawDataDocument *>(document)->edit(
            QStringLiteral("Edit maxAmmo"), [](google::protobuf::Message &message) {
                // The cast holds only while the document keeps its message as the generated
                // ItemDef class; a DynamicMessage built from the same descriptor could not be cast
                // this way. Generated accessors are lower case, so the field maxAmmo is set by
                // set_maxammo.
                static_cast<ruravor::ItemDef &>(message).set_maxammo(12);
            });
    };
    kind.shown = [](const Document *document) {
        return QString::fromStdString(
            static_cast<const RawDataDocument *>(document)->message().DebugString());
    };
    kind.makeNew = [] {
        auto document = std::make_shared<RawDataDocument>(ruravor::ItemDef::descriptor());
        document->setNew(ruravor::ItemDef());
        return std::shared_ptr<Document>(document);
    };
    return kind;
}

// Every kind below the window.
inline DocumentKindRows allDocumentKinds()
{
    // The builders run anew on each call, so a caller can alter its rows without affecting
    // another's. A new kind is covered once its row is added here; the text beside each row is its
    // label.
    return { { "conversation", conversationCase() },
             { "quest item", questItemCase() },
             { "topic", topicCase() },
             { "scratchpad values", scratchpadCase() },
             { "prop definition", propDefinitionCase() },
             { "character", characterCase() },
             { "character sheet", characterSheetCase() },
             { "equipment sheet", equipmentSheetCase() },
             { "raw data", rawDataCase() } };
}
