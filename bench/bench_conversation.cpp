// Opening and saving one large conversation in the conversation editor, each against a bare
// form of the same work. Opening is set against parsing the file into plain structs with every
// call bound to its library function; saving (which reads nothing) against turning such structs
// back into a message and writing it, both a save after an edit of one node's text and one
// without. Also the resident memory of repeated edits and saves.
#include "benchsupport.h"
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "conversationeditor.h"
#include "conversationmodel.h"
#include "mainwindow.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "storypackframe.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

// Each node gets two links, so the file holds 10,000 links; main also checks the saved file
// against this count at the end.
constexpr int Nodes = 5000;
constexpr int Runs = 5;
// Edits and saves made between the two memory readings; one more comes before the first reading.
constexpr int MemorySaves = 20;

// Appends one call with a string and an int argument. The variable names repeat after 300, so n =
// 5000 gives "variable_200" and the value 5000. The function names passed in have to be among
// those writePack lists, since both sides look calls up in that library.
void addCall(ruravor::TsBlock *block, const char *name, int n)
{
    ruravor::TsCall *call = block->add_ops();
    call->set_functionname(name);
    call->add_args()->set_string_value("variable_" + std::to_string(n % 300));
    call->add_args()->set_int_value(n);
}

// Nodes numbered breadth first; of each node's two links one in ten is auxiliary (to a node
// elsewhere in the tree), the others lead to the next node not yet placed or, once every node
// is placed, end the dialogue. Every third item, node or link, has two calls.
ruravor::Conversation largeConversation()
{
    ruravor::Conversation conversation;
    conversation.mutable_idref()->set_id("large");
    conversation.set_ui_name("Large");
    // Node 0 counts as placed from the start because the conversation's single root link leads to
    // it.
    int placed = 1;
    int item = 0;
    for (int n = 0; n < Nodes; ++n) {
        ruravor::ConversationNode *node = conversation.add_nodes();
        // The id is the node's number as 24 hex digits padded with zeros: node 255 ends in "0ff".
        node->mutable_idref()->set_id(
            QStringLiteral("%1").arg(n, 24, 16, QLatin1Char('0')).toStdString());
        node->set_index(n);
        node->set_text("Node " + std::to_string(n) + ": some words the speaker says here.");
        node->set_comment("A comment.");
        if (item++ % 3 == 0) {
            addCall(node->mutable_actions(), "Set Variable (int)", n);
            addCall(node->mutable_actions(), "Set Variable (int)", n + 1);
        }
        for (int l = 0; l < 2; ++l) {
            ruravor::ConversationLink *link = node->add_branches();
            // Link ids start where the node ids stop: the first link of node 0 is 5000, the last
            // link of node 4999 is 14999, so no link shares an id with a node.
            link->mutable_idref()->set_id(QStringLiteral("%1")
                                              .arg(Nodes + 2 * n + l, 24, 16, QLatin1Char('0'))
                                              .toStdString());
            link->set_responsetext("Answer " + std::to_string(l) + " of node " + std::to_string(n)
                                   + ".");
            // Holds only for the second link of nodes 4, 9, 14 and so on. For n = 4, 2 * 4 + 1 =
            // 9, and the target is (4 * 7919 + 11) % 5000 = 1687. Such a link takes nothing from
            // the count of placed nodes, so it adds no branch to the tree.
            if ((2 * n + l) % 10 == 9) {
                link->set_nextnodeindex((n * 7919 + 11) % Nodes);
                link->set_auxiliarylink(true);
            } else if (placed < Nodes) {
                // Handing out the numbers in order gives every node but the root exactly one
                // ordinary link to it: node 0 leads to 1 and 2, node 1 to 3 and 4. The last number
                // goes out at node 2776; ordinary links after that get -1.
                link->set_nextnodeindex(placed++);
            } else {
                link->set_nextnodeindex(-1);
            }
            if (item++ % 3 == 0) {
                addCall(link->mutable_conditions(), "Compare Variable (int)", n);
                addCall(link->mutable_actions(), "Set Variable (int)", n + l);
            }
        }
    }
    conversation.add_roots()->set_nextnodeindex(0);
    return conversation;
}

