// The condition template, action template and common folder lists over the real store, the
// recent paths service and the stand-in of the cloud.
#include "presentation/rule_workspace/common_dirs_view_state.h"
#include "presentation/rule_workspace/template_library_view_state.h"

#include "data/repositories/library_repository.h"
#include "presentation/rule_workspace/workspace_fixture.h"
#include "services/recent_paths_service.h"

#include <QDesktopServices>
#include <QFile>

using namespace quillmarsh;

namespace {

// Each call builds a new repository over the shared store, so a test checks what was saved there
// and not only the rows a view state shows.
LibraryRepository library() {
    return LibraryRepository(DatabaseService::instance().store());
}

class LibraryViewStatesTest : public test::WorkspaceFixture {
protected:
    // Every test starts without the preset templates of a sign-in.
    void SetUp() override {
        WorkspaceFixture::SetUp();
        // The exact counts below depend on this, such as one row in each list and four condition
        // templates after the copies.
        removeTemplatesOf(uid());
    }

    // Stores a condition template owned by the signed-in user and returns the local rule, whose
    // uuid the tests pass to the view state. The tree is saved as given, so a test can also store
    // text that does not parse.
    Rule conditionTemplate(const QString &name, const QString &tree = R"([{"type":"ext","value":"pdf"}])") {
        Rule rule;
        rule.kind = RuleKind::conditionTemplate;
        rule.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        rule.uid = uid();
        rule.name = name;
        rule.conditionsJson = tree;
        // Two tests depend on this mode: a copy has to carry it over, and an upload has to send it
        // as the logic "OR".
        rule.matchMode = RuleMatchMode::any;
        library().saveConditionTemplate(rule);
        return rule;
    }

    // Stores an action template with a single action. Only the destination is set; the action
    // keeps its default type.
    Rule actionTemplate(const QString &name) {
        Rule rule;
        rule.kind = RuleKind::actionTemplate;
        rule.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        rule.uid = uid();
        rule.name = name;
        ActionItem move;
        move.destination = "/x";
        rule.actions = {move};
        library().saveActionTemplate(rule);
        return rule;
    }

