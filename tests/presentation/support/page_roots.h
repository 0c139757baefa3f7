#pragma once

namespace quillmarsh {
class RootObjects;
}

namespace quillmarsh::localcloud {
class LocalCloudServer;
}

namespace quillmarsh::test {

// The root objects the pages read, over this process's services, as the QML singleton Root;
// made once and kept for the life of the process.
RootObjects &exposePageRoots();

// The local stand-in of the cloud that the pages talk to, started once for the process with
// the API client pointed at it, before the root objects, whose view models keep that client.
localcloud::LocalCloudServer &pageCloud();

// A few run log records of several kinds, successful, failed and undone, for the pages to show.
void putSampleLogs();

// The workspace's lists with rows, in the store of the user before sign-in: rules (one of them
// on a missing folder), condition and action templates, protection rules, file type groups and
// common folders over real folders kept for the life of the process.
void putSampleWorkspace();

} // namespace quillmarsh::test
