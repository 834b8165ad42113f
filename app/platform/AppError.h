#pragma once
// An unexpected failure that a trapped handler reports and then steps over. It carries a number
// that classifies it (a few handlers test it) and a description shown in the report.

#include <QString>
#include <stdexcept>

class AppError : public std::runtime_error {
public:
    AppError(int number, const QString& description)
        : std::runtime_error(description.toStdString()), number_(number), description_(description) {}

    int number() const { return number_; }
    const QString& description() const { return description_; }

private:
    int number_;
    QString description_;
};

// The numbers the program's handlers and the platform raise.
namespace ErrorNumber {
constexpr int TypeMismatch = 13;
constexpr int FileNotFound = 53;
constexpr int DiskFull = 61;
constexpr int PermissionDenied = 70;
constexpr int PathFileAccess = 75;
constexpr int PathNotFound = 76;
constexpr int InvalidProcedureCall = 5;
constexpr int SelectionTooLarge = 20476;  // the open-file dialog's result does not fit its buffer
constexpr int Generic = 1;
}  // namespace ErrorNumber