// Lays out the whole pack under root: the function library the calls are bound to, a scene with 20
// actors, and the conversation. The scene matters to the bare side too, since bind reaches the
// library through the open scene's scripts.
void writePack(const QString &root)
{
    const QString data = root + "/data";
    writeStoryPackFrame(root,
                        { { "On New Round", "EventFunction", 0 },
                          { "No Condition", "ConditionFunction", 0 },
                          { "No Effect", "EffectFunction", 0 },
                          { "Compare Variable (int)", "ConditionFunction", 2 },
                          { "Set Variable (int)", "EffectFunction", 2 } },
                        "int");
    ruravor::SceneDef scene;
    scene.set_mapname("bench");
    for (int a = 0; a < 20; ++a) {
        ruravor::PropInstance *actor = scene.add_characters();
        actor->set_name("chars_icon_playerIcon");
        actor->mutable_gridpoint()->set_x(a);
        actor->set_orientation(ruravor::ORIENTATION_S);
        actor->mutable_idref()->set_id("actor" + std::to_string(a));
        actor->mutable_character_instance()->set_char_name("Runner " + std::to_string(a));
    }
    writeText(data + "/scenes/bench.qvt.txt", scene);
    writeText(data + "/convos/large.convo.txt", largeConversation());
}

// The bare round trip's plain structs.
struct PlainCalls
{
    // Owning pointers make these structs movable but not copyable, so bareOpen has to move each
    // link and node into its vector.
    std::vector<std::unique_ptr<ruravor::TsFunction>> conditions;
    std::vector<std::unique_ptr<ruravor::TsFunction>> actions;
};
struct PlainLink
{
    // The fields here and in PlainNode are what bareOpen reads and bareSave writes back; a field
    // added to the generated conversation has to be added in all of these places to stay in the
    // comparison.
    std::string id;
    std::string text;
    int next = -1;
    bool auxiliary = false;
    PlainCalls calls;
};
struct PlainNode
{
    std::string id;
    std::string text;
    std::string comment;
    int index = 0;
    PlainCalls calls;
    std::vector<PlainLink> links;
};

// Makes one function object per call, in the block's order, and takes ownership of it. A null
// result is stored as it is and left for unbind to skip.
void bind(const SceneDocument *scene, const ruravor::TsBlock &block,
          std::vector<std::unique_ptr<ruravor::TsFunction>> *out)
{
    for (const ruravor::TsCall &call : block.ops())
        out->emplace_back(scene->scripts().makeLibraryFunction(&call));
}

// The reverse of bind: each function becomes a call of the same name, with its parameters' default
// values as the arguments, in order.
void unbind(const std::vector<std::unique_ptr<ruravor::TsFunction>> &functions,
            ruravor::TsBlock *block)
{
    for (const auto &fn : functions) {
        if (!fn)
            continue;
        ruravor::TsCall *call = block->add_ops();
        call->set_functionname(fn->name());
        for (const ruravor::TsParam &param : fn->params())
            *call->add_args() = param.defaultvalue();
    }
}

// Parses the file and builds the plain structs; the number of nodes.
size_t bareOpen(const SceneDocument *scene, const QString &from, ruravor::Conversation *header,
                std::vector<PlainNode> *nodes)
{
    const std::unique_ptr<google::protobuf::Message> loaded(
        LoadProtobufFile(from, ruravor::Conversation::descriptor()));
    const auto *message = static_cast<const ruravor::Conversation *>(loaded.get());
    // Cleared before the null check, so a failed load leaves no nodes of an earlier run behind and
    // returns 0.
    nodes->clear();
    if (!message)
        return 0;
    // The header keeps what lies outside the nodes (id, name and roots), so that bareSave can work
    // without the loaded message, which is freed on return.
    header->mutable_idref()->set_id(message->idref().id());
    header->set_ui_name(message->ui_name());
    *header->mutable_roots() = message->roots();
    // The final count is known, so the timed loop never pays for growing the outer vector and
    // moving its nodes.
    nodes->reserve(size_t(message->nodes_size()));
    for (const ruravor::ConversationNode &node : message->nodes()) {
        PlainNode plain;
        plain.id = node.idref().id();
        plain.text = node.text();
        plain.comment = node.comment();
        plain.index = node.index();
        bind(scene, node.actions(), &plain.calls.actions);
        for (const ruravor::ConversationLink &link : node.branches()) {
            PlainLink plainLink;
            plainLink.id = link.idref().id();
            plainLink.text = link.responsetext();
            plainLink.next = link.nextnodeindex();
            plainLink.auxiliary = link.auxiliarylink();
            bind(scene, link.conditions(), &plainLink.calls.conditions);
            bind(scene, link.actions(), &plainLink.calls.actions);
            plain.links.push_back(std::move(plainLink));
        }
        nodes->push_back(std::move(plain));
    }
    return nodes->size();
}

