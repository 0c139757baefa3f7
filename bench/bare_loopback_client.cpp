// The smallest client of the window process, for comparison with the command line: sends the
// same ping bytes with the run's secret over 127.0.0.1:19527 and prints the answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main() {
    const char *base = std::getenv("LOCALAPPDATA");
    std::ifstream secretFile(std::string(base ? base : "") + "/brisk_ledger/cli_ipc.secret");
    std::string secret;
    std::getline(secretFile, secret);

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(19527);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        return 1;
    }
    const std::string request = R"({"command":"ping","ipc_secret":")" + secret.substr(0, 64) + "\"}";
    if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        return 1;
    }
    // The answer to a ping holds no brackets inside its strings.
    std::string answer;
    int depth = 0;
    char chunk[512];
    ssize_t n = 0;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            depth += chunk[i] == '{' ? 1 : chunk[i] == '}' ? -1 : 0;
        }
        answer.append(chunk, static_cast<size_t>(n));
        if (depth == 0) {
            break;
        }
    }
    ::close(fd);
    std::printf("%s\n", answer.c_str());
    return answer.empty() ? 1 : 0;
}
