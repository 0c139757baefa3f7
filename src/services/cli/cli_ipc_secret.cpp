/*
 * Creates the secret as random hex text in a file of the data folder, reads it back and compares
 * two secrets. Creation throws when any step fails, while reading answers none when the file
 * cannot be opened.
 */
#include "services/cli/cli_ipc_secret.h"

#include "core/error_text.h"
#include "platform/data_folder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <array>
#include <filesystem>
#include <system_error>

namespace quillmarsh {

namespace {
constexpr qsizetype kSecretBytes = 32;

std::string newSecret() {
    // 32 bytes are 8 words of 4 bytes; as hex they make a secret of 64 characters.
    std::array<quint32, kSecretBytes / sizeof(quint32)> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), kSecretBytes);
    return bytes.toHex().toStdString();
}
} // namespace

QString CliIpcSecret::filePath() {
    const QString folder = platform::appDataFolder();
    return folder.isEmpty() ? QString() : folder + "/" + kFileName;
}

std::string CliIpcSecret::create() {
    const QString target = filePath();
    if (target.isEmpty() || !QDir().mkpath(platform::appDataFolder())) {
        throw PlainMessageError(QStringLiteral("No data folder for the IPC secret"));
    }
    const std::string secret = newSecret();
    // A temporary file is created readable and writable by its owner only.
    QTemporaryFile file(target + ".XXXXXX");
    if (!file.open() ||
        file.write(secret.data(), static_cast<qint64>(secret.size())) != qint64(secret.size()) ||
        !file.flush()) {
        throw PlainMessageError(QStringLiteral("Cannot write the IPC secret: %1").arg(file.errorString()));
    }
    std::error_code failure;
    // The temporary file lies beside the target, so the rename replaces an older secret in one
    // step and a reader does not meet a half-written one.
    std::filesystem::rename(file.fileName().toStdString(), target.toStdString(), failure);
    if (failure) {
        throw PlainMessageError(QStringLiteral("Cannot put the IPC secret in place: %1")
                                    .arg(QString::fromStdString(failure.message())));
    }
    // Until here a throw lets the destructor remove the temporary file; now it has become the
    // secret file and must stay.
    file.setAutoRemove(false);
    return secret;
}

std::optional<std::string> CliIpcSecret::read() {
    QFile file(filePath());
    if (filePath().isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Reads at most the 64 characters of a secret; a shorter file comes back as it is.
    return file.read(kSecretBytes * 2).toStdString();
}

bool CliIpcSecret::matches(const std::string &given, const std::string &expected) {
    if (given.size() != expected.size() || expected.empty()) {
        return false;
    }
    // Differences are gathered over the full length without an early exit, so the time taken does
    // not tell how many leading characters agree.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    }
    return difference == 0;
}

} // namespace quillmarsh
