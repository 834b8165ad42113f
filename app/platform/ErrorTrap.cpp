/*
 * step and test catch any exception and pass it to caught. caught counts the failure and lets the
 * special handler claim an AppError. Otherwise it reports the failure and, under EndHandler, ends
 * the handler.
 */
#include "platform/ErrorTrap.h"

#include "platform/ErrorReport.h"

#include <utility>

ErrorTrap::ErrorTrap(Platform& platform, QString tagLiteral, AfterReport after)
    : platform_(platform), tag_(std::move(tagLiteral)), after_(after)
{
}

void ErrorTrap::setSpecialHandler(std::function<bool(const AppError&)> handler)
{
    special_ = std::move(handler);
}

void ErrorTrap::caught(int line, std::exception_ptr failure)
{
    ++failures_;
    QString description;
    try {
        std::rethrow_exception(failure);
    } catch (const AppError& error) {
        // A claimed failure ends the handler without a report, whatever AfterReport says.
        if (special_ && special_(error)) {
            ended_ = true;
            return;
        }
        description = error.description();
    } catch (const std::exception& error) {
        description = QString::fromUtf8(error.what());
    } catch (...) {
        // A failure without a description still gets its report: the line says where.
    }
    // An exception that is not an AppError uses what(). Anything else gets an empty description.
    ReportError(platform_, tag_, line, description);
    if (after_ == AfterReport::EndHandler)
        ended_ = true;
}