    nlohmann::json lastUploadBody() {
        const auto uploads = requestsTo("/api/v1/sync/upload");
        return uploads.empty() ? nlohmann::json() : nlohmann::json::parse(uploads.back().body.toStdString());
    }
};

TEST_F(LibraryViewStatesTest, ConditionCopiesTakeTheSuffixOfTheLanguageAndTheListOwner) {
    const Rule source = conditionTemplate("Invoices");
    // Both turns work on the same store and the same source, so the first copy is still there
    // during the second turn. The search by name stays unambiguous because the two suffixes
    // differ.
    for (const auto &[language, expected] :
         QList<QPair<QString, QString>>{{"zh", "Invoices (副本)"}, {"en", "Invoices (Copy)"}}) {
        ConditionLibraryViewState state;
        test::ListWitness witness(state);
        state.setLanguage(language);
        state.setUserViewModel(user.get());
        state.start();
        test::awaitTask(state.copy(source.uuid));
        // The source has to stay listed: copying adds a template and does not replace the one it
        // came from.
        ASSERT_TRUE(state.listedRow(source.uuid).has_value());
        const auto copies = library().getConditionTemplates(uid());
        const auto copy = std::find_if(copies.begin(), copies.end(), [&](const Rule &r) { return r.name == expected; });
        ASSERT_NE(copy, copies.end()) << expected.toStdString();
        EXPECT_EQ(copy->uid, uid());
        EXPECT_EQ(copy->conditionsJson, source.conditionsJson);
        EXPECT_EQ(copy->matchMode, RuleMatchMode::any);
        // The dialog may arrive after the copy task has ended, hence the wait before its text is
        // read.
        EXPECT_TRUE(test::waitUntil([&] { return !witness.dialogs.empty(); }));
        EXPECT_TRUE(witness.dialogs.back().value("content").toString().contains(expected));
    }
    ConditionLibraryViewState again;
    again.setUserViewModel(user.get());
    again.start();
    const auto copies = library().getConditionTemplates(uid());
    const auto firstCopy =
        std::find_if(copies.begin(), copies.end(), [](const Rule &r) { return r.name == "Invoices (Copy)"; });
    // Copies a template that is itself a copy. No language was set on this state, so only the
    // number of templates is checked, not the new name.
    test::awaitTask(again.copy(firstCopy->uuid));
    // The source, its Chinese copy, its English copy and the copy of the English copy make 4.
    EXPECT_EQ(library().getConditionTemplates(uid()).size(), 4);
}

TEST_F(LibraryViewStatesTest, ConditionDeleteOnlyAfterConfirmationActionDeleteAtOnce) {
    const Rule condition = conditionTemplate("Photos");
    const Rule action = actionTemplate("Move");
    ConditionLibraryViewState conditions;
    ActionLibraryViewState actions;
    test::ListWitness witness(conditions);
    // The casts give the braced list one element type, so both lists go through the same steps of
    // their common base class.
    for (TemplateLibraryViewState *state : {static_cast<TemplateLibraryViewState *>(&conditions),
                                            static_cast<TemplateLibraryViewState *>(&actions)}) {
        state->setUserViewModel(user.get());
        state->start();
        EXPECT_EQ(state->rowCount(), 1);
        EXPECT_FALSE(state->isLoading());
    }
    // The refused request has to leave the row in place. The answer is replaced before each
    // removal, and the two dialogs counted below show that the second removal asked again.
    witness.answers = {false};
    test::awaitTask(conditions.remove(condition.uuid));
    EXPECT_EQ(conditions.rowCount(), 1);
    witness.answers = {true};
    test::awaitTask(conditions.remove(condition.uuid));
    EXPECT_EQ(conditions.rowCount(), 0);
    EXPECT_EQ(witness.dialogs.size(), 2u);

    // The witness is attached to the condition list only, so nothing here answers for the action
    // list; its row has to go without a confirmation.
    test::awaitTask(actions.remove(action.uuid));
    EXPECT_EQ(actions.rowCount(), 0);
    // The uuid was removed just above, so there is nothing left to copy and the list has to stay
    // empty.
    test::awaitTask(actions.copy(action.uuid));
    EXPECT_EQ(actions.rowCount(), 0);
}

TEST_F(LibraryViewStatesTest, TemplateUploadsReportSuccessAndFailure) {
    const Rule good = conditionTemplate("Good");
    // The tree is deliberately not JSON. Saving it works, and the error only shows when this
    // template is uploaded.
    const Rule damaged = conditionTemplate("Damaged", "[not json");
    ConditionLibraryViewState state;
    test::ListWitness witness(state);
    state.setLanguage("en");
    state.setUserViewModel(user.get());
    state.start();
    test::awaitTask(state.upload(good.uuid));
    EXPECT_EQ(lastUploadBody()["dataType"], "condition_template");
    EXPECT_EQ(lastUploadBody()["id"], good.uuid.toStdString());
    EXPECT_EQ(lastUploadBody()["payload"]["logic"], "OR");
    test::awaitTask(state.upload(damaged.uuid));
    // One notice for each upload, in the order of the calls: index 0 is the success, index 1 the
    // failure.
    ASSERT_EQ(witness.notices.size(), 2u);
    EXPECT_EQ(witness.notices[0].content, "Condition template synced to cloud");
    EXPECT_EQ(witness.notices[1].title, "Upload Failed");
    EXPECT_TRUE(witness.notices[1].content.startsWith("Error uploading condition template: "));
    // The last upload failed, so this shows that the uploading mark is cleared after an error as
    // well.
    EXPECT_TRUE(state.uploadingUuid().isEmpty());

    const Rule action = actionTemplate("Move");
    ActionLibraryViewState actions;
    test::ListWitness actionWitness(actions);
    // No language is set on this state, and the title expected below is the Chinese one.
    actions.setUserViewModel(user.get());
    actions.start();
    localcloud::PathFault fault;
    fault.status = 503;
    // Added only now, because the fault applies to the path that the two condition uploads above
    // also use.
    server->addFault("/api/v1/sync/upload", fault);
    test::awaitTask(actions.upload(action.uuid));
    ASSERT_EQ(actionWitness.notices.size(), 1u);
    EXPECT_EQ(actionWitness.notices[0].title, "上传失败");
}

TEST_F(LibraryViewStatesTest, CommonFoldersDropsEditRemovalAndUploadId) {
    // The folder list lives in a shared service. It is loaded before the view state reads it, and
    // its records later supply the uuid to compare with.
    RecentPathsService::instance().ensureLoaded();
    CommonDirsViewState state;
    test::ListWitness witness(state);
    state.setLanguage("en");
    state.loadData();
    EXPECT_EQ(state.rowCount(), 0);
    const QString a = folder.mkdir("a");
    const QString b = folder.mkdir("b");
    const QString file = folder.write("c.txt", "c");
    // The file between the two folders is skipped without a notice of its own. Each folder goes to
    // the front, so dropping a and then b gives b, a, and the notice counts 2.
    state.handleDroppedUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(file), QUrl::fromLocalFile(b)});
    EXPECT_EQ(state.paths(), (QStringList{b, a}));
    ASSERT_EQ(witness.notices.size(), 1u);
    EXPECT_EQ(witness.notices[0].title, "Added 2 directories");
    state.handleDroppedUrls({QUrl::fromLocalFile(file)});
    EXPECT_EQ(witness.notices[1].title, "Please Drop a Folder");

    const QString c = folder.mkdir("c");
    // Replacing a folder with itself must not move it to the front: the order stays b, a.
    state.replaceDirectory(a, a);
    EXPECT_EQ(state.paths(), (QStringList{b, a}));
    // The new folder takes the front and not the place of the old one: b, a becomes c, b.
    state.replaceDirectory(a, c);
    EXPECT_EQ(state.paths(), (QStringList{c, b}));
    state.removeDirectory(b);
    EXPECT_EQ(state.paths(), QStringList{c});

    test::awaitTask(state.uploadToCloud(c));
    EXPECT_EQ(lastUploadBody()["dataType"], "common_dir");
    // Only c is left in the list at this point, so the first record is the one of c.
    EXPECT_EQ(lastUploadBody()["id"], RecentPathsService::instance().records.first().uuid.toStdString());
    EXPECT_EQ(lastUploadBody()["payload"]["path"], c.toStdString());
    // A path that is not in the list is still sent, but with an empty id, as no record supplies
    // one.
    test::awaitTask(state.uploadToCloud(folder.file("unlisted")));
    EXPECT_EQ(lastUploadBody()["id"], "");
    EXPECT_EQ(state.data(state.index(0), CommonDirsViewState::StatusValidRole).toBool(), true);
}

