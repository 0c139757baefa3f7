#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The English instructions the agent integration page hands to an AI agent, the same in
// every interface language: where the command line is and a quick reference of its rules.
class AgentPrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString text READ text CONSTANT)
public:
    explicit AgentPrompt(QObject *parent = nullptr) : QObject(parent) {}

    // For this installation: the running executable and the user's home folder (on Windows
    // the default install location and drive C:).
    static QString text();
    // The prompt for a command path and the folder that holds "Downloads" and "Pictures".
    static QString compose(const QString &commandPath, const QString &homeFolder);
};

} // namespace quillmarsh