// Rebuilds the message from the plain structs and writes it; the number of nodes written.
size_t bareSave(const ruravor::Conversation &header, const std::vector<PlainNode> &nodes,
                const QString &to)
{
    ruravor::Conversation rebuilt;
    rebuilt.mutable_idref()->set_id(header.idref().id());
    rebuilt.set_ui_name(header.ui_name());
    for (const PlainNode &plain : nodes) {
        ruravor::ConversationNode *node = rebuilt.add_nodes();
        node->mutable_idref()->set_id(plain.id);
        node->set_text(plain.text);
        node->set_comment(plain.comment);
        node->set_index(plain.index);
        unbind(plain.calls.actions, node->mutable_actions());
        for (const PlainLink &plainLink : plain.links) {
            ruravor::ConversationLink *link = node->add_branches();
            link->mutable_idref()->set_id(plainLink.id);
            link->set_responsetext(plainLink.text);
            link->set_nextnodeindex(plainLink.next);
            // The flag is set only when true, just as largeConversation does it, so an ordinary
            // link leaves the field untouched.
            if (plainLink.auxiliary)
                link->set_auxiliarylink(true);
            unbind(plainLink.calls.conditions, link->mutable_conditions());
            unbind(plainLink.calls.actions, link->mutable_actions());
        }
    }
    *rebuilt.mutable_roots() = header.roots();
    // Returns 0 when the write fails; callers only add the result to the sink.
    return SaveProtobufFile(rebuilt, to, true) ? size_t(rebuilt.nodes_size()) : 0;
}

