/*
 * Supplies the one Platform in use: the replacement installed by ScopedPlatform if one is
 * installed, otherwise a QtPlatform created on first use.
 */
#include "platform/Platform.h"

#include "platform/QtPlatform.h"

namespace {
Platform* installed = nullptr;
}

Platform& platform()
{
    if (installed)
        return *installed;
    static QtPlatform desktop;
    return desktop;
}

ScopedPlatform::ScopedPlatform(Platform& replacement) : previous_(installed)
{
    installed = &replacement;
}

ScopedPlatform::~ScopedPlatform()
{
    // Restoring the previous pointer lets scopes nest, provided they end in reverse order.
    installed = previous_;
}
