// The file type groups list and the group editor over the real store, real folders and the
// stand-in of the cloud.
#include "presentation/file_type_group_editor/file_type_group_drawer_state.h"
#include "presentation/rule_workspace/file_types_view_state.h"

#include "data/repositories/library_repository.h"
#include "presentation/rule_workspace/workspace_fixture.h"

#include <QFile>
#include <QSignalSpy>

using namespace quillmarsh;

namespace {

// Gives a new repository over the one shared store, so groups written here are seen by the view
// and the view's changes are seen by the assertions.
LibraryRepository library() {
    return LibraryRepository(DatabaseService::instance().store());
}

class FileTypesViewTest : public test::WorkspaceFixture {
protected:
    // Groups already held for this user are removed first, because the tests compare complete name
    // lists and exact row counts. The witness is attached only after that.
    void SetUp() override {
        WorkspaceFixture::SetUp();
        LibraryRepository store = library();
        for (const Rule &group : store.getCustomFileTypeGroups(uid())) {
            store.deleteCustomFileTypeGroup(group.id);
        }
        witness = std::make_unique<test::ListWitness>(list);
        list.setLanguage("en");
    }

    // The witness holds on to the list, so it is released before the base fixture takes down what
    // lies beneath.
    void TearDown() override {
        witness.reset();
        WorkspaceFixture::TearDown();
    }

    // The age sets the creation time back from now, which lets a test fix the display order
    // independently of the order of saving: an age of 100 sorts before an age of 10. Without an
    // owner the group belongs to the current user.
    Rule storedGroup(const QString &name, const QStringList &extensions, int ageSeconds,
                     const std::optional<QString> &owner = std::nullopt) {
        Rule group;
        group.kind = RuleKind::fileTypeGroup;
        group.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        group.uid = owner.value_or(uid());
        group.name = name;
        group.extensions = extensions;
        group.createdAt = DateTime::now().addSecs(-ageSeconds);
        library().saveCustomFileTypeGroup(group);
        return group;
    }

    QStringList names() const {
        QStringList read;
        for (const Rule &group : list.rows()) {
            read.append(group.name);
        }
        return read;
    }

    FileTypesViewState list;
    std::unique_ptr<test::ListWitness> witness;
};

// "Condition editor" is saved second but is 90 seconds older, so it must come first. One group is
// stored with dots and one without, and their chips must look the same.
TEST_F(FileTypesViewTest, GroupsOldestFirstWithChipsDottedAlike) {
    storedGroup("Editor", {".jpg", ".png"}, 10);
    storedGroup("Condition editor", {"jpg", "png"}, 100);
    // Its age lies between the other two, so a missing owner filter would put it in the middle of
    // the list.
    storedGroup("Foreign", {".x"}, 50, QStringLiteral("someone-else"));
    EXPECT_TRUE(list.isLoading());
    list.loadData();
    EXPECT_FALSE(list.isLoading());
    EXPECT_EQ(names(), (QStringList{"Condition editor", "Editor"}));
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(list.data(list.index(row), FileTypesViewState::ChipsRole).toStringList(), (QStringList{".jpg", ".png"}));
        EXPECT_EQ(list.data(list.index(row), FileTypesViewState::ChipsTipRole).toString(), ".jpg  .png");
    }
    // Only the chips get dots; the data handed to the editor keeps the extensions as stored. Row
    // 2, just past the end, and row -1 both give an empty map.
    EXPECT_EQ(list.getGroupData(0).value("extensions").toStringList(), (QStringList{"jpg", "png"}));
    EXPECT_TRUE(list.getGroupData(2).isEmpty());
    EXPECT_TRUE(list.getGroupData(-1).isEmpty());
}

