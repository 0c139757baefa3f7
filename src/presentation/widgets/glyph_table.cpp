/*
 * Finds icon glyphs by meaning in a constant table and keeps the family name of the font that
 * draws them. codePoint scans the table and of turns its answer into text, so both treat an
 * unlisted meaning as absent. The family name is one process-wide string, replaced by a successful
 * loadFont and read by fontFamily. Since the QML property is CONSTANT, loadFont has to run before
 * QML reads it, or bindings keep the earlier name.
 */
#include "presentation/widgets/glyph_table.h"

#include <QFontDatabase>

#include <array>
#include <utility>

namespace quillmarsh {

namespace {

constexpr const char *kFontResource = ":/fonts/MaterialIcons-Regular.ttf";
constexpr const char *kFontFamily = "Material Icons";

// Meaning, code point.
constexpr auto kGlyphs = std::to_array<std::pair<const char *, char32_t>>({
    // navigation
    {"home", 0xE88A},
    {"package", 0xE1A1},
    {"sort", 0xE164},
    {"history", 0xE889},
    {"robot", 0xF06C},
    {"megaphone", 0xEF49},
    {"contact", 0xF22E},
    {"feedback", 0xE87F},
    {"settings", 0xE8B8},
    {"menu", 0xE5D2},
    {"back", 0xE5C4},
    // window and status bar
    {"power", 0xE8AC},
    {"minimize", 0xE931},
    {"maximize", 0xE3C6},
    {"close", 0xE5CD},
    {"share", 0xE80D},
    {"help", 0xE8FD},
    {"logo", 0xE2C7},
    {"update", 0xE923},
    // messages
    {"info", 0xE88E},
    {"success", 0xE86C},
    {"warning", 0xE002},
    {"error", 0xE000},
    {"dismiss", 0xE5C9},
    // triggers
    {"interval", 0xE425},
    {"calendar", 0xEBCC},
    {"event", 0xE878},
    // sign-in
    {"wechat", 0xE0B7},
    {"language", 0xE894},
    {"logout", 0xE9BA},
    // common actions
    {"chevronDown", 0xE5CF},
    {"chevronUp", 0xE5CE},
    {"folder", 0xE2C7},
    {"folderOpen", 0xE2C8},
    {"delete", 0xE872},
    {"edit", 0xE3C9},
    {"add", 0xE145},
    {"refresh", 0xE5D5},
    {"copy", 0xE14D},
    {"openExternal", 0xE89E},
    {"check", 0xE5CA},
    {"search", 0xE8B6},
    {"filter", 0xE152},
    {"image", 0xE3F4},
    // rule workspace
    {"play", 0xE037},
    {"cloudUpload", 0xE2C3},
    {"cloudDownload", 0xE2C0},
    {"cloud", 0xE2BD},
    {"dragHandle", 0xE945},
    {"pause", 0xE034},
    {"flash", 0xE3E7},
    {"security", 0xE32A},
    {"category", 0xE574},
    {"inbox", 0xE156},
    // rule wizard
    {"folderMove", 0xE675},
    {"unarchive", 0xE169},
    {"archive", 0xE149},
    {"lock", 0xE897},
    {"bolt", 0xEA0B},
    {"folderAdd", 0xE2CC},
    {"chevronRight", 0xE5CC},
    {"block", 0xE14B},
    // account, announcements, agent and feedback pages
    {"chevronLeft", 0xE5CB},
    {"person", 0xE7FD},
    {"computer", 0xE30A},
    {"staff", 0xE8E8},
    {"lightbulb", 0xE0F0},
    {"terminal", 0xEB8E},
    {"noAnnouncements", 0xE7F4},
    // run log, home page and temporary storage
    {"export", 0xE2C4},
    {"clearAll", 0xE0B8},
    {"trend", 0xE8E5},
    {"keyboard", 0xE312},
    {"stop", 0xE047},
    {"storage", 0xE1DB},
    {"description", 0xE873},
    {"visibility", 0xE8F4},
});

// Built at first use and returned by reference so that loadFont can assign through it. It starts
// as the fixed family name, which therefore stays in force when loading fails.
QString &loadedFamily() {
    static QString family = QString::fromLatin1(kFontFamily);
    return family;
}

} // namespace

// The match is exact and case-sensitive: "home" gives 0xE88A, "Home" gives nothing. Two meanings
// may share a code point, as "logo" and "folder" do with 0xE2C7, so the table cannot be read
// backwards.
std::optional<char32_t> GlyphTable::codePoint(const QString &meaning) {
    for (const auto &[name, code] : kGlyphs) {
        if (meaning == QLatin1String(name)) {
            return code;
        }
    }
    return std::nullopt;
}

QString GlyphTable::of(const QString &meaning) {
    const std::optional<char32_t> code = codePoint(meaning);
    // The length 1 is needed because the single code point has no terminating zero for fromUcs4 to
    // stop at.
    return code ? QString::fromUcs4(&*code, 1) : QString();
}

QStringList GlyphTable::meanings() {
    QStringList names;
    for (const auto &entry : kGlyphs) {
        names.append(QString::fromLatin1(entry.first));
    }
    return names;
}

bool GlyphTable::loadFont() {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontResource));
    // Qt answers a negative id when it cannot load the font, and such an id has no families to ask
    // for.
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        return false;
    }
    // The name the font file itself reports replaces the fixed one, so text is drawn with the
    // family Qt really registered.
    loadedFamily() = families.first();
    return true;
}

QString GlyphTable::fontFamily() {
    return loadedFamily();
}

} // namespace quillmarsh
