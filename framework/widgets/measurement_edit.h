// A one-line field for a length: the number is shown with a fixed number of
// decimals and always read and written with a '.' as the decimal point,
// whatever the user's locale, because templates store lengths locale-free.
// When the field loses the keyboard focus its text is cleaned: everything
// but digits and the first '.' goes, and the number is printed again with the
// field's decimals ("1.2.5 ab" with 3 decimals becomes "1.250", "-4" becomes
// "4.0", an empty field "0.0"). The field therefore holds only non-negative
// numbers.
#pragma once

#include <QLineEdit>
#include <string>

class CMeasurementEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit CMeasurementEdit(QWidget* parent = nullptr);

    // Sets the number of decimals (held to 0..20) and prints the current
    // value again with it; returns the previous number.
    int SetDecimals(int n);
    int GetDecimals() const { return decimals; }
    // The printf pattern of the value ("%0.1lf" for one decimal); the value
    // is printed as that pattern prints it in the C locale.
    const std::string& GetFormat() const { return format; }

    // The decimal number at the start of the text; 0 when there is none.
    double GetValue() const;
    // Shows `value` with the field's decimals; returns GetValue() of the
    // text before the change.
    double SetValue(double value);

    // The cleaning of the text done when the field loses the focus.
    void CleanText();

  protected:
    void focusOutEvent(QFocusEvent* event) override;

  private:
    int decimals = 1;
    std::string format = "%0.1lf";
};