TEST_F(FileTypesViewTest, CopyDeleteAndSaveByIndex) {
    storedGroup("Images", {".jpg"}, 10);
    list.loadData();
    list.copyGroup(0);
    EXPECT_EQ(names(), (QStringList{"Images", "Images (Copy)"}));
    ASSERT_EQ(witness->notices.size(), 1u);
    EXPECT_EQ(witness->notices[0].title, "Copied as \"Images (Copy)\"");
    // The copy needs a uuid of its own, since deleting and uploading identify a group by it.
    EXPECT_NE(list.rows()[0].uuid, list.rows()[1].uuid);

    // A second list over the same store checks the Chinese suffix. It has its own rows, so the
    // first list must load again before it knows the third group.
    FileTypesViewState chinese;
    chinese.setLanguage("zh");
    chinese.loadData();
    chinese.copyGroup(0);
    EXPECT_TRUE(chinese.rows().last().name == "Images (副本)");
    list.loadData();

    // A valid index overwrites that group in place: row 0 is renamed and the count stays at 3,
    // made up of the original and its two copies.
    list.saveGroup("Pictures", {".jpg", ".gif"}, 0);
    EXPECT_EQ(list.rows()[0].name, "Pictures");
    EXPECT_EQ(list.rows()[0].extensions, (QStringList{".jpg", ".gif"}));
    EXPECT_EQ(list.rows().size(), 3);
    // An index outside the rows, here 17 of 3, adds a new group, which comes last as the newest.
    list.saveGroup("Late", {".z"}, 17);
    EXPECT_EQ(list.rows().size(), 4);
    EXPECT_EQ(list.rows().last().name, "Late");

    // Taken by value before the deletion, because row 0 belongs to another group afterwards.
    const Rule deleted = list.rows()[0];
    witness->answers = {false};
    test::awaitTask(list.confirmAndDelete(0));
    EXPECT_EQ(list.rows().size(), 4);
    witness->answers = {true};
    test::awaitTask(list.confirmAndDelete(0));
    EXPECT_EQ(list.rows().size(), 3);
    EXPECT_EQ(witness->dialogTitled("Delete File Type Group")->value("content"),
              "Group \"Pictures\" will be permanently deleted.");
    // Looks in the store itself, so a group that was only dropped from the rows would still be
    // found.
    const auto all = library().getCustomFileTypeGroups(std::nullopt);
    EXPECT_TRUE(std::none_of(all.begin(), all.end(), [&](const Rule &g) { return g.uuid == deleted.uuid; }));
}

TEST_F(FileTypesViewTest, UploadSendsTheGroupAndReportsFailure) {
    const Rule group = storedGroup("Docs", {"pdf", ".doc"}, 1);
    list.loadData();
    test::awaitTask(list.upload(0));
    const auto uploads = requestsTo("/api/v1/sync/upload");
    ASSERT_EQ(uploads.size(), 1u);
    const nlohmann::json body = nlohmann::json::parse(uploads.back().body.toStdString());
    EXPECT_EQ(body["dataType"], "file_type_group");
    EXPECT_EQ(body["id"], group.uuid.toStdString());
    // The payload carries the extensions as stored, "pdf" without a dot and ".doc" with one; the
    // dotting of the chips does not reach the cloud.
    EXPECT_EQ(body["payload"]["extensions"], nlohmann::json({"pdf", ".doc"}));
    EXPECT_EQ(witness->notices.back().content, "File type group synced to cloud");
    localcloud::PathFault fault;
    fault.status = 503;
    server->addFault("/api/v1/sync/upload", fault);
    // The same row is sent again with the fault in place. An error must both be reported and clear
    // the uploading mark, or the row would stay busy.
    test::awaitTask(list.upload(0));
    EXPECT_EQ(witness->notices.back().title, "Upload Failed");
    EXPECT_TRUE(witness->notices.back().content.startsWith("Error uploading file type group: "));
    EXPECT_TRUE(list.uploadingUuid().isEmpty());
}

// The editor works on its own state and on real files, so this fixture needs neither store nor
// cloud; saving is seen only through a signal.
class GroupEditorTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    FileTypeGroupDrawerState editor;
};