// Receives the addresses the program hands to the desktop.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // Has to be a slot, because the desktop services call the handler by its name through the
    // meta-object.
    void open(const QUrl &url) { urls.append(url); }
};

TEST_F(LibraryViewStatesTest, OpenDirectoryHandsOnlyAnExistingFolderToTheFileManager) {
    OpenedUrls opened;
    // Diverts file addresses to the recorder, so the test opens no real file manager and can
    // compare what would have been opened.
    QDesktopServices::setUrlHandler("file", &opened, "open");
    CommonDirsViewState state;
    test::ListWitness witness(state);
    state.setLanguage("en");
    const QString real = folder.mkdir("real");
    const QString link = folder.file("link");
    // The expected address below is that of the real folder with a closing slash, so the link has
    // to be resolved before it is handed over.
    QFile::link(real, link);
    state.openDirectory(link);
    // An existing file is refused like a missing path, so a script never reaches the desktop's
    // handler.
    state.openDirectory(folder.write("run.sh", "#!/bin/sh\n"));
    state.openDirectory(folder.file("missing"));
    // Stands before the ASSERT lines, since a failing one returns at once and would skip it.
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(real + "/"));
    ASSERT_EQ(witness.notices.size(), 2u);
    EXPECT_EQ(witness.notices[0].title, "Open Failed");
    // The first notice belongs to the script, so an existing file that is no folder gets this
    // wording too.
    EXPECT_EQ(witness.notices[0].content, "Cannot open directory: Directory does not exist");
}

} // namespace

#include "library_view_states_secret_service_test.moc"
