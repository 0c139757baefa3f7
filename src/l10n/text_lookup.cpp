/*
 * Connects each QML engine to the shared language: a page calls the function held in lookup_,
 * which turns the script object into arguments and asks the current localisation. The set of
 * served engines follows the singletons' construction and destruction.
 */
#include "l10n/text_lookup.h"

#include "l10n/app_language.h"

#include <QJSEngine>
#include <QJSValueIterator>
#include <QSet>

namespace quillmarsh {

namespace {

// Never destroyed: an engine, and with it its singleton, may be torn down while the process
// exits, after the objects of this file would have been destroyed.
QSet<const QJSEngine *> &servedEngines() {
    static auto *const engines = new QSet<const QJSEngine *>;
    return *engines;
}

TextArguments argumentsOf(const QJSValue &object) {
    TextArguments arguments;
    if (!object.isObject()) {
        return arguments;
    }
    QJSValueIterator property(object);
    while (property.hasNext()) {
        property.next();
        // Values become text here: the number 1 arrives as "1", the form that selects the singular
        // word.
        arguments.append({property.name(), property.value().toString()});
    }
    return arguments;
}

} // namespace

TextLookup::TextLookup(QJSEngine &engine, AppLanguage &language) : engine_(engine), language_(language) {
    servedEngines().insert(&engine_);
    connect(&language_, &AppLanguage::codeChanged, this, &TextLookup::languageChanged);
    // The function is fetched once and stays the same value; it is the notify signal that makes
    // bindings evaluate again.
    lookup_ = engine_.newQObject(this).property(QStringLiteral("translate"));
    engine_.setObjectOwnership(this, QJSEngine::JavaScriptOwnership);
}

TextLookup::~TextLookup() {
    // A later engine could be given the same address and would otherwise count as served.
    servedEngines().remove(&engine_);
}

TextLookup *TextLookup::create(QQmlEngine *, QJSEngine *engine) {
    return new TextLookup(*engine, AppLanguage::instance());
}

bool TextLookup::serves(const QJSEngine *engine) {
    return engine && servedEngines().contains(engine);
}

QString TextLookup::language() const {
    return language_.code();
}

QString TextLookup::translate(const QString &key, const QJSValue &arguments) const {
    return language_.localizations().translate(key, argumentsOf(arguments));
}

} // namespace quillmarsh
