/*
 * Converts between a key press, a stored hotkey and its display text, with the keyboard usage
 * number as the common form. Recording takes the usage from the platform's scan code or, when that
 * is 0, from the Qt key, then stores it with the keyboard page in the upper bits. Display goes the
 * other way: the page bits are masked off and the usage is looked up by range. The ranges in
 * usageOfQtKey and usageLabel mirror each other, so a change to one has to be matched in the
 * other.
 */
#include "presentation/temp_storage_page/hotkey_text.h"

#include "platform/global_hotkeys.h"

#include <QUuid>
#include <Qt>

#include <array>
#include <utility>

namespace quillmarsh {

namespace {

constexpr quint32 kKeyboardPage = 0x070000;

// Labels of the usages after the letters and digits (0x28 on), in usage order.
constexpr std::array<const char *, 0x1e> kSpecialLabels = {
    "Enter", "Esc", "Backspace", "Tab", "Space", "-", "=", "[", "]", "\\", "#", ";", "'", "`", ",",
    ".", "/", "CapsLock", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
};

// Qt keys with their usage, for a platform that reports no scan code.
std::optional<quint32> usageOfQtKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return 0x04 + quint32(key - Qt::Key_A);
    }
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        return 0x1e + quint32(key - Qt::Key_1);
    }
    // Zero comes after nine in usage order but before one in Qt's key order, so it can't join the
    // range above.
    if (key == Qt::Key_0) {
        return 0x27;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        return 0x3a + quint32(key - Qt::Key_F1);
    }
    static const std::array<std::pair<int, quint32>, 5> others = {
        {{Qt::Key_Return, 0x28}, {Qt::Key_Escape, 0x29}, {Qt::Key_Backspace, 0x2a}, {Qt::Key_Tab, 0x2b},
         {Qt::Key_Space, 0x2c}}};
    for (const auto &[qtKey, usage] : others) {
        if (key == qtKey) {
            return usage;
        }
    }
    return std::nullopt;
}

bool isModifierKey(int key) {
    return key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Meta ||
           key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_CapsLock || key == Qt::Key_AltGr;
}

// The fixed order of the tests gives the same list for the same combination, whichever key went
// down first.
QStringList modifierNames(int qtModifiers) {
    QStringList names;
    if (qtModifiers & Qt::AltModifier) {
        names << QStringLiteral("alt");
    }
    if (qtModifiers & Qt::ControlModifier) {
        names << QStringLiteral("control");
    }
    if (qtModifiers & Qt::MetaModifier) {
        names << QStringLiteral("meta");
    }
    if (qtModifiers & Qt::ShiftModifier) {
        names << QStringLiteral("shift");
    }
    return names;
}

QString modifierLabel(const QString &name) {
    if (name == QLatin1String("control")) {
        return QStringLiteral("Ctrl");
    }
    if (name == QLatin1String("alt")) {
        return QStringLiteral("Alt");
    }
    if (name == QLatin1String("shift")) {
        return QStringLiteral("Shift");
    }
    if (name == QLatin1String("meta")) {
        return QStringLiteral("Win");
    }
    return name;
}

} // namespace

// The page bits are dropped first, so 0x07000e and 0x0e both give "K" (0x0e - 0x04 = 10 letters
// after A). A usage outside the known ranges comes out as hexadecimal, for example "0x46".
QString usageLabel(quint32 usageCode) {
    const quint32 usage = usageCode & 0xffff;
    if (usage >= 0x04 && usage <= 0x1d) {
        return QString(QChar(char16_t(u'A' + (usage - 0x04))));
    }
    if (usage >= 0x1e && usage <= 0x26) {
        return QString::number(usage - 0x1e + 1);
    }
    if (usage == 0x27) {
        return QStringLiteral("0");
    }
    if (usage >= 0x28 && usage < 0x28 + kSpecialLabels.size()) {
        return QString::fromLatin1(kSpecialLabels[usage - 0x28]);
    }
    return QStringLiteral("0x%1").arg(usage, 2, 16, QLatin1Char('0'));
}

QString hotkeyText(const TempStorageHotKey &hotKey) {
    QStringList parts;
    for (const QString &modifier : hotKey.modifiers) {
        parts << modifierLabel(modifier);
    }
    // A usage code that can't be parsed still leaves a readable text, such as "Ctrl + ?", instead
    // of an exception reaching the page.
    try {
        parts << usageLabel(hotKey.physicalUsageCode());
    } catch (const HotkeyFormatError &) {
        parts << QStringLiteral("?");
    }
    return parts.join(QStringLiteral(" + "));
}

std::optional<TempStorageHotKey> recordedHotkey(int qtKey, quint32 nativeScanCode, int qtModifiers) {
    const QStringList modifiers = modifierNames(qtModifiers);
    if (modifiers.isEmpty() || isModifierKey(qtKey)) {
        return std::nullopt;
    }
    std::optional<quint32> usage;
    // A reported scan code decides alone: if it has no usage the press is refused, without trying
    // the Qt key.
    if (nativeScanCode != 0) {
        usage = platform::GlobalHotkeys::usageOfXKeycode(nativeScanCode);
    } else {
        usage = usageOfQtKey(qtKey);
    }
    if (!usage) {
        return std::nullopt;
    }
    TempStorageHotKey hotKey;
    // Each recording gets a new identifier, even for a combination recorded before.
    hotKey.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    hotKey.usageCode = kKeyboardPage | *usage;
    hotKey.modifiers = modifiers;
    return hotKey;
}

} // namespace quillmarsh
