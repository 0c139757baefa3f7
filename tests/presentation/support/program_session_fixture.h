#pragma once

#include "data/services/database_service.h"
#include "presentation/support/user_session.h"
#include "support/await_task.h"
#include "support/local_cloud_fixture.h"
#include "support/process_services.h"

namespace quillmarsh::test {

// The program's services of this test process over a stand-in of the cloud of the test's own.
// Every stand-in starts its account ids at 1: each test starts with nothing stored of account 1
// (and account 1 not kept out as removed) and no cached user, and ends with the user's services
// stopped.
class ProgramSessionFixture : public LocalCloudFixture {
protected:
    void SetUp() override {
        processServices();
        LocalCloudFixture::SetUp();
        awaitTask(DatabaseService::instance().clearUserData(QStringLiteral("1")));
        awaitTask(DatabaseService::instance().readmitUser(QStringLiteral("1")));
        forgetCachedUser();
    }

    void TearDown() override { stopUserServices(); }
};

} // namespace quillmarsh::test
