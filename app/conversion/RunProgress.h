#pragma once
// What the progress bar shows during a run: a text ("Progress Bar", "Processing: cat.psd", with a
// wait counter on a long conversion) and a value on the scale 0 to 100 that never leaves it.

#include <QObject>
#include <QString>

class RunProgress : public QObject {
    Q_OBJECT
public:
    static inline const QString IdleText = QStringLiteral("Progress Bar");

    using QObject::QObject;

    QString text() const { return text_; }
    void setText(const QString& text);

    double value() const { return value_; }
    // Values below 0 or above 100 are held at the end of the scale; NaN counts as 0.
    void setValue(double value);
    // The rule setValue() applies, for whatever else shows a value on the same scale.
    static double onScale(double value);

signals:
    void changed();

private:
    QString text_ = IdleText;
    double value_ = 0;
};
