.pragma library

// Contrast of colours as the readability rules count it: 4.5:1 for text, 3:1 for large text.

function luminance(colour) {
    const linear = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
    return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b)
}

// The colour laid over the ground at its own alpha.
function over(top, ground) {
    const a = top.a
    return Qt.rgba(top.r * a + ground.r * (1 - a), top.g * a + ground.g * (1 - a), top.b * a + ground.b * (1 - a), 1)
}

function ratio(one, other) {
    const [light, dark] = [luminance(one), luminance(other)].sort((a, b) => b - a)
    return (light + 0.05) / (dark + 0.05)
}
