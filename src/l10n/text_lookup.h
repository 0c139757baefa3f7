#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quillmarsh {

class AppLanguage;

// The QML singleton L10n, one per QML engine: every text of a page is
// text: L10n.t("key", {name: value}), the arguments applied in the order they are written.
// "t" is a property holding the lookup function, so each binding that shows a text depends on
// it and is evaluated again when the language changes; nothing is rebuilt.
class TextLookup : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(L10n)
    QML_SINGLETON
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(QJSValue t READ lookup NOTIFY languageChanged)

public:
    TextLookup(QJSEngine &engine, AppLanguage &language);
    ~TextLookup() override;

    static TextLookup *create(QQmlEngine *, QJSEngine *engine);
    // Whether the engine has the singleton, that is, whether it shows the interface.
    static bool serves(const QJSEngine *engine);

    QString language() const;
    // The text of the key with the properties of the object as arguments, in their order.
    Q_INVOKABLE QString translate(const QString &key, const QJSValue &arguments = QJSValue()) const;

Q_SIGNALS:
    void languageChanged();

private:
    QJSValue lookup() const { return lookup_; }

    QJSEngine &engine_;
    AppLanguage &language_;
    QJSValue lookup_;
};

} // namespace quillmarsh
