/*
 * Keeps the field's text a fixed-decimal rendering of a number with '.' as the point. SetValue
 * prints through std::to_chars, GetValue parses the text with ParseDecimal, and SetDecimals and
 * CleanText both finish by printing the parsed value again.
 */
#include "framework/widgets/measurement_edit.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "framework/number_text.h"

namespace {

constexpr int kMaxDecimals = 20;

std::string PrintFixed(double value, int decimals) {
    // NaN or infinity is shown as zero with the field's decimals, e.g. "0.00" at 2 decimals.
    if (!std::isfinite(value))
        value = 0;
    // 309 integer digits, a sign, a point and at most kMaxDecimals digits fit well within 400.
    char buf[400];  // the largest double has 309 integer digits
    auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

}  // namespace

CMeasurementEdit::CMeasurementEdit(QWidget* parent) : QLineEdit(parent) {}

int CMeasurementEdit::SetDecimals(int n) {
    const int previous = decimals;
    decimals = std::clamp(n, 0, kMaxDecimals);
    format = "%0." + std::to_string(decimals) + "lf";
    // What is printed again is the value as currently shown, so 3.75 shown as "3.8" becomes
    // "3.800", not "3.750".
    SetValue(GetValue());
    return previous;
}

double CMeasurementEdit::GetValue() const {
    return ParseDecimal(text().toStdString());
}

double CMeasurementEdit::SetValue(double value) {
    const double previous = GetValue();
    setText(QString::fromStdString(PrintFixed(value, decimals)));
    return previous;
}

void CMeasurementEdit::CleanText() {
    // Every character that is neither a digit nor '.' is removed wherever it
    // stands; of the points only the first survives, where it stood.
    const QString original = text();
    QString cleaned;
    cleaned.reserve(original.size());
    bool point = false;
    for (QChar c : original) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            cleaned.append(c);
        } else if (c == QLatin1Char('.') && !point) {
            cleaned.append(c);
            point = true;
        }
    }
    setText(cleaned);
    // The cleaned text is parsed and printed again, so "" or ".." becomes "0.0" at one decimal.
    SetValue(GetValue());
}

void CMeasurementEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    CleanText();
}