TEST_F(GroupEditorTest, TypedExtensionsAndSaveGating) {
    editor.start("Old", {"jpg"}, 2);
    // Commas, spaces and the escaped multi-byte character all separate entries, and a double space
    // adds no empty one. The count is 4 because "png" is still counted twice before the commit.
    editor.setExtInput("JPG, .png\xEF\xBC\x8C png  gif");
    EXPECT_EQ(editor.parsedInputCount(), 4);
    editor.commitInput();
    // Typed entries are lower-cased, dotted and added once. The "jpg" given at the start is left
    // as it was and does not count as equal to ".jpg".
    EXPECT_EQ(editor.extensions(), (QStringList{"jpg", ".jpg", ".png", ".gif"}));
    editor.setExtInput(".png");
    editor.commitInput();
    EXPECT_TRUE(editor.extInput().isEmpty()) << "cleared even when nothing was new";
    editor.removeExt(".jpg");
    EXPECT_EQ(editor.extensions(), (QStringList{"jpg", ".png", ".gif"}));

    QSignalSpy saved(&editor, &FileTypeGroupDrawerState::saveRequested);
    // A name of blanks only counts as missing, and save() must then emit nothing even if it is
    // called directly.
    editor.setName("  ");
    EXPECT_EQ(editor.saveBlocker(), "ftgNameRequired");
    editor.save();
    EXPECT_EQ(saved.size(), 0);
    editor.setName(" Pics ");
    for (const QString &extension : editor.extensions()) {
        editor.removeExt(extension);
    }
    EXPECT_EQ(editor.saveBlocker(), "ftgExtRequired");
    editor.setExtInput("webp");
    editor.commitInput();
    EXPECT_TRUE(editor.canSave());
    editor.save();
    ASSERT_EQ(saved.size(), 1);
    // The signal carries the trimmed name, the extensions and the index 2 given to start(), which
    // tells the receiver which group to overwrite.
    EXPECT_EQ(saved[0][0].toString(), "Pics");
    EXPECT_EQ(saved[0][1].toStringList(), QStringList{".webp"});
    EXPECT_EQ(saved[0][2].toInt(), 2);
}

// Loose files add their extensions directly, without the picker. A name with only a leading dot, a
// name without a dot and a path that does not exist add nothing, and none of them stops the
// others.
TEST_F(GroupEditorTest, DroppedFilesGiveTheirLowerCaseExtensions) {
    const QString upper = folder.write("Photo.JPEG", "x");
    const QString dotOnly = folder.write(".bashrc", "x");
    const QString none = folder.write("README", "x");
    editor.start(QString(), {}, -1);
    test::awaitTask(editor.handleDroppedPaths({upper, dotOnly, none, folder.file("gone.txt")}));
    EXPECT_EQ(editor.extensions(), QStringList{".jpeg"});
    EXPECT_FALSE(editor.isPickerOpen());
}

