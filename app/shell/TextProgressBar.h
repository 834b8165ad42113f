#pragma once
// A progress bar that shows a text of its own ("Progress Bar", "Processing: cat.psd") instead of
// a percentage. Its value is a real number on the scale 0 to 100 and never leaves that scale.

#include <QProgressBar>

class TextProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TextProgressBar(QWidget* parent = nullptr);

    QString text() const override;
    void setText(const QString& text);

    double barValue() const { return value_; }
    // Values below 0 or above 100 are held at the end of the scale; NaN counts as 0.
    void setBarValue(double value);

private:
    QString text_;
    double value_ = 0;
};