// Finds the editor among the window's descendants by visibility, so one that is closed but not yet
// deleted is passed over. Returns null when none is shown.
ConversationEditor *openedEditor(MainWindow *window)
{
    for (ConversationEditor *editor : window->findChildren<ConversationEditor *>()) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

// Resident set size in kB, from the kernel's status file.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line reads like "VmRSS:   12345 kB": dropping the six characters of the label,
        // trimming and taking the first word leaves 12345.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Sorts its own copy, so the caller's order stays. With five runs it takes values[2], the third
// smallest; an even count would give the upper of the two middle values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // The home and the platform have to be set before the QApplication is constructed, since it
    // reads the environment while starting.
    useBenchHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);

    const QString root = home.path() + "/packs/bench";
    writePack(root);
    auto *window = new MainWindow(root);
    window->openContentPack(root, false);
    window->show();
    SceneDocument *scene = window->getActiveScene();
    // The scene has to be open before any measuring, because the bare side binds its calls through
    // this scene's scripts.
    if (!scene->openScene(ProjectFileIndex::instance()->getProjectFile("bench.qvt"))) {
        std::fprintf(stderr, "the bench scene did not open\n");
        return 1;
    }
    ContentPack *pack = window->getContentPack();
    ContentPackItem *item = nullptr;
    for (ContentPackItem *candidate : pack->getItems(ruravor::Conversation::descriptor())) {
        // "large" is the id largeConversation sets inside the message, not something taken from
        // the file name here.
        if (candidate->id == QLatin1String("large"))
            item = candidate;
    }
    if (!item) {
        std::fprintf(stderr, "the bench conversation is not listed\n");
        return 1;
    }
    const QString file = root + "/data/convos/large.convo.txt";
    // The bare side writes outside the pack, so the file the editor opened is changed only by the
    // editor's own saves.
    const QString bareFile = home.path() + "/bare/large.convo.txt";
    QImage page(800, 600, QImage::Format_ARGB32_Premultiplied);

    // Opening reads the file again each time: the item lets go of its message first.
    const auto open = [&] {
        delete item->message;
        item->message = nullptr;
        ConversationEditor::openConversation(item, window->sceneDocument(), window);
        ConversationEditor *editor = openedEditor(window);
        if (!editor)
            return editor;
        // The same size as the page image, so the tree is laid out for the area it is painted
        // into.
        editor->resize(800, 600);
        QApplication::processEvents();
        // Painting into the image makes the delayed layout and drawing of the rows happen now,
        // inside the timed call.
        editor->findChild<QTreeView *>(QStringLiteral("nodesTreeView"))->viewport()->render(&page);
        return editor;
    };
    const auto close = [&](ConversationEditor *editor) {
        editor->close();
        // Deferred deletes are not carried out by processEvents here, so they are sent by hand.
        // The editor pointer must not be used after this.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // A save asks nothing: the file is the editor's own and unchanged on disk.
    const auto save = [&](ConversationEditor *editor) {
        // click() runs the connected slots before it returns, so the whole save falls inside the
        // caller's timing. The widgets are found by object name; renaming them in the editor
        // breaks the lookups here.
        editor->findChild<QToolButton *>(QStringLiteral("saveButton"))->click();
        editor->findChild<QTreeView *>(QStringLiteral("nodesTreeView"))->viewport()->render(&page);
    };
    // One character typed at the end of the current node's or link's text, as the user would.
    const auto edit = [](ConversationEditor *editor) {
        auto *text = editor->findChild<QPlainTextEdit *>(QStringLiteral("dialogueTextEdit"));
        // textCursor() returns a copy, but inserting through it changes the document itself, so it
        // need not be set back on the widget.
        QTextCursor cursor = text->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("!"));
        return editor->isModified();
    };
    // A view state worth carrying: scrolled halfway down, a deep row current.
    const auto scrollHalfway = [](ConversationEditor *editor) {
        auto *tree = editor->findChild<QTreeView *>(QStringLiteral("nodesTreeView"));
        QScrollBar *bar = tree->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        // The row in the middle of the viewport becomes current. The bar is read only after this,
        // so a scroll caused by the selection is part of the value returned.
        tree->setCurrentIndex(tree->indexAt(QPoint(10, tree->viewport()->height() / 2)));
        return bar->value();
    };

    // One of each first, so that every path has run once.
    ruravor::Conversation header;
    std::vector<PlainNode> plain;
    // The sink uses the results of the bare work, so none of it can be dropped as unused. Each
    // open and save adds 5000 apiece; with this warm-up and five runs it prints 60000 when all
    // succeed.
    size_t sink = bareOpen(scene, file, &header, &plain);
    sink += bareSave(header, plain, bareFile);
    if (ConversationEditor *editor = open()) {
        save(editor);
        close(editor);
    } else {
        std::fprintf(stderr, "the editor did not open\n");
        return 1;
    }

    std::vector<double> bareOpened, bareSaved, opened, saved, savedEdited;
    int rows = 0;
    for (int run = 0; run < Runs; ++run) {
        // The previous structs go outside the timing: the editor's opening frees nothing.
        std::vector<PlainNode>().swap(plain);
        header.Clear();
        bareOpened.push_back(elapsedMs([&] { sink += bareOpen(scene, file, &header, &plain); }));
        // Needs the structs the timed open just built, so the two bare steps have to stay in this
        // order.
        bareSaved.push_back(elapsedMs([&] { sink += bareSave(header, plain, bareFile); }));
        ConversationEditor *editor = nullptr;
        opened.push_back(elapsedMs([&] { editor = open(); }));
        if (!editor)
            return 1;
        // Scrolled before the first save, so that the check below covers both saves of this run.
        const int scrolled = scrollHalfway(editor);
        // The save without an edit has to come first: the edit that follows would leave nothing
        // unmodified to save.
        saved.push_back(elapsedMs([&] { save(editor); }));
        if (!edit(editor)) {
            std::fprintf(stderr, "the edit did not take\n");
            return 1;
        }
        savedEdited.push_back(elapsedMs([&] { save(editor); }));
        // An editor still modified means the save was not carried out, and its time would be
        // meaningless.
        if (editor->isModified()) {
            std::fprintf(stderr, "the save did not go through\n");
            return 1;
        }
        const int restored = editor->findChild<QTreeView *>(QStringLiteral("nodesTreeView"))
                                 ->verticalScrollBar()
                                 ->value();
        if (restored != scrolled) {
            std::fprintf(stderr, "the reload did not keep the view (%d, was %d)\n", restored,
                         scrolled);
            return 1;
        }
        rows = editor->conversationModel()->rowCount();
        // Closing deletes the editor, so the next run builds a new one instead of finding this
        // one.
        close(editor);
    }

    // Memory: freed objects go with the deferred deletes a running event loop would make.
    ConversationEditor *editor = open();
    scrollHalfway(editor);
    edit(editor);
    // One edit and save goes before the first reading, so memory taken once and then kept counts
    // as the baseline, not as growth.
    save(editor);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const long before = residentKb();
    for (int i = 0; i < MemorySaves; ++i) {
        edit(editor);
        save(editor);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const long after = residentKb();
    close(editor);

    // Reads back what the editor wrote. A file that does not load counts as 0 nodes, so a fast
    // save that lost content cannot pass as a good result.
    const std::unique_ptr<google::protobuf::Message> written(
        LoadProtobufFile(file, ruravor::Conversation::descriptor()));
    const int writtenNodes =
        written ? static_cast<const ruravor::Conversation *>(written.get())->nodes_size() : 0;
    if (writtenNodes != Nodes) {
        std::fprintf(stderr, "the saved file holds %d nodes\n", writtenNodes);
        return 1;
    }
    const double openFloor = median(bareOpened);
    const double saveFloor = median(bareSaved);
    const double openRatio = median(opened) / openFloor;
    // Both kinds of save are set against the same bare save: with a floor of 40 ms, a save of 70
    // ms gives 1.75 and meets the goal of 2.
    const double saveRatio = median(saved) / saveFloor;
    const double editedRatio = median(savedEdited) / saveFloor;
    std::printf("conversation of %d nodes, %d links (root rows %d, bare sink %zu)\n", Nodes,
                2 * Nodes, rows, sink);
    std::printf("bare parse and structs  %8.1f ms\n", openFloor);
    std::printf("bare rebuild and write  %8.1f ms\n", saveFloor);
    std::printf("open until shown        %8.1f ms  ratio %.2f to parse and structs (goal <= 5)\n",
                median(opened), openRatio);
    std::printf("save without an edit    %8.1f ms  ratio %.2f to rebuild and write (goal <= 2)\n",
                median(saved), saveRatio);
    std::printf("save after an edit      %8.1f ms  ratio %.2f to rebuild and write (goal <= 2)\n",
                median(savedEdited), editedRatio);
    // From 200000 kB to 210000 kB is a growth of 5.0 %; a process that shrank gives a negative
    // figure and meets the goal.
    std::printf(
        "%d edits and saves: resident %ld kB -> %ld kB, growth %.1f %% (goal under 10 %%)\n",
        MemorySaves, before, after, 100.0 * double(after - before) / double(before));
    // The window is deleted while the QApplication still exists, as widgets must be.
    delete window;
    double load = 0;
    if (FILE *loadavg = std::fopen("/proc/loadavg", "r")) {
        // The first number is the load over the last minute. It is printed to help judge the
        // timings and has no part in the exit code; if it cannot be read, 0 is shown.
        if (std::fscanf(loadavg, "%lf", &load) != 1)
            load = 0;
        std::fclose(loadavg);
    }
    std::printf("load average %.2f\n", load);
    // All four goals have to hold for exit code 0. The ratios may equal their limits, while the
    // growth has to stay strictly below a tenth.
    const bool met = openRatio <= 5 && saveRatio <= 2 && editedRatio <= 2
        && double(after - before) < 0.1 * double(before);
    return met ? 0 : 1;
}