TEST_F(GroupEditorTest, DroppedFoldersAreCountedWithoutLinksOrSkippedNames) {
    folder.write("tree/a.pdf", "x");
    folder.write("tree/sub/b.PDF", "x");
    folder.write("tree/sub/deeper/c.pdf", "x");
    folder.write("tree/d.txt", "x");
    folder.write("tree/sub/e.txt", "x");
    folder.write("tree/f.png", "x");
    folder.write("tree/skip.tmp", "x");
    folder.write("tree/~$owner.docx", "x");
    folder.write("tree/.bashrc", "x");
    const QString outside = folder.write("outside/linked.mkv", "x");
    // One link to a file and one to a folder both lead to the .mkv outside the tree; following
    // either would add a fourth row.
    QFile::link(outside, folder.file("tree/link.mkv"));
    QFile::link(folder.file("outside"), folder.file("tree/linked-folder"));
    const QString dropped = folder.write("single.zip", "x");

    editor.start(QString(), {".png"}, -1);
    test::awaitTask(editor.handleDroppedPaths({folder.file("tree"), dropped}));
    ASSERT_TRUE(editor.isPickerOpen());
    // Rows run from the highest count to the lowest: 3, 2, 1. The .png row is offered although the
    // editor already has it, while the loose .zip is not listed and waits for the confirmation.
    const QVariantList rows = editor.pickerRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap().value("extension"), ".pdf");
    EXPECT_EQ(rows[0].toMap().value("count"), 3);
    EXPECT_EQ(rows[1].toMap().value("extension").toString() + rows[2].toMap().value("extension").toString(),
              ".txt.png");
    EXPECT_EQ(editor.pickerTickedCount(), 3);

    // Unticking and ticking again moves .pdf to the end: the selection keeps the order of ticking,
    // and that order decides how the extensions are added.
    editor.setPickerTicked(".pdf", false);
    editor.setPickerTicked(".pdf", true);
    EXPECT_EQ(editor.pickerSelection(), (QStringList{".txt", ".png", ".pdf"}));
    editor.togglePickerAll();
    EXPECT_EQ(editor.pickerTickedCount(), 0) << "all were ticked: Deselect All";
    editor.setPickerTicked(".png", true);
    editor.togglePickerAll();
    EXPECT_EQ(editor.pickerTickedCount(), 3) << "one was ticked: Select All";
    // With 3 of 3 ticked this clears the selection, which sets up the confirmation with nothing
    // chosen.
    editor.togglePickerAll();
    editor.confirmPicker();
    EXPECT_TRUE(editor.isPickerOpen()) << "nothing ticked: the add button does nothing";
    editor.cancelPicker();
    EXPECT_EQ(editor.extensions(), QStringList{".png"}) << "cancel adds not even the dropped files";

    test::awaitTask(editor.handleDroppedPaths({folder.file("tree"), dropped}));
    // Moves .txt behind .png in the selection, so the final list can show that ticking order and
    // not row order counts.
    editor.setPickerTicked(".txt", false);
    editor.setPickerTicked(".txt", true);
    editor.confirmPicker();
    EXPECT_FALSE(editor.isPickerOpen());
    // The existing .png stays first, the loose .zip is added next, then the selection .pdf, .png,
    // .txt, in which the repeated .png is dropped.
    EXPECT_EQ(editor.extensions(), (QStringList{".png", ".zip", ".pdf", ".txt"}));
}

// When counting a folder leaves nothing to offer, the picker stays closed. A loose file dropped
// along with it is then added at once, as there is no confirmation to wait for.
TEST_F(GroupEditorTest, AFolderOfSkippedFilesOpensNoPicker) {
    folder.write("junk/a.tmp", "x");
    folder.write("junk/.bashrc", "x");
    const QString dropped = folder.write("b.mp3", "x");
    editor.start(QString(), {}, -1);
    test::awaitTask(editor.handleDroppedPaths({folder.file("junk")}));
    EXPECT_FALSE(editor.isPickerOpen());
    EXPECT_TRUE(editor.extensions().isEmpty());
    test::awaitTask(editor.handleDroppedPaths({folder.file("junk"), dropped}));
    EXPECT_FALSE(editor.isPickerOpen());
    EXPECT_EQ(editor.extensions(), QStringList{".mp3"});
}

// 60 % of the page at the first layout (at least 520), then only the handle changes the width:
// leftwards widens, within 520 and the page.
TEST_F(GroupEditorTest, WidthIsSetAtTheFirstLayoutThenOnlyByTheHandle) {
    editor.layoutWidth(1000);
    EXPECT_EQ(editor.drawerWidth(), 600);
    // A second layout at 1600 would give 960 if the 60 % were worked out again; the width stays at
    // 600.
    editor.layoutWidth(1600);
    EXPECT_EQ(editor.drawerWidth(), 600) << "fixed after the first layout";
    // A negative distance is a drag to the left: 600 + 150 = 750. The next one would give 1150 and
    // is held at the page width of 1000, and the last would give 300 and is held at 520.
    editor.dragHandle(-150, 1000);
    EXPECT_EQ(editor.drawerWidth(), 750);
    editor.dragHandle(-400, 1000);
    EXPECT_EQ(editor.drawerWidth(), 1000) << "never wider than the page";
    editor.dragHandle(700, 1000);
    EXPECT_EQ(editor.drawerWidth(), 520) << "never narrower than 520";

    // A new editor is needed because the first layout happens once for each state. Here 60 % of
    // 700 is 420, below the minimum, so 520 is used.
    FileTypeGroupDrawerState narrow;
    narrow.layoutWidth(700);
    EXPECT_EQ(narrow.drawerWidth(), 520);
}

} // namespace
